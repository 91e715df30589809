#!/usr/bin/env bash
# Planted DLLs: marker DLLs (MarkerDll.c) named like every DLL that the
# programs load at run time, or that Wine's own DLLs load for them, lie beside
# copies of Lumivar.exe and LumivarCli.exe, with the language pack, as in a
# downloaded folder. WINEDLLOVERRIDES=<names>=n,b makes Wine look in the
# program's folder first for them, as Windows does for any DLL that is not a
# KnownDLL. Then:
#   - the control program (LoadByName.c) loads every planted DLL by name, so
#     the markers and the override work;
#   - the window starts, switches to Chinese and restores English (worked by
#     the demo driver), and the companion runs status, switch and restore;
#   - no marker exists, and the loader trace (WINEDEBUG=+loaddll) of each
#     program shows no DLL from the tool's folder.
# Not planted, because Wine does not enforce the KnownDLLs list that keeps
# Windows from looking for them in a program's folder:
#   - the DLLs that Wine's own system DLLs import before a program's first
#     statement (version, imm32, win32u, zlib1, ucrtbase, sechost, kernelbase):
#     Wine's user32 imports version.dll, Windows' does not, so a planted copy
#     loads into any Wine program that imports user32. That the programs do not
#     import version.dll (or any other DLL that is not a KnownDLL) is checked by
#     their import tables (lumivar_imports, lumivarcli_imports);
#   - ole32 and oleaut32, KnownDLLs on Windows: Wine's imm32 delay-loads
#     ole32.dll by name, from the program's folder first, once the window has a
#     focus (the trace shows it with "failed to delay load
#     ole32.dll.CoRegisterInitializeSpy" when a planted one is found).
#
# Usage: planted-dlls.sh WORK LUMIVAR_EXE CLI_EXE MARKER_DLL CONTROL_EXE BDS_EXE DRIVER_EXE
set -uo pipefail
work=$1 lumivar=$2 cli=$3 marker=$4 control=$5 bds=$6 driver=$7
planted="uxtheme msimg32 shcore dwmapi comctl32 propsys actxprxy"
key='HKCU\Software\Embarcadero\BDS\15.0'

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work"
tool="$work/tool" ide="$work/ide"
mkdir -p "$tool/bin" "$tool/Welcomepage/chs" "$tool/Welcomepage/xml/chs" "$tool/Welcomepage/xsl/chs" \
  "$tool/Welcomepage/css" "$ide/bin" "$ide/ObjRepos/en" "$ide/Welcomepage/css"
cp "$lumivar" "$tool/Lumivar.exe"
cp "$cli" "$tool/LumivarCli.exe"
cp "$control" "$tool/load-by-name.exe"
for name in $planted; do cp "$marker" "$tool/$name.dll"; done
# The pack and the IDE.
echo pack >"$tool/bin/coreide210.chs"
echo index >"$tool/Welcomepage/chs/index.html"
echo news >"$tool/Welcomepage/xml/chs/news.xml"
echo xsl >"$tool/Welcomepage/xsl/chs/news.xsl"
echo bdshome-chs >"$tool/Welcomepage/css/bdshome.css"
echo yapp-chs >"$tool/Welcomepage/css/yapp.css"
cp "$bds" "$ide/bin/bds.exe"
echo repo >"$ide/ObjRepos/en/Repository.xml"
echo bdshome-en >"$ide/Welcomepage/css/bdshome.css"
echo yapp-en >"$ide/Welcomepage/css/yapp.css"

overrides="$(echo $planted | tr ' ' ',')=n,b"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}$overrides"
tool_win=$(winepath -w "$tool")

markers() { ls -1 -- "$tool"/*.loaded 2>/dev/null | sed "s|.*/||"; }
# Lines of a loader trace that name a DLL loaded from the tool's folder.
from_tool() { grep -F 'trace:loaddll' "$1" | grep -iF -- "L\"${tool_win//\\/\\\\}\\\\" | grep -viE '\.exe" at '; }

# The control: loading by name from the program's folder does load them.
# The programs run with the tool's folder as the current one, as when started
# from a console there.
cd "$tool" || exit 1
WINEDEBUG=+loaddll wine load-by-name.exe $(for n in $planted; do echo "$n.dll"; done) >/dev/null 2>"$work/control.trace"
for name in $planted; do
  [ -f "$tool/$name.dll.loaded" ] || fail "control: a planted $name.dll loaded by name left no marker; the test cannot see a planted DLL"
done
from_tool "$work/control.trace" | grep -q . || fail "control: the loader trace shows no DLL from the tool's folder"
rm -f "$tool"/*.loaded

# Saved registration, restored at the end.
saved=$(mktemp)
wine reg export "$key" "$(winepath -w "$saved")" /y >/dev/null 2>&1 || rm -f "$saved"
restore_registration() {
  [ "$BASHPID" = "$$" ] || return 0  # the script's own exit only
  wine reg delete "$key" /f >/dev/null 2>&1
  if [ -f "$saved" ]; then wine reg import "$(winepath -w "$saved")" >/dev/null 2>&1; rm -f "$saved"; fi
}
trap restore_registration EXIT
wine reg add "$key" /v ProductVersion /d 21.0 /f >/dev/null 2>&1
wine reg add "$key" /v RootDir /d "$(winepath -w "$ide")\\" /f >/dev/null 2>&1

# The window: start, switch, restore, close.
step() { "$@" >>"$work/driver.log" 2>&1 || fail "window step failed: ${*:2}"; }
driver() { WINEDEBUG=-all wine "$driver" "$@"; }
WINEDEBUG=+loaddll timeout 300 wine "$tool_win\\Lumivar.exe" >/dev/null 2>"$work/window.trace" &
window=$!
step driver window 60
step driver idle 30
step driver click 切换中文版
step driver dialog 120 ok
step driver idle 30
[ -d "$ide/bin/EN_bak" ] || fail "the window's switch did not install the pack"
step driver click 还原英文版
step driver dialog 120 ok
step driver idle 30
[ -d "$ide/bin/EN_bak" ] && fail "the window's restore did not take the pack back"
step driver close 30
wait "$window"

# The companion.
companion() {
  WINEDEBUG=+loaddll wine "$tool_win\\LumivarCli.exe" "$@" >>"$work/companion.out" 2>>"$work/companion.trace" ||
    fail "LumivarCli $* ended with $?"
}
companion status
companion switch
[ -d "$ide/bin/EN_bak" ] || fail "the companion's switch did not install the pack"
companion restore

# What the window bound at run time came from the system (shows the trace is the window's).
grep -qiF 'system32\\shcore.dll' "$work/window.trace" || fail "the window's trace does not show shcore.dll from the system folder"
grep -qiE 'winsxs\\\\[^"]*common-controls[^"]*\\\\comctl32.dll' "$work/window.trace" ||
  fail "the window's trace does not show comctl32.dll version 6 from WinSxS"

found=$(markers)
[ -z "$found" ] || fail "planted DLLs were loaded: $(echo $found)"
for trace in window companion; do
  if from_tool "$work/$trace.trace" >"$work/$trace.from-tool"; then
    fail "the $trace trace shows DLLs from the tool's folder:"
    cat "$work/$trace.from-tool"
  fi
done

echo "planted: $planted"
echo "loaded by the window, from the loader trace:"
grep -F 'trace:loaddll' "$work/window.trace" | sed 's/.*Loaded //' | sort -u | sed 's/^/  /'
if [ $failures -ne 0 ]; then
  echo "$failures failure(s); traces in $work"
  exit 1
fi
echo "no planted DLL was loaded"
