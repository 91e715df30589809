#include "GuiFixture.h"

#include "Forms.h"

namespace gui {

const String kAdminText = L"当前用户不是管理员身份，请选择\"以管理员身份运行\"本程序！！";
const String kUacText =
    L"系统检测到您电脑的UAC已开启，为正常运行建议在 \"控制面板\" - \"用户账户\" - \"更改用户账户控制设置\" 里将UAC调为"
    L"\"从不通知\"！！";
const String kIdeRunningText =
    L"已检测到有Delphi正在运行中,请您选择：\r\n是    - 系统自动结束Delphi进程后继续运行本程序。\r\n"
    L"否    - 忽略此警告继续运行本程序。\r\n取消 - 退出系统。";
const String kNotInstalledText = L"经检测您的电脑中尚未安装有 XE7up1 - 21.0.17707.5020 版本的系统,请安装后再试！";
const String kCaption = L"XE7up1 Lumivar - 2014.11.23（共享免费版）";
const String kIdleText = L"“流明汉化组”汉化制作，QQ群：218846572";
const String kIdeVersion = L"21.0.17707.5020";

String WrongVersionText(const String& found) {
  return L"当前系统中 XE7up1 版本(" + found + L")与中文版的版本(21.0.17707.5020)不一致错误！";
}

void InitApplication() {
  static bool done = false;
  if (done) return;
  done = true;
  Application->Initialize();
  Application->SetMainFormOnTaskbar(true);
  if (FindResourceW(nullptr, L"METROPOLISUIGREEN", L"VCLSTYLE")) Application->SetStyle(L"Metropolis UI Green");
}

void Pump(int ms) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
  do {
    Application->ProcessMessages();
    Sleep(10);
  } while (GetTickCount64() < end);
}

String WindowText(HWND w) {
  const int n = GetWindowTextLengthW(w);
  String s(static_cast<size_t>(n) + 1, L'\0');
  s.resize(static_cast<size_t>(GetWindowTextW(w, s.data(), n + 1)));
  return s;
}

RECT RectIn(HWND w, HWND parent) {
  RECT r{};
  GetWindowRect(w, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace gui
