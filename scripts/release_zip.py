#!/usr/bin/env python3
"""The release package: makes the zip and its SHA256SUMS, and checks them.

  release_zip.py make OUT_DIR VERSION EPOCH LUMIVAR_EXE LUMIVARCLI_EXE README_TXT LICENSE
  release_zip.py check OUT_DIR VERSION [LUMIVAR_EXE LUMIVARCLI_EXE]
  release_zip.py self-test

The zip's bytes depend only on its inputs: the entries always come in the same
order, carry the same time (EPOCH, the commit's time, as UTC; 1980-01-01 when
earlier), the same attributes and no extra fields. README.txt is written for
Windows' Notepad: UTF-8 with a byte-order mark and CR LF line ends, with
@VERSION@ replaced by the version; LICENSE gets CR LF line ends.

"check" is the release test: it reads back what "make" wrote and fails on
anything a user's download should not have (wrong or reordered entries,
varying times or attributes, a README.txt that Notepad would not show right,
a PE time stamp, a SHA256SUMS that does not match). "self-test" makes a small
release and a broken variant per fault and shows that "check" refuses each.
"""
import datetime
import hashlib
import io
import os
import re
import struct
import sys
import tempfile
import zipfile

ENTRIES = ["Lumivar.exe", "LumivarCli.exe", "README.txt", "LICENSE"]
# MS-DOS attributes only: FILE_ATTRIBUTE_ARCHIVE, no Unix mode bits.
CREATE_SYSTEM = 0
EXTERNAL_ATTR = 0x20
BOM = b"\xef\xbb\xbf"
COPYRIGHT = "Copyright (c) 2026 the Lumivar authors"


def zip_name(version):
    return "Lumivar-%s-win32.zip" % version


def zip_time(epoch):
    t = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc)
    if t.year < 1980:
        return (1980, 1, 1, 0, 0, 0)
    return (t.year, t.month, t.day, t.hour, t.minute, t.second - t.second % 2)


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def readme_bytes(template, version):
    text = template.decode("utf-8").replace("@VERSION@", version)
    return BOM + crlf(text.encode("utf-8"))


def zip_bytes(members, date_time):
    """members: (name, bytes) in order."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time)
            info.create_system = CREATE_SYSTEM
            info.external_attr = EXTERNAL_ATTR
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data, compresslevel=9)
    return buffer.getvalue()


def sums_line(data, name):
    return "%s  %s\n" % (hashlib.sha256(data).hexdigest(), name)


def make(out_dir, version, epoch, lumivar, lumivarcli, readme, licence):
    def read(path):
        with open(path, "rb") as f:
            return f.read()

    members = [
        ("Lumivar.exe", read(lumivar)),
        ("LumivarCli.exe", read(lumivarcli)),
        ("README.txt", readme_bytes(read(readme), version)),
        ("LICENSE", crlf(read(licence))),
    ]
    data = zip_bytes(members, zip_time(epoch))
    os.makedirs(out_dir, exist_ok=True)
    name = zip_name(version)
    write(os.path.join(out_dir, name), data)
    write(os.path.join(out_dir, "SHA256SUMS"), sums_line(data, name).encode("ascii"))
    return os.path.join(out_dir, name)


def write(path, data):
    # Written beside and renamed, so an interrupted run leaves no half file.
    with open(path + ".part", "wb") as f:
        f.write(data)
    os.replace(path + ".part", path)


def pe_time_stamp(image):
    if image[:2] != b"MZ" or len(image) < 0x40:
        return None
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        return None
    return struct.unpack_from("<I", image, pe + 8)[0]


def problems_of(out_dir, version, exes=None):
    """Every fault of the release in out_dir, as texts; [] when it is sound."""
    found = []
    name = zip_name(version)
    try:
        with open(os.path.join(out_dir, name), "rb") as f:
            data = f.read()
        with open(os.path.join(out_dir, "SHA256SUMS"), "rb") as f:
            sums = f.read()
    except OSError as e:
        return ["missing: %s" % e]
    if sums != sums_line(data, name).encode("ascii"):
        found.append("SHA256SUMS is not the one line '<sha256>  %s' of this zip" % name)

    z = zipfile.ZipFile(io.BytesIO(data))
    infos = z.infolist()
    names = [i.filename for i in infos]
    if names != ENTRIES:
        found.append("entries %s, expected %s in this order" % (names, ENTRIES))
    if len({i.date_time for i in infos}) != 1:
        found.append("entries carry different times: %s" % sorted({i.date_time for i in infos}))
    for i in infos:
        if (i.create_system, i.external_attr) != (CREATE_SYSTEM, EXTERNAL_ATTR):
            found.append("%s: attributes %d/%#x, expected %d/%#x"
                         % (i.filename, i.create_system, i.external_attr, CREATE_SYSTEM, EXTERNAL_ATTR))
        if i.extra or i.comment:
            found.append("%s: extra field or comment" % i.filename)
    member = {n: z.read(n) for n in names}

    for exe in ("Lumivar.exe", "LumivarCli.exe"):
        if exe not in member:
            continue
        stamp = pe_time_stamp(member[exe])
        if stamp is None:
            found.append("%s: not a PE image" % exe)
        elif stamp != 0:
            found.append("%s: PE time stamp %#x, expected none (0)" % (exe, stamp))
    if exes:
        for exe, path in zip(("Lumivar.exe", "LumivarCli.exe"), exes):
            with open(path, "rb") as f:
                if member.get(exe) != f.read():
                    found.append("%s differs from %s" % (exe, path))

    readme = member.get("README.txt", b"")
    if not readme.startswith(BOM):
        found.append("README.txt: no UTF-8 byte-order mark")
    try:
        text = readme[len(BOM):].decode("utf-8") if readme.startswith(BOM) else readme.decode("utf-8")
    except UnicodeDecodeError as e:
        found.append("README.txt: not UTF-8 (%s)" % e)
        text = ""
    if re.search(r"(?<!\r)\n|\r(?!\n)", text) or not text.endswith("\r\n"):
        found.append("README.txt: a line not ended by CR LF")
    for needed in ("Lumivar.exe", "LumivarCli.exe", name, "certutil -hashfile", "Get-FileHash"):
        if needed not in text:
            found.append("README.txt does not name %s" % needed)
    if "@VERSION@" in text:
        found.append("README.txt: @VERSION@ left in")
    chinese, english = text.find("简体中文"), text.find("English")
    if chinese < 0 or english < 0 or chinese > english:
        found.append("README.txt: the Chinese part must come first, then the English part")

    licence = member.get("LICENSE", b"").decode("utf-8", "replace")
    if "MIT License" not in licence or COPYRIGHT not in licence:
        found.append("LICENSE: not the MIT licence with '%s'" % COPYRIGHT)
    return found


def check(out_dir, version, exes=None):
    found = problems_of(out_dir, version, exes)
    for p in found:
        print("release check: %s" % p)
    if not found:
        print("release check: %s and SHA256SUMS are sound" % zip_name(version))
    return 1 if found else 0


def fake_pe(stamp):
    """A minimal MZ/PE header with the given COFF time stamp."""
    image = bytearray(0x100)
    image[0:2] = b"MZ"
    struct.pack_into("<I", image, 0x3C, 0x80)
    image[0x80:0x84] = b"PE\0\0"
    struct.pack_into("<HHI", image, 0x84, 0x14C, 0, stamp)
    return bytes(image)


def self_test():
    version = "9.8.7.6+g0123456789ab"
    good_readme = ("简体中文\nLumivar.exe LumivarCli.exe\ncertutil -hashfile Lumivar-@VERSION@-win32.zip SHA256\n"
                   "Get-FileHash\nEnglish\n").encode("utf-8")
    good_licence = ("MIT License\n\n%s\n" % COPYRIGHT).encode("utf-8")

    def members(**change):
        m = {"Lumivar.exe": fake_pe(0), "LumivarCli.exe": fake_pe(0),
             "README.txt": readme_bytes(good_readme, version), "LICENSE": crlf(good_licence)}
        m.update(change)
        return [(n, m[n]) for n in ENTRIES]

    # Each broken release and the text its refusal must contain.
    cases = [
        ("sound", members(), None),
        ("README.txt with LF ends", members(**{"README.txt": BOM + good_readme.replace(b"@VERSION@", version.encode())}),
         "not ended by CR LF"),
        ("README.txt with a lone CR", members(**{"README.txt": readme_bytes(good_readme, version) + b"x\r"}),
         "not ended by CR LF"),
        ("README.txt without BOM", members(**{"README.txt": crlf(good_readme.replace(b"@VERSION@", version.encode()))}),
         "byte-order mark"),
        ("README.txt in GBK", members(**{"README.txt": BOM + crlf(good_readme.decode().encode("gbk"))}),
         "not UTF-8"),
        ("README.txt without the companion",
         members(**{"README.txt": readme_bytes(good_readme.replace(b"LumivarCli.exe", b""), version)}),
         "does not name LumivarCli.exe"),
        ("README.txt English first",
         members(**{"README.txt": readme_bytes(good_readme.replace("简体中文\n".encode(), b"") + "简体中文\n".encode(),
                                               version)}),
         "Chinese part must come first"),
        ("README.txt placeholder left",
         members(**{"README.txt": BOM + crlf(good_readme)}), "@VERSION@ left in"),
        ("PE time stamp", members(**{"Lumivar.exe": fake_pe(0x5F000000)}), "PE time stamp"),
        ("no licence text", members(LICENSE=b"All rights reserved.\r\n"), "LICENSE"),
    ]
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        def run(label, data, sums, expect, reorder_time=False):
            nonlocal failures
            d = os.path.join(tmp, str(len(os.listdir(tmp))))
            os.makedirs(d)
            write(os.path.join(d, zip_name(version)), data)
            write(os.path.join(d, "SHA256SUMS"), sums if sums is not None else sums_line(data, zip_name(version)).encode())
            found = problems_of(d, version)
            ok = (not found) if expect is None else any(expect in p for p in found)
            print("  %s  %s%s" % ("ok  " if ok else "FAIL", label, "" if ok else ": %s" % found))
            failures += not ok

        when = zip_time(1765584000)
        for label, m, expect in cases:
            run(label, zip_bytes(m, when), None, expect)
        run("entries reordered", zip_bytes(list(reversed(members())), when), None, "in this order")
        run("an entry missing", zip_bytes(members()[:3], when), None, "in this order")
        # One entry with another time.
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w") as z:
            for k, (n, data) in enumerate(members()):
                info = zipfile.ZipInfo(n, when if k else (2001, 2, 3, 4, 5, 6))
                info.create_system, info.external_attr = CREATE_SYSTEM, EXTERNAL_ATTR
                z.writestr(info, data)
        run("times differ", buffer.getvalue(), None, "different times")
        # Unix mode bits, as zip tools write them by default.
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w") as z:
            for n, data in members():
                info = zipfile.ZipInfo(n, when)
                info.external_attr = 0o100755 << 16
                z.writestr(info, data)
        run("Unix attributes", buffer.getvalue(), None, "attributes")
        good = zip_bytes(members(), when)
        run("SHA256SUMS of another zip", good, sums_line(b"other", zip_name(version)).encode(), "SHA256SUMS")
        run("SHA256SUMS naming another file", good, sums_line(good, "Lumivar.zip").encode(), "SHA256SUMS")
        # Two makes from the same inputs give the same bytes; another time gives other bytes.
        same = zip_bytes(members(), when) == good
        other = zip_bytes(members(), zip_time(1765584000 + 3600)) != good
        print("  %s  same inputs, same bytes; another time, other bytes" % ("ok  " if same and other else "FAIL"))
        failures += not (same and other)
    print("release_zip self-test: %s" % ("passed" if not failures else "%d FAILED" % failures))
    return 1 if failures else 0


def main(argv):
    if len(argv) == 9 and argv[1] == "make":
        print(make(*argv[2:]))
        return 0
    if len(argv) in (4, 6) and argv[1] == "check":
        return check(argv[2], argv[3], argv[4:6] or None)
    if len(argv) == 2 and argv[1] == "self-test":
        return self_test()
    print(__doc__.split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
