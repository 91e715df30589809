/*
 * Checks the main window built from the program's TMAINFORM resource against exact pixel
 * positions, texts, fonts, styles and states. It then drives the window with Windows messages:
 * button and status-bar clicks, owner drawing, a progress bar laid over a panel, and DPI changes.
 * Each fixture test initialises the application, creates the form, handles pending messages once,
 * and destroys every form afterwards. A second group builds small TPlainForm descriptions to check
 * the builder's error messages and how the creation event affects showing.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "UiTestSupport.h"

namespace {

class MainForm : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->Initialize();
    Application->CreateForm(form, L"TMAINFORM");
    // Lets messages queued during creation be handled before any check reads the windows.
    Application->ProcessMessages();
  }
  void TearDown() override { Application->DestroyForms(); }

  // Looks up a component by name; an unknown name, or a component that is not a TControl, gives
  // nullptr, which the callers' ASSERT_TRUE turns into a failure.
  HWND H(const wchar_t* name) {
    auto* c = dynamic_cast<TControl*>(form->FindComponent(name));
    return c ? c->Handle() : nullptr;
  }
  TTestMainForm* form = nullptr;
};

// Reads the font a control uses through WM_GETFONT; lf is zero-initialised, so if GetObjectW fails
// the fields read as 0.
LOGFONTW FontOf(HWND h) {
  LOGFONTW lf{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)), sizeof lf, &lf);
  return lf;
}

TEST_F(MainForm, FrameIsFixedWithCloseButtonOnlyCentredAndCreatedBeforeShown) {
  HWND h = form->Handle();
  ASSERT_TRUE(h);
  EXPECT_EQ(Application->MainForm(), form);
  RECT c;
  GetClientRect(h, &c);
  // 352 x 305 is the client size at 96 DPI, the same numbers the DPI test returns to.
  EXPECT_EQ(c.right, 352);
  EXPECT_EQ(c.bottom, 305);
  const LONG style = GetWindowLongW(h, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_CAPTION);
  // None of these styles may be present: the frame cannot be resized, minimised or maximised.
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_TRUE(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_EQ(GetWindow(h, GW_OWNER), nullptr);  // its own task-bar button
  EXPECT_TRUE(IsWindowVisible(h));
  RECT w;
  GetWindowRect(h, &w);
  EXPECT_NEAR((w.left + w.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((w.top + w.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  // The test form must have seen exactly one creation event, while the window was still hidden and
  // with its fields already bound.
  EXPECT_EQ(form->creates, 1);
  EXPECT_FALSE(form->visibleAtCreate);
  EXPECT_TRUE(form->fieldsBoundAtCreate);
}

TEST_F(MainForm, ControlsHaveTheDescribedPlacesTextsFontsAndStates) {
  struct Row {
    const wchar_t* name;
    const wchar_t* parent;
    RECT rect;  // left, top, right, bottom in the parent's client area
    const wchar_t* text;
    int fontHeight;
    bool enabled;
    int checked;  // -1: not a check box
  };
  // Rectangles are in the parent's client coordinates, so the check boxes are placed relative to
  // GroupBox1 and the memo relative to GroupBox2. The check-box captions keep their leading space.
  // A fontHeight of 0 skips the font check; the status bar's font is checked separately below.
  const Row rows[] = {
      {L"btn_chs", L"MainForm", {248, 160, 339, 217}, L"切换中文版", -15, true, -1},
      {L"btn_en", L"MainForm", {248, 223, 339, 280}, L"还原英文版", -15, true, -1},
      {L"GroupBox1", L"MainForm", {249, 8, 339, 154}, L"选项", -12, true, -1},
      {L"GroupBox2", L"MainForm", {3, 8, 241, 281}, L"信息", -12, true, -1},
      {L"cbx_ide", L"GroupBox1", {7, 23, 76, 40}, L" IDE", -12, true, 1},
      {L"cbx_dotnet", L"GroupBox1", {7, 54, 76, 71}, L" .net", -12, true, 1},
      {L"cbx_welcome", L"GroupBox1", {7, 85, 87, 102}, L" Welcome", -12, false, 1},
      {L"cbx_Source", L"GroupBox1", {7, 116, 76, 133}, L" Source", -12, false, 0},
      {L"Memo1", L"GroupBox2", {6, 15, 231, 265}, L"\r\n", -12, true, -1},
      {L"StatusBar1", L"MainForm", {0, 286, 352, 305}, L"", 0, true, -1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(WideToUtf8(r.name));
    HWND h = H(r.name);
    ASSERT_TRUE(h);
    // "MainForm" is not a component name the lookup can use, so the form's own handle stands in as
    // the parent.
    HWND parent = String(r.parent) == L"MainForm" ? form->Handle() : H(r.parent);
    EXPECT_EQ(GetParent(h), parent);
    RECT got = RectInParent(h);
    EXPECT_EQ(got.left, r.rect.left);
    EXPECT_EQ(got.top, r.rect.top);
    EXPECT_EQ(got.right, r.rect.right);
    EXPECT_EQ(got.bottom, r.rect.bottom);
    wchar_t text[256] = {};
    GetWindowTextW(h, text, 256);
    EXPECT_EQ(String(text), r.text);
    // IsWindowEnabled returns a BOOL, so it is turned into bool with != FALSE before the
    // comparison.
    EXPECT_EQ(IsWindowEnabled(h) != FALSE, r.enabled);
    if (r.fontHeight) {
      LOGFONTW lf = FontOf(h);
      EXPECT_EQ(lf.lfHeight, r.fontHeight);
      EXPECT_EQ(String(lf.lfFaceName), L"微软雅黑");
    }
    // checked 1 expects BST_CHECKED, 0 expects BST_UNCHECKED, and -1 skips the check for controls
    // that are not check boxes.
    if (r.checked >= 0) {
      EXPECT_EQ(SendMessageW(h, BM_GETCHECK, 0, 0), r.checked ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  // The status bar alone takes the system's status-bar font.
  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = sizeof ncm;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
  LOGFONTW lf = FontOf(H(L"StatusBar1"));
  // The status bar has to match the system's status font in both face and height, unlike the fixed
  // font of the other controls.
  EXPECT_EQ(String(lf.lfFaceName), String(ncm.lfStatusFont.lfFaceName));
  EXPECT_EQ(lf.lfHeight, ncm.lfStatusFont.lfHeight);
}

TEST_F(MainForm, MemoIsReadOnlyWrappingWithoutScrollBarsAndLoadsLines) {
  HWND h = form->Memo1->Handle();
  const LONG style = GetWindowLongW(h, GWL_STYLE);
  EXPECT_TRUE(style & ES_READONLY);
  EXPECT_TRUE(style & ES_MULTILINE);
  EXPECT_FALSE(style & (ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL));
  // The memo also carries the IME name given in the description.
  EXPECT_EQ(form->Memo1->ImeName(), L"中文 - QQ拼音输入法");
  // The flat bevel takes two pixels on each side.
  RECT c;
  GetClientRect(h, &c);
  // The memo's outer size is 225 x 250 (231 - 6, 265 - 15); with two bevel pixels taken on each
  // side, that leaves 221 x 246.
  EXPECT_EQ(c.right, 225 - 4);
  EXPECT_EQ(c.bottom, 250 - 4);
  // The description's single empty line (window text "\r\n") counts as one line.
  EXPECT_EQ(form->Memo1->Lines().Count(), 1);

  form->Memo1->Lines().Clear();
  EXPECT_EQ(GetWindowTextLengthW(h), 0);
  // Loading from an RT_RCDATA resource (type 10) replaces the lines, and the window text must then
  // equal Lines().Text(), so the list and the control stay in step.
  form->Memo1->Lines().LoadFromStream(TResourceStream(GetModuleHandleW(nullptr), L"VEZODOR", MAKEINTRESOURCEW(10)));
  EXPECT_EQ(form->Memo1->Lines().Count(), 14);
  std::vector<wchar_t> buf(4096);
  GetWindowTextW(h, buf.data(), 4096);
  EXPECT_EQ(String(buf.data()), form->Memo1->Lines().Text());
}

TEST_F(MainForm, TabOrderFollowsTheDescriptionWithinEachParent) {
  // Collects the direct children from the top of the z-order down; the expected order is the
  // description's creation order, which is also the tab order.
  auto zOrder = [](HWND parent) {
    std::vector<HWND> v;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) v.push_back(c);
    return v;
  };
  EXPECT_EQ(zOrder(form->Handle()),
            (std::vector<HWND>{H(L"GroupBox1"), H(L"GroupBox2"), H(L"btn_chs"), H(L"btn_en"), H(L"StatusBar1")}));
  EXPECT_EQ(zOrder(H(L"GroupBox1")), (std::vector<HWND>{H(L"cbx_ide"), H(L"cbx_dotnet"), H(L"cbx_welcome"), H(L"cbx_Source")}));
  // Keyboard navigation skips the disabled check boxes and wraps around.
  const std::vector<HWND> expected = {H(L"cbx_dotnet"), H(L"Memo1"), H(L"btn_chs"), H(L"btn_en"), H(L"cbx_ide")};
  HWND at = H(L"cbx_ide");
  for (HWND next : expected) {
    at = GetNextDlgTabItem(form->Handle(), at, FALSE);
    EXPECT_EQ(at, next);
  }
}

TEST_F(MainForm, StatusPanelsTouchAndTheLastReachesTheRightEdge) {
  HWND bar = form->StatusBar1->Handle();
  ASSERT_EQ(form->StatusBar1->PanelCount(), 2);
  EXPECT_FALSE(form->StatusBar1->SimplePanel());
  struct Case {
    int index;
    RECT rect;
  };
  // Panel 0 is 310 wide, and panel 1 runs from 310 to the client's right edge at 352. Their height
  // of 19 is the bar's height (305 - 286).
  for (const Case& c : {Case{0, {0, 0, 310, 19}}, Case{1, {310, 0, 352, 19}}}) {
    RECT r{};
    EXPECT_TRUE(SendMessageW(bar, SB_GETRECT, static_cast<WPARAM>(c.index), reinterpret_cast<LPARAM>(&r)));
    EXPECT_TRUE(EqualRect(&r, &c.rect)) << c.index << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    RECT viaObject = form->StatusBar1->PanelRect(c.index);
    EXPECT_TRUE(EqualRect(&viaObject, &c.rect));
  }
  RECT none{};
  // Index 2 is beyond the two panels, so the bar reports failure.
  EXPECT_FALSE(SendMessageW(bar, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&none)));
  int parts[4] = {};
  // SB_GETPARTS returns the part count, and a right edge of -1 means the last part extends to the
  // bar's edge.
  EXPECT_EQ(SendMessageW(bar, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(parts)), 2);
  EXPECT_EQ(parts[0], 310);
  EXPECT_EQ(parts[1], -1);

  const String waiting = L"正在切换中文版,请稍候......";
  form->StatusBar1->SetPanelText(0, waiting);
  wchar_t text[128] = {};
  // The low word of the SB_GETTEXTW result is the text length in characters.
  EXPECT_EQ(LOWORD(SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text))), waiting.size());
  EXPECT_EQ(String(text), waiting);
}

TEST_F(MainForm, OnlyTheOwnerDrawnPanelIsHandedToTheDrawEvent) {
  form->draws.clear();
  // RDW_UPDATENOW paints synchronously, so the draw event has already fired by the time the call
  // returns; only panel 1 is handed to it.
  RedrawWindow(form->StatusBar1->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  ASSERT_EQ(form->draws.size(), 1u);
  EXPECT_EQ(form->draws[0].index, 1);
  EXPECT_TRUE(form->draws[0].canvas);
  RECT expected{310, 0, 352, 19};
  EXPECT_TRUE(EqualRect(&form->draws[0].rect, &expected));
  EXPECT_EQ(form->StatusBar1->Canvas(), nullptr);  // only valid during the event
  // The picture lands in the bar: a pixel of the penguin's body differs from the face.
  HDC dc = GetDC(form->StatusBar1->Handle());
  // (340, 16) is sampled as the background colour; any pixel in the 14 x 15 area at panel 1's left
  // that differs from it shows that the picture was drawn.
  COLORREF face = GetPixel(dc, 340, 16);
  bool drawn = false;
  for (int x = 310; x < 324 && !drawn; ++x)
    for (int y = 0; y < 15 && !drawn; ++y) drawn = GetPixel(dc, x, y) != face;
  ReleaseDC(form->StatusBar1->Handle(), dc);
  EXPECT_TRUE(drawn);
}

TEST_F(MainForm, ClicksReachTheirHandlers) {
  // SendMessageW is synchronous, so the handler counters are up to date as soon as the call
  // returns.
  SendMessageW(form->btn_chs->Handle(), BM_CLICK, 0, 0);
  SendMessageW(form->btn_en->Handle(), BM_CLICK, 0, 0);
  SendMessageW(form->btn_en->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(form->chsClicks, 1);
  EXPECT_EQ(form->enClicks, 2);

  HWND bar = form->StatusBar1->Handle();
  struct Case {
    int downX, upX;
    int clicks;
  };
  // A click counts when the button goes up inside the bar.
  for (const Case& c : {Case{320, 320, 1}, Case{5, 340, 1}, Case{320, -20, 0}}) {
    // The 5 -> 340 case presses in panel 0 and releases in panel 1 yet still counts, so only the
    // release point inside the bar decides.
    form->barClicks = 0;
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.downX, 10));
    // -20 goes through short and WORD so that MAKELPARAM packs it as a negative 16-bit x, a point
    // to the left of the bar.
    SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(static_cast<short>(c.upX)), 10));
    EXPECT_EQ(form->barClicks, c.clicks) << c.downX << "->" << c.upX;
  }

  // A disabled window takes no input.
  form->SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(form->Handle()));
  form->SetEnabled(true);
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

TEST_F(MainForm, CheckBoxStatesChangeAtOnce) {
  // The setters act on the window at once, without a message loop running in between.
  form->cbx_welcome->SetChecked(true);
  form->cbx_welcome->SetEnabled(true);
  form->cbx_dotnet->SetChecked(false);
  form->cbx_dotnet->SetEnabled(false);
  EXPECT_EQ(SendMessageW(form->cbx_welcome->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(IsWindowEnabled(form->cbx_welcome->Handle()));
  EXPECT_EQ(SendMessageW(form->cbx_dotnet->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_FALSE(IsWindowEnabled(form->cbx_dotnet->Handle()));
  // A click toggles an enabled box.
  SendMessageW(form->cbx_ide->Handle(), BM_CLICK, 0, 0);
  // cbx_ide starts checked (see the rows above), so one click leaves it unchecked.
  EXPECT_FALSE(form->cbx_ide->Checked());
}

TEST_F(MainForm, ProgressBarWithoutOwnerLiesOverPanelZeroUntilFreed) {
  // Without an owner, the form's teardown does not free the bar; the unique_ptr does, and its
  // reset must destroy the window as well.
  auto bar = std::make_unique<TProgressBar>(nullptr);  // no owner: freed by whoever made it
  bar->SetMin(0);
  bar->SetMax(100);
  bar->SetStep(1);
  bar->SetPosition(0);
  bar->SetParent(form->StatusBar1);
  RECT r = form->StatusBar1->PanelRect(0);
  // PanelRect(0) is {0, 0, 310, 19}, so the bar exactly covers panel 0.
  bar->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  HWND h = bar->Handle();
  ASSERT_TRUE(h);
  EXPECT_EQ(GetParent(h), form->StatusBar1->Handle());
  EXPECT_TRUE(IsWindowVisible(h));
  RECT got = RectInParent(h);
  RECT expected{0, 0, 310, 19};
  EXPECT_TRUE(EqualRect(&got, &expected));
  PBRANGE range{};
  SendMessageW(h, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, 0);
  EXPECT_EQ(range.iHigh, 100);
  bar->SetPosition(40);
  // The step of 1 set above takes position 40 to 41, and the new position is read back from the
  // window itself.
  SendMessageW(h, PBM_STEPIT, 0, 0);  // the window steps by the bar's step
  EXPECT_EQ(SendMessageW(h, PBM_GETPOS, 0, 0), 41);
  // A position beyond Max is clamped to 100.
  bar->SetPosition(250);
  EXPECT_EQ(bar->Position(), 100);
  bar.reset();
  EXPECT_FALSE(IsWindow(h));
  // Once the bar is freed, the status bar has no child windows left.
  EXPECT_EQ(GetWindow(form->StatusBar1->Handle(), GW_CHILD), nullptr);
}

TEST_F(MainForm, DpiChangeScalesLayoutAndFontsAndScalesBack) {
  struct Expect {
    int dpi;
    SIZE client;
    RECT chs;  // btn_chs in the window
    RECT memo;  // Memo1 in GroupBox2
    RECT bar;  // StatusBar1 in the window
    int panel0Right;
    int chsFont;
  };
  // At 144 DPI, which is 1.5 times 96, every number is scaled by 1.5, and the halves in these
  // cases round up. The client size 352 x 305 becomes 528 x 457.5, so 458; memo top 15 becomes
  // 22.5, so 23; panel 0's right edge 310 becomes 465; and font height -15 becomes -22.5, so -23.
  // The 96 step must bring back the original numbers exactly.
  const Expect steps[] = {
      {144, {528, 458}, {372, 240, 509, 326}, {9, 23, 347, 398}, {0, 429, 528, 458}, 465, -23},
      {96, {352, 305}, {248, 160, 339, 217}, {6, 15, 231, 265}, {0, 286, 352, 305}, 310, -15},
  };
  HWND h = form->Handle();
  for (const auto& e : steps) {
    SCOPED_TRACE(e.dpi);
    RECT suggested;
    GetWindowRect(h, &suggested);
    // The suggested rectangle is just the current window rectangle, and the WPARAM carries the new
    // DPI in both of its words.
    SendMessageW(h, WM_DPICHANGED, MAKEWPARAM(e.dpi, e.dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT c;
    GetClientRect(h, &c);
    EXPECT_EQ(c.right, e.client.cx);
    EXPECT_EQ(c.bottom, e.client.cy);
    for (auto [hwnd, want] : {std::pair{H(L"btn_chs"), e.chs}, std::pair{H(L"Memo1"), e.memo}, std::pair{H(L"StatusBar1"), e.bar}}) {
      RECT got = RectInParent(hwnd);
      EXPECT_TRUE(EqualRect(&got, &want)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }
    EXPECT_EQ(form->StatusBar1->PanelRect(0).right, e.panel0Right);
    // The last panel must reach the new client width at every DPI.
    EXPECT_EQ(form->StatusBar1->PanelRect(1).right, e.client.cx);
    EXPECT_EQ(FontOf(H(L"btn_chs")).lfHeight, e.chsFont);
  }
}

// Forms built from small descriptions: errors of the builder and the
// creation event's effect on showing.
struct TPlainForm : TForm {
  TButton* b = nullptr;
  TMemo* wrongType = nullptr;
  // Read by the Create handler so that each case can choose whether creation terminates the
  // application, throws, or does neither.
  bool terminate = false, raise = false;
  TPlainForm() {
    RegisterField(L"b", b);
    RegisterHandler(L"Click", [](TObject*) {});
    // Draw has a status-bar draw signature, so binding it to OnClick serves as the mismatch case
    // below.
    RegisterHandler(L"Draw", [](TStatusBar*, TStatusPanel*, const RECT&) {});
    RegisterHandler(L"Create", [this](TObject*) {
      if (terminate) Application->Terminate();
      if (raise) throw Exception(L"creation failed");
    });
  }
};

TEST(FormBuilder, RejectsWhatItCannotBuild) {
  Application->Initialize();
  struct Case {
    const char* text;
    const wchar_t* fragment;
  };
  // Each description must make CreateFormFromText throw an Exception whose message contains the
  // fragment; each case contains a single fault.
  const Case cases[] = {
      {"object F: TPlainForm\n  object b: TButton\n    OnClick = Nope\n  end\nend", L"Unknown handler 'Nope'"},
      {"object F: TPlainForm\n  object b: TButton\n    OnClick = Draw\n  end\nend", L"does not fit event 'OnClick'"},
      {"object F: TPlainForm\n  object x: TTreeView\n  end\nend", L"Unknown class 'TTreeView'"},
      {"object F: TPlainForm\n  object b: TButton\n    Colour = 1\n  end\nend", L"Unknown property 'Colour'"},
      {"object F: TPlainForm\n  object b: TButton\n    Left = 'x'\n  end\nend", L"Invalid value for property 'Left'"},
      {"object F: TPlainForm\n  object b: TButton\n    Enabled = Maybe\n  end\nend", L"Invalid value for property 'Enabled'"},
      {"object F: TPlainForm\n  object b: TMemo\n  end\nend", L"Field 'b' does not fit"},
      {"object F: TPlainForm\n  object b: TButton\n    object c: TButton\n    end\n  end\nend", L"cannot hold other components"},
      {"object F: TPlainForm\n  object i: TImageList\n    Width = 24\n    Height = 24\n    ResourceBitmap = 'NOPE'\n  end\nend",
       L"Bitmap resource NOPE not found"},
  };
  for (const auto& c : cases) {
    try {
      Application->CreateFormFromText(new TPlainForm, c.text);
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(c.fragment), String::npos) << c.text << " -> " << e.what();
    }
    // Clears any form the case left behind before the next case runs.
    Application->DestroyForms();
  }
}

TEST(FormBuilder, CreationEventDecidesOnShowing) {
  Application->Initialize();
  const char* text = "object F: TPlainForm\n  Visible = True\n  ClientWidth = 100\n  ClientHeight = 50\n  OnCreate = Create\nend";
  std::vector<String> reported;
  // Exceptions from the creation event reach OnException rather than escaping CreateFormFromText:
  // the raising case below shows the form and reports exactly once.
  Application->OnException = [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const Exception& x) {
      reported.push_back(x.Message());
    }
  };
  struct Case {
    bool terminate, raise, shown;
  };
  // Calling Terminate during creation keeps the form hidden, while throwing does not.
  for (const Case& c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, true}}) {
    reported.clear();
    auto* f = new TPlainForm;
    f->terminate = c.terminate;
    f->raise = c.raise;
    Application->CreateFormFromText(f, text);
    EXPECT_EQ(IsWindowVisible(f->Handle()) != FALSE, c.shown) << c.terminate << c.raise;
    EXPECT_EQ(reported.size(), c.raise ? 1u : 0u);
    Application->DestroyForms();
  }
  // The handler captures the local reported by reference, so it is cleared before the vector goes
  // out of scope.
  Application->OnException = nullptr;
}

}  // namespace
