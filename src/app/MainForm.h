// The main window: its start-up checks (FormCreate), the status bar with the
// contact icon, contact link and the operations' progress bar, and the two
// command buttons. Built from the stored description TMAINFORM, which binds
// the fields and handlers below by name.
#pragma once

#include <memory>

#include "AppSystem.h"
#include "Controls.h"
#include "EngineHost.h"
#include "Forms.h"
#include "InstallContext.h"
#include "MainFormFields.h"

// The messenger contact link opened from the status bar's icon panel.
extern const String QQContactLink;

// The fields (Memo1, btn_chs ... ImageList1) come from TMainFormFields.
class TMainForm : public TForm, public TMainFormFields, public IEngineHost {
 public:
  // Everything outside the window (start-up checks, dialogs, probes, the
  // shell, the engine) is reached through system, which outlives the window.
  explicit TMainForm(IAppSystem& system);

  // Handlers bound by name.
  void btn_chsClick(TObject* Sender);
  void btn_enClick(TObject* Sender);
  void FormCreate(TObject* Sender);
  void StatusBar1Click(TObject* Sender);
  void StatusBar1DrawPanel(TStatusBar* StatusBar, TStatusPanel* Panel, const RECT& Rect);
  // Index of the status panel under the mouse cursor now; -1 in single-text
  // mode or without panels.
  int GetStatusBarOnClickPanel();
  void QQContact();

  // The progress bar over status panel 0, which exists only while a command
  // runs: AttachProgressBar creates it (a bar still there is reused), range
  // 0..100, position 0; ReleaseProgressBar frees it. RunCommand holds it
  // through a ProgressBarScope.
  void AttachProgressBar();
  void ReleaseProgressBar();
  // The bar while it exists, else null.
  TProgressBar* ProgressBar() const { return progressBar_.get(); }

  // IEngineHost: moves the bar (when there is one) and pumps messages.
  void SetProgressPosition(int position) override;
  void ProcessMessages() override;

  // What the start-up checks found; empty until FormCreate ran them.
  const InstallContext& Context() const { return context_; }

 private:
  // The shared body of the two buttons: asks the engine whether the operation
  // may start, says why not, or runs it with the status, the log and the
  // progress bar.
  void RunCommand(TObject* sender, TButton* button, OperationKind kind);
  // Says why the IDE's state keeps an operation from starting; an unfinished
  // one is taken back again first (what held a file may be gone).
  void ShowRefusal(const Finding& refusal);
  // Runs a started operation; a restore that misses kept originals goes on
  // without them only when the user says yes (the default is no).
  String RunStarted(OperationStart& start);
  // Enables the window and puts the idle status text back.
  void BackToIdle();

  IAppSystem& system_;
  InstallContext context_;
  std::unique_ptr<TProgressBar> progressBar_;
};

// Holds the main window's progress bar for the length of one command.
class ProgressBarScope {
 public:
  explicit ProgressBarScope(TMainForm& form) : form_(form) { form_.AttachProgressBar(); }
  ~ProgressBarScope() { form_.ReleaseProgressBar(); }
  ProgressBarScope(const ProgressBarScope&) = delete;
  ProgressBarScope& operator=(const ProgressBarScope&) = delete;

 private:
  TMainForm& form_;
};
