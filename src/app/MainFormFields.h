// The controls of the main window as fields, in the order of the window
// description's class, and their binding by name. TMainForm takes them from
// here, and so do the toolkit's tests that build the same description.
#pragma once

#include "Controls.h"
#include "Forms.h"

struct TMainFormFields {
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

  // Binds every field to the component of its own name in form.
  void RegisterFields(TForm& form) {
    form.RegisterField(L"Memo1", Memo1);
    form.RegisterField(L"btn_chs", btn_chs);
    form.RegisterField(L"btn_en", btn_en);
    form.RegisterField(L"StatusBar1", StatusBar1);
    form.RegisterField(L"GroupBox1", GroupBox1);
    form.RegisterField(L"GroupBox2", GroupBox2);
    form.RegisterField(L"cbx_ide", cbx_ide);
    form.RegisterField(L"cbx_dotnet", cbx_dotnet);
    form.RegisterField(L"cbx_welcome", cbx_welcome);
    form.RegisterField(L"cbx_Source", cbx_Source);
    form.RegisterField(L"ImageList1", ImageList1);
  }
};
