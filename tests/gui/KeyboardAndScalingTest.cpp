// The main window worked with the keyboard alone (Tab, Enter, the focus after
// a command) and drawn at 144 and 192 DPI, with real message dialogs.
// Screenshots go to the test artifacts folder.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "GuiFixture.h"
#include "MainForm.h"
#include "ScriptedSystem.h"
#include "Style.h"
#include "TempDir.h"

using namespace gui;

namespace {

// The main window built as the program builds it, for an IDE root in a
// temporary folder (so the install marker can be laid out), with every
// message dialog shown for real.
class WindowTest : public ScriptedWindowTest {
 protected:
  void SetUp() override {
    ScriptedWindowTest::SetUp();
    sys.rootDir = ide.WithSeparator();
    sys.versions[sys.rootDir + L"bin\\bds.exe"] = kIdeVersion;
    std::filesystem::create_directories(ToFsPath(ide.Sub(L"bin")));
    sys.onDialog = [](const String& text) { ShowMessage(text); };
  }

  void Open() {
    Application->CreateForm(form, L"TMAINFORM", sys);
    ASSERT_FALSE(sys.Ended());
    BringToFront();
  }

  // Keys typed with SendInput go to the foreground window. A process an
  // earlier test started (a console, a shell handler) may still hold the
  // foreground for a moment, so this asks again until the window has it.
  void BringToFront() {
    for (int i = 0; i < 20 && GetForegroundWindow() != form->Handle(); ++i) {
      SetForegroundWindow(form->Handle());
      Pump(50);
    }
    Pump(100);
  }

  // Presses Tab until control has the focus (at most once round the window).
  bool TabTo(const TControl& control) {
    for (int i = 0; i < 12 && GetFocus() != control.Handle(); ++i) {
      if (GetForegroundWindow() != form->Handle()) BringToFront();
      PressKey(VK_TAB);
      Pump(40);
    }
    return GetFocus() == control.Handle();
  }

  TempDir ide;
};

// Answers each message dialog of this thread with the Enter key once it is
// the foreground window, and keeps its text.
class EnterOnDialogs {
 public:
  EnterOnDialogs() {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 60, Tick);
  }
  ~EnterOnDialogs() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  EnterOnDialogs(const EnterOnDialogs&) = delete;
  EnterOnDialogs& operator=(const EnterOnDialogs&) = delete;

  std::vector<String> texts;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (!current_) return;
    HWND dialog = GetForegroundWindow();
    wchar_t cls[64] = {};
    GetClassNameW(dialog, cls, 64);
    if (String(cls) != L"TMessageForm" || dialog == current_->answered_) return;
    current_->answered_ = dialog;
    current_->texts.push_back(WindowText(GetWindow(dialog, GW_CHILD)));
    PressKey(VK_RETURN);
  }

  static EnterOnDialogs* current_;
  UINT_PTR timer_ = 0;
  HWND answered_ = nullptr;
};
EnterOnDialogs* EnterOnDialogs::current_ = nullptr;

// ---------------------------------------------------------------- keyboard

enum class Outcome { Done, Refused, Fails };

struct KeyCase {
  const char* name;
  bool chinese;        // btn_chs, else btn_en
  bool installed;      // the install marker is there
  Outcome outcome;
  const wchar_t* dialog;  // the text of the one dialog that comes up
};

const KeyCase kKeyCases[] = {
    {"EnterSwitches", true, false, Outcome::Done, L"切换中文版已完成，谢谢合作！"},
    {"EnterRestores", false, true, Outcome::Done, L"还原英文版已完成，谢谢合作！"},
    {"EnterOnARefusedCommand", false, false, Outcome::Refused, L"当前使用的是英文版！"},
    {"EnterOnAFailingCommand", true, false, Outcome::Fails, L"The specified path was not found"},
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyboardTest : public WindowTest, public ::testing::WithParamInterface<KeyCase> {};

// Tab reaches the button, Enter presses it, the dialog that follows is
// answered with Enter, and then the focus is on the button again, ready for
// the next key.
TEST_P(KeyboardTest, EnterPressesTheFocusedButtonAndTheFocusComesBack) {
  const KeyCase& c = GetParam();
  if (c.installed) std::filesystem::create_directory(ToFsPath(ide.Sub(L"bin\\EN_bak")));
  int runs = 0;
  auto engine = [&](IEngineHost&) {
    ++runs;
    if (c.outcome == Outcome::Fails) throw Exception(L"The specified path was not found");
  };
  sys.switchToChinese = engine;
  sys.restoreEnglish = engine;
  Open();
  TButton& button = c.chinese ? *form->btn_chs : *form->btn_en;
  ASSERT_TRUE(TabTo(button));

  EnterOnDialogs answer;
  PressKey(VK_RETURN);
  for (int i = 0; i < 100 && (answer.texts.empty() || GetFocus() != button.Handle()); ++i) Pump(30);
  Pump(100);

  EXPECT_EQ(runs, c.outcome == Outcome::Refused ? 0 : 1);
  ASSERT_EQ(answer.texts.size(), 1u);
  EXPECT_EQ(answer.texts[0], c.dialog);
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
  EXPECT_EQ(GetFocus(), button.Handle());
  // The next Tab goes on from the button, not from the start of the window.
  PressKey(VK_TAB);
  Pump(60);
  EXPECT_EQ(GetFocus(), GetNextDlgTabItem(form->Handle(), button.Handle(), FALSE));
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyboardTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(WindowTest, EnterAutoRepeatPressesOnce) {
  int runs = 0;
  sys.switchToChinese = [&](IEngineHost&) { ++runs; };
  sys.onDialog = nullptr;  // no dialog: the repeated keys would otherwise answer it
  Open();
  ASSERT_TRUE(TabTo(*form->btn_chs));
  // A held key: one press, then repeats (bit 30 of lParam: the key was down).
  HWND b = form->btn_chs->Handle();
  PostMessageW(b, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  PostMessageW(b, WM_KEYDOWN, VK_RETURN, 0x401C0001);
  PostMessageW(b, WM_KEYDOWN, VK_RETURN, 0x401C0001);
  PostMessageW(b, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC01C0001u));
  Pump(150);
  EXPECT_EQ(runs, 1);
}

// The focus mark on the green buttons: a ring in the accent text colour, two
// pixels wide, inset as the style says; nothing of it without the focus.
TEST_F(WindowTest, FocusRingOnTheAccentButtonsIsPlainlyVisible) {
  Open();
  SetCursorPos(0, 0);  // no button under the mouse: no hot face
  ASSERT_TRUE(TabTo(*form->btn_chs));
  Pump(100);
  HWND chs = form->btn_chs->Handle();
  const ScreenCapture focused = CaptureWindow(chs);
  EXPECT_TRUE(SaveArtifact(focused, L"focused-button.bmp"));
  EXPECT_TRUE(SaveArtifact(CaptureWindow(form->Handle()), L"focused-window.bmp"));
  ASSERT_TRUE(TabTo(*form->btn_en));
  Pump(100);
  const ScreenCapture unfocused = CaptureWindow(chs);
  ASSERT_EQ(focused.width, 91);
  ASSERT_EQ(focused.height, 57);

  const TStyle& s = CurrentStyle();
  const int inset = s.FocusInset;
  const int w = focused.width, h = focused.height;
  // Every pixel of the ring (both of its pixel rows) on all four sides,
  // leaving out the corners.
  int ring = 0, white = 0, whiteUnfocused = 0;
  auto sample = [&](int x, int y) {
    ++ring;
    white += focused.At(x, y) == s.AccentText;
    whiteUnfocused += unfocused.At(x, y) == s.AccentText;
  };
  for (int d = 0; d < 2; ++d) {
    for (int x = inset + 2; x < w - inset - 2; ++x) {
      sample(x, inset + d);
      sample(x, h - 1 - inset - d);
    }
    for (int y = inset + 2; y < h - inset - 2; ++y) {
      sample(inset + d, y);
      sample(w - 1 - inset - d, y);
    }
  }
  EXPECT_EQ(white, ring);
  EXPECT_EQ(whiteUnfocused, 0);
  // Inside and outside the ring the face stays the accent colour.
  EXPECT_EQ(focused.At(inset - 1, h / 2), s.Accent);
  EXPECT_EQ(focused.At(inset + 2, h / 2), s.Accent);
}

// ---------------------------------------------------------------- DPI

class ContactPictureTest : public WindowTest, public ::testing::WithParamInterface<int> {};

// The contact picture is 24 pixels at 96 DPI, drawn 5 left of and 4 above its
// panel; its figure covers columns 4 to 18 and rows 3 to 18 of the picture.
// At any DPI all of that scales with the window.
TEST_P(ContactPictureTest, PictureAndOffsetsScaleWithTheWindow) {
  const int dpi = GetParam();
  Open();
  HWND w = form->Handle();
  RECT suggested{};
  GetWindowRect(w, &suggested);
  SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  SetForegroundWindow(w);
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump(300);

  HWND bar = form->StatusBar1->Handle();
  RECT panel{};
  SendMessageW(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&panel));
  EXPECT_EQ(panel.left, MulDiv(310, dpi, 96));
  const ScreenCapture shot = CaptureWindow(bar);
  const String tag = std::to_wstring(dpi);
  EXPECT_TRUE(SaveArtifact(CaptureWindow(w), L"window-" + tag + L"dpi.bmp"));
  EXPECT_TRUE(SaveArtifact(shot, L"statusbar-" + tag + L"dpi.bmp"));
  ASSERT_EQ(shot.height, MulDiv(19, dpi, 96));

  // The figure's pixels: those that differ from the bar's face in their row
  // (taken at the bar's right end), searched from well left of the panel.
  RECT figure{shot.width, shot.height, -1, -1};
  for (int y = 0; y < shot.height; ++y) {
    const COLORREF face = shot.At(shot.width - 2, y);
    for (int x = panel.left - MulDiv(12, dpi, 96); x < shot.width - 2; ++x) {
      if (shot.At(x, y) == face) continue;
      figure.left = std::min<LONG>(figure.left, x);
      figure.right = std::max<LONG>(figure.right, x);
      figure.top = std::min<LONG>(figure.top, y);
      figure.bottom = std::max<LONG>(figure.bottom, y);
    }
  }
  const double f = dpi / 96.0;
  const int left = panel.left + MulDiv(-5, dpi, 96), top = MulDiv(-4, dpi, 96);
  const int expectedLeft = left + static_cast<int>(std::floor(4 * f));
  const int expectedRight = left + static_cast<int>(std::ceil(19 * f)) - 1;
  const int expectedTop = std::max(0, top + static_cast<int>(std::floor(3 * f)));
  const int expectedBottom = std::min(shot.height - 1, top + static_cast<int>(std::ceil(19 * f)) - 1);
  // One pixel of slack: a partly covered edge pixel may blend into the face.
  EXPECT_NEAR(figure.left, expectedLeft, 1);
  EXPECT_NEAR(figure.right, expectedRight, 1);
  EXPECT_NEAR(figure.top, expectedTop, 1);
  EXPECT_NEAR(figure.bottom, expectedBottom, 1);

  SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
}

INSTANTIATE_TEST_SUITE_P(Dpi, ContactPictureTest, ::testing::Values(96, 144, 192),
                         [](const auto& param) { return std::to_string(param.param); });

}  // namespace
