/*
 * Drives message boxes and exception reports through a real window. A one-button form is built
 * from a text description, and its click handler runs the case's action. A DialogResponder records
 * each dialog that appears while the message loop runs. The tests check the dialog's caption,
 * text, buttons and centring, and that the owner is disabled while the dialog is up and usable
 * afterwards.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"

namespace {

// A window with one button whose handler does what the test says.
struct TButtonForm : TForm {
  TButton* b = nullptr;
  int clicks = 0;
  std::function<void()> action;
  TButtonForm() {
    RegisterField(L"b", b);
    // The click is counted before the action runs, so a click whose action throws still counts;
    // the exception test relies on this.
    RegisterHandler(L"Click", [this](TObject*) {
      ++clicks;
      if (action) action();
    });
  }
};

// OnClick = Click binds the button to the handler registered under the name "Click".
const char* kButtonForm =
    "object F: TButtonForm\n"
    "  Visible = True\n"
    "  ClientWidth = 200\n"
    "  ClientHeight = 100\n"
    "  object b: TButton\n"
    "    Width = 80\n"
    "    Height = 30\n"
    "    Caption = 'Go'\n"
    "    OnClick = Click\n"
    "  end\n"
    "end\n";

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->Initialize();
    // The style is reset in both SetUp and TearDown so that a style set by one test cannot reach
    // the next.
    Application->ResetStyle();
    form = new TButtonForm;
    Application->CreateFormFromText(form, kButtonForm);
    // Names the window that should be disabled while a dialog is shown; this feeds
    // DialogSeen::ownerDisabled.
    responder.watchDisabled = form->Handle();
  }
  void TearDown() override {
    Application->DestroyForms();
    Application->ResetStyle();
  }
  // Clicks the button through a posted message, as the user would, and lets
  // the loop run.
  void ClickAndPump() {
    // Posted rather than sent, so the click is handled inside the loop that Pump runs, just as
    // real input would be.
    PostMessageW(form->b->Handle(), BM_CLICK, 0, 0);
    DialogResponder::Pump(300);
  }
  TButtonForm* form = nullptr;
  DialogResponder responder;
};

TEST_F(Dialogs, MessageDialogIsModalCentredWithTextAndOneOkButton) {
  const String text = L"经检测您的电脑中尚未安装有 XE7up1 - 21.0.17707.5020 版本的系统,请安装后再试！";
  form->action = [&] { ShowMessage(text); };
  ClickAndPump();
  ASSERT_EQ(responder.seen.size(), 1u);
  const DialogSeen& d = responder.seen[0];
  EXPECT_EQ(d.caption, L"ui_test");  // the executable's name without extension
  EXPECT_EQ(Application->Title(), L"ui_test");
  EXPECT_EQ(d.text, text);
  EXPECT_EQ(d.buttonTexts, std::vector<String>{L"OK"});
  EXPECT_EQ(d.buttonIds, std::vector<int>{IDOK});
  EXPECT_TRUE(d.ownerDisabled);
  // A one-pixel tolerance allows for the integer halving of odd sizes.
  EXPECT_NEAR((d.rect.left + d.rect.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((d.rect.top + d.rect.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  // Dismissed: the window is usable again.
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
  EXPECT_EQ(form->clicks, 1);
}

TEST_F(Dialogs, ExceptionReportShowsTheMessageAndTheLoopGoesOn) {
  struct Case {
    std::function<void()> raise;
    const wchar_t* shown;  // nullptr: nothing is shown
  };
  const Case cases[] = {
      {[] { throw Exception(L"出错了：注册表值类型无效"); }, L"出错了：注册表值类型无效"},
      {[] { throw EInOutError(L"Access denied", 5); }, L"Access denied"},
      {[] { throw std::runtime_error("plain failure"); }, L"plain failure"},
      {[] { throw EAbort(); }, nullptr},
  };
  int expectedClicks = 0;
  // Each case clicks twice: once to raise, then once with no action. The second click proves that
  // the loop still dispatches after the exception.
  for (const auto& c : cases) {
    responder.seen.clear();
    form->action = c.raise;
    ClickAndPump();
    ++expectedClicks;
    // A plain std::exception is also reported, with its what() text shown as the message; EAbort
    // shows nothing.
    if (c.shown) {
      ASSERT_EQ(responder.seen.size(), 1u) << WideToUtf8(c.shown);
      EXPECT_EQ(responder.seen[0].text, c.shown);
      EXPECT_EQ(responder.seen[0].caption, L"ui_test");
    } else {
      EXPECT_TRUE(responder.seen.empty());
    }
    // The window survived and still answers input.
    form->action = nullptr;
    ClickAndPump();
    ++expectedClicks;
    EXPECT_EQ(form->clicks, expectedClicks);
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));
  }
}

TEST_F(Dialogs, MissingStyleShowsItsNameInTheDialog) {
  // An unknown style name makes SetStyle return false and show a dialog naming it; StyleApplied
  // confirms that no style took effect.
  form->action = [] { EXPECT_FALSE(Application->SetStyle(L"Metropolis UI Purple")); };
  ClickAndPump();
  ASSERT_EQ(responder.seen.size(), 1u);
  EXPECT_EQ(responder.seen[0].text, L"Style 'Metropolis UI Purple' not found");
  EXPECT_FALSE(StyleApplied());
}

TEST_F(Dialogs, StyledDialogStillShowsItsText) {
  ASSERT_TRUE(Application->SetStyle(L"Metropolis UI Green"));
  form->action = [] { ShowMessage(L"当前使用的是英文版！"); };
  ClickAndPump();
  ASSERT_EQ(responder.seen.size(), 1u);
  EXPECT_EQ(responder.seen[0].text, L"当前使用的是英文版！");
}

}  // namespace
