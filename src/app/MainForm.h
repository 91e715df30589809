// The main window: its start-up checks (FormCreate), the status bar with the
// contact icon, contact link and the operations' progress bar, and the two
// command buttons. Built from the stored description TMAINFORM, which binds
// the fields and handlers below by name.
#pragma once

#include "Controls.h"
#include "EngineHost.h"
#include "Forms.h"

// The one progress bar of the process; null except while an operation runs
// (or after one stopped before it could free it; the next attach reuses it).
extern TProgressBar* ProgressBar;

// The messenger contact link opened from the status bar's icon panel.
extern const String QQContactLink;

class TMainForm : public TForm, public IEngineHost {
 public:
  TMainForm();

  // Fields, in the order of the description's class.
  TMemo* Memo1 = nullptr;
  TButton* btn_chs = nullptr;
  TButton* btn_en = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  TGroupBox* GroupBox1 = nullptr;
  TGroupBox* GroupBox2 = nullptr;
  TCheckBox* cbx_ide = nullptr;
  TCheckBox* cbx_dotnet = nullptr;
  TCheckBox* cbx_welcome = nullptr;
  TCheckBox* cbx_Source = nullptr;
  TImageList* ImageList1 = nullptr;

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

  // IEngineHost: the progress bar over status panel 0 and the message pump.
  void AttachProgressBar() override;
  bool HasProgressBar() const override;
  void SetProgressPosition(int position) override;
  void ReleaseProgressBar() override;
  void ProcessMessages() override;

 private:
  // The shared body of the two buttons: toChinese selects the marker sense,
  // the refusal text and the operation.
  void RunCommand(TObject* sender, TButton* button, bool toChinese);
  // Enables the window and puts the idle status text back.
  void BackToIdle();
};

// The main window of the program.
extern TMainForm* MainForm;

// True when the install marker (IdeRootDir + "bin\EN_bak") exists as a directory.
bool InstallMarkerExists();
