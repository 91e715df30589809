/*
 * Shared helpers for the window tests: one-time application setup, the expected user-visible
 * texts, a message pump, reading window text and positions, synthetic key presses, and screen
 * capture. CaptureScreen copies a screen rectangle into a top-down 32-bit bitmap and keeps it as
 * 0x00RRGGBB pixels. At reads one pixel back as a COLORREF, and SaveArtifact writes the pixels out
 * as a bottom-up 24-bit BMP.
 */
#include "GuiFixture.h"

#include <filesystem>
#include <fstream>

#include "Forms.h"
#include "GdiScopes.h"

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
  // Every test's SetUp calls this, so the static flag keeps Initialize and the style change to
  // once per process.
  static bool done = false;
  if (done) return;
  done = true;
  Application->Initialize();
  Application->SetMainFormOnTaskbar(true);
  if (FindResourceW(nullptr, L"METROPOLISUIGREEN", L"VCLSTYLE")) Application->SetStyle(L"Metropolis UI Green");
}

void Pump(int ms) {
  // The loop body runs at least once even when ms is zero or negative, and it can overrun the
  // deadline by up to one 10 ms round.
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
  do {
    Application->ProcessMessages();
    Sleep(10);
  } while (GetTickCount64() < end);
}

String WindowText(HWND w) {
  const int n = GetWindowTextLengthW(w);
  // The buffer has one extra slot for the terminator, and the string is cut to the count actually
  // copied; a length of 5 gives a buffer of 6 and a result of 5.
  String s(static_cast<size_t>(n) + 1, L'\0');
  s.resize(static_cast<size_t>(GetWindowTextW(w, s.data(), n + 1)));
  return s;
}

RECT RectIn(HWND w, HWND parent) {
  RECT r{};
  GetWindowRect(w, &r);
  // The RECT's two corners are mapped as two POINTs from screen coordinates into parent's client
  // coordinates.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void PressKey(WORD virtualKey) {
  INPUT keys[2] = {};
  keys[0].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = virtualKey;
  keys[1] = keys[0];
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
}

COLORREF ScreenCapture::At(int x, int y) const {
  // Pixels are row-major and at() checks bounds; with width 91, pixel (2,1) is index 93.
  const std::uint32_t p = rgb.at(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
  // Red and green swap places: 0x00RRGGBB becomes COLORREF's 0x00BBGGRR.
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

ScreenCapture CaptureScreen(const RECT& r) {
  ScreenCapture c;
  c.width = r.right - r.left;
  c.height = r.bottom - r.top;
  // An empty or inverted rectangle keeps its size but has no pixels.
  if (c.width <= 0 || c.height <= 0) return c;
  const WindowDc screen(nullptr);
  const MemoryDc mem(CreateCompatibleDC(screen.Get()));
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = c.width;
  bi.bmiHeader.biHeight = -c.height;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const GdiObject<HBITMAP> bitmap(CreateDIBSection(screen.Get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  // On a GDI failure the capture has zero size.
  if (!bitmap || !mem) return ScreenCapture{};
  {
    const SelectScope selected(mem.Get(), bitmap.Get());
    BitBlt(mem.Get(), 0, 0, c.width, c.height, screen.Get(), r.left, r.top, SRCCOPY);
    // The blit must be finished before the bits are read directly.
    GdiFlush();
  }
  const auto* px = static_cast<const std::uint32_t*>(bits);
  c.rgb.assign(px, px + static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
  // Only the colour bytes are kept, so equality checks against COLORREF values are not affected by
  // the top byte.
  for (auto& p : c.rgb) p &= 0xFFFFFF;
  return c;
}

ScreenCapture CaptureWindow(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return CaptureScreen(r);
}

bool SaveArtifact(const ScreenCapture& c, const String& fileName) {
  // Each row of 3 bytes per pixel is padded up to a multiple of 4: width 91 gives 273 bytes,
  // rounded to 276.
  const DWORD stride = (static_cast<DWORD>(c.width) * 3 + 3) & ~3u;
  const DWORD imageSize = stride * static_cast<DWORD>(c.height);
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof(ih);
  ih.biWidth = c.width;
  ih.biHeight = c.height;  // bottom-up, as BMP files store it
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  ih.biSizeImage = imageSize;
  // The BMP signature "BM", stored little-endian; the pixels start at 14+40=54 bytes.
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  fh.bfSize = fh.bfOffBits + imageSize;
  std::vector<unsigned char> rows(imageSize, 0);
  for (int y = 0; y < c.height; ++y) {
    // Top row y goes to file row height-1-y.
    unsigned char* out = rows.data() + static_cast<size_t>(c.height - 1 - y) * stride;
    for (int x = 0; x < c.width; ++x) {
      const std::uint32_t p = c.rgb[static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(x)];
      out[3 * x] = static_cast<unsigned char>(p & 0xFF);
      out[3 * x + 1] = static_cast<unsigned char>((p >> 8) & 0xFF);
      out[3 * x + 2] = static_cast<unsigned char>((p >> 16) & 0xFF);
    }
  }
  std::ofstream file(std::filesystem::path(Utf8ToWide(LUMIVAR_ARTIFACTS_DIR)) / fileName, std::ios::binary);
  file.write(reinterpret_cast<const char*>(&fh), sizeof(fh));
  file.write(reinterpret_cast<const char*>(&ih), sizeof(ih));
  file.write(reinterpret_cast<const char*>(rows.data()), static_cast<std::streamsize>(rows.size()));
  // This is false if the file failed to open or any of the writes failed.
  return file.good();
}

}  // namespace gui
