#include "MainForm.h"

#include <commctrl.h>

#include "IdeLayout.h"
#include "MessageTable.h"
#include "OperationErrors.h"
#include "OperationLog.h"
#include "Preflight.h"
#include "ScopeExit.h"

const String QQContactLink = L"tencent://message/?uin=3307145226&Site=;Menu=yes";

namespace {

// The information text's encoding: GBK (code page 936).
constexpr UINT kInformationTextCodePage = 936;

// The contact icon's panel and its place relative to the panel's rectangle,
// in pixels at 96 DPI (scaled with the window, like the picture itself).
constexpr int kContactPanel = 1;
constexpr int kIconOffsetX = -5;
constexpr int kIconOffsetY = -4;

}  // namespace

TMainForm::TMainForm(IAppSystem& system) : system_(system) {
  RegisterFields(*this);

  RegisterHandler(L"btn_chsClick", TNotifyEvent([this](TObject* s) { btn_chsClick(s); }));
  RegisterHandler(L"btn_enClick", TNotifyEvent([this](TObject* s) { btn_enClick(s); }));
  RegisterHandler(L"FormCreate", TNotifyEvent([this](TObject* s) { FormCreate(s); }));
  RegisterHandler(L"StatusBar1Click", TNotifyEvent([this](TObject* s) { StatusBar1Click(s); }));
  RegisterHandler(L"StatusBar1DrawPanel",
                  TDrawPanelEvent([this](TStatusBar* bar, TStatusPanel* panel, const RECT& rect) {
                    StatusBar1DrawPanel(bar, panel, rect);
                  }));
}

// ---------------------------------------------------------------- start-up

void TMainForm::FormCreate(TObject* /*Sender*/) {
  try {
    const std::optional<InstallContext> found = RunPreflightChecks(system_);
    if (!found) return;  // the process has been ended
    context_ = *found;

    // An operation that a killed process or a power loss left half done is
    // taken back before the window shows; one dialog says so, or says what
    // is left and where (the commands then refuse until it is taken back).
    const RecoveryOutcome recovered = system_.RecoverUnfinishedOperation(context_);
    if (!recovered.message.empty()) system_.MessageDialog(recovered.message);

    SetCaption(MainWindowCaption());
    StatusBar1->SetPanelText(0, LoadMessageText(TextId::IdleStatus));

    Memo1->Lines().Clear();
    {
      const TResourceStream stream(GetModuleHandleW(nullptr), L"VEZODOR", RT_RCDATA);
      // The text is GBK bytes; decoding them as such, rather than in the
      // system's ANSI code page, shows the same text on any Windows.
      Memo1->Lines().LoadFromStream(stream, kInformationTextCodePage);
    }

    cbx_welcome->SetChecked(true);
    cbx_welcome->SetEnabled(true);
    cbx_dotnet->SetChecked(false);
    cbx_dotnet->SetEnabled(false);
  } catch (...) {
    // A failed step would leave the install context incomplete and the
    // commands working on it; report the error and end instead of opening
    // a half-prepared window.
    system_.ReportException(std::current_exception());
    system_.EndProcess(0);
  }
}

// ---------------------------------------------------------------- commands

void TMainForm::btn_chsClick(TObject* Sender) { RunCommand(Sender, btn_chs, OperationKind::Switch); }

void TMainForm::btn_enClick(TObject* Sender) { RunCommand(Sender, btn_en, OperationKind::Restore); }

void TMainForm::RunCommand(TObject* sender, TButton* button, OperationKind kind) {
  // However the command ends (done, refused, failed), the keyboard focus is
  // back on its button once the window is enabled again: disabling the
  // window took it away.
  const ScopeExit focusBack([button] { button->SetFocus(); });
  OperationStart start = system_.AskToStart(context_, kind);
  if (const std::optional<Finding> refusal = start.Refusal()) {
    start.Release();  // a recovery takes the IDE's lock itself
    ShowRefusal(*refusal);
    return;
  }

  // The operation is named by the caption of the button that was clicked.
  const auto* clicked = dynamic_cast<TControl*>(sender);
  const String operation = (clicked ? clicked : button)->Caption();

  StatusBar1->SetPanelText(0, FormatMessageText(TextId::Waiting, {operation}));
  SetEnabled(false);
  Application->ProcessMessages();
  const String logPath = system_.OperationLogPath();
  OperationLog log(logPath, OperationLog::ThisProgram(), context_.IdeRootDir);
  log.Write(FormatMessageText(TextId::LogStarted, {operation}));
  try {
    String notes;
    {
      const ProgressBarScope progress(*this);
      notes = RunStarted(start);
    }
    start.Release();  // the IDE is free for others while the completion message is up
    log.Write(FormatMessageText(TextId::LogDone, {operation}));
    if (!notes.empty()) log.Write(notes);
    const String note = log.NotWrittenNote();
    system_.MessageDialog(FormatMessageText(TextId::OperationDone, {operation}) +
                          (notes.empty() ? L"" : L"\r\n" + notes) + (note.empty() ? L"" : L"\r\n" + note));
  } catch (const Exception& e) {
    log.Write(FormatMessageText(TextId::LogFailed, {operation, e.Message()}));
    BackToIdle();
    // On to the application-wide exception report, naming the log, or where
    // no log was written.
    if (logPath.empty()) throw;
    const String note = log.NotWrittenNote();
    throw Exception(e.Message() + L"\r\n" + (note.empty() ? FormatMessageText(TextId::SeeLog, {logPath}) : note));
  } catch (...) {
    BackToIdle();
    throw;
  }
  BackToIdle();
}

void TMainForm::ShowRefusal(const Finding& refusal) {
  if (refusal.kind == RefusalKind::Unfinished) {
    // Neither command starts while an operation is not taken back: try again
    // (what held a file may be gone) and say how it went.
    const RecoveryOutcome recovered = system_.RecoverUnfinishedOperation(context_);
    if (!recovered.message.empty()) system_.MessageDialog(recovered.message);
    return;
  }
  system_.MessageDialog(refusal.text);
}

String TMainForm::RunStarted(OperationStart& start) {
  try {
    return system_.RunOperation(start, *this, false);
  } catch (const EOriginalsMissing& e) {
    if (system_.ShowMessageBox(FormatMessageText(TextId::RestoreMissingQuestion, {EntryLines(e.Missing())}),
                               LoadMessageText(TextId::WarningTitle),
                               MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
      throw;
    return system_.RunOperation(start, *this, true);
  }
}

void TMainForm::BackToIdle() {
  SetEnabled(true);
  StatusBar1->SetPanelText(0, LoadMessageText(TextId::IdleStatus));
}

// ---------------------------------------------------------------- status bar

int TMainForm::GetStatusBarOnClickPanel() {
  if (StatusBar1->SimplePanel() || StatusBar1->PanelCount() == 0) return -1;
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(StatusBar1->Handle(), &cursor);
  int right = 0;
  for (int i = 0; i < StatusBar1->PanelCount(); ++i) {
    right += StatusBar1->Scale(StatusBar1->Panel(i).Width);
    if (cursor.x < right) return i;
  }
  return StatusBar1->PanelCount() - 1;
}

void TMainForm::StatusBar1Click(TObject* /*Sender*/) {
  if (GetStatusBarOnClickPanel() == kContactPanel) QQContact();
}

// The window runs elevated, and the link's handler is whatever the user (or
// any program the user ran) registered: it is opened by the user's own desktop
// shell, or, where that cannot be reached, shown as text to copy.
void TMainForm::QQContact() {
  if (system_.OpenInDesktopShell(QQContactLink)) return;
  system_.ShowMessageBox(FormatMessageText(TextId::ContactLinkAsText, {QQContactLink}),
                         LoadMessageText(TextId::HintTitle), MB_ICONINFORMATION);
}

void TMainForm::StatusBar1DrawPanel(TStatusBar* StatusBar, TStatusPanel* Panel, const RECT& Rect) {
  if (Panel->Index != kContactPanel) return;
  const int left = Rect.left + StatusBar->Scale(kIconOffsetX), top = Rect.top + StatusBar->Scale(kIconOffsetY);
  const RECT picture{left, top, left + StatusBar->Scale(ImageList1->Width()), top + StatusBar->Scale(ImageList1->Height())};
  ImageList1->Draw(StatusBar->Canvas(), picture, 0, true);
}

// ---------------------------------------------------------------- progress bar

void TMainForm::AttachProgressBar() {
  if (!progressBar_) progressBar_ = std::make_unique<TProgressBar>(nullptr);
  TProgressBar& bar = *progressBar_;
  bar.SetMin(0);
  bar.SetMax(100);
  bar.SetStep(1);
  bar.SetPosition(0);
  bar.SetParent(StatusBar1);
  RECT rect{};
  SendMessageW(StatusBar1->Handle(), SB_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
  bar.SetBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void TMainForm::ReleaseProgressBar() { progressBar_.reset(); }

void TMainForm::SetProgressPosition(int position) {
  if (progressBar_) progressBar_->SetPosition(position);
}

void TMainForm::ProcessMessages() { Application->ProcessMessages(); }
