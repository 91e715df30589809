// Forms built from a stored description, the application object, the message
// dialog and the application-wide exception report.
//
// A form class derives from TForm, registers its fields and handlers by name in
// its constructor, and is then built by Application->CreateForm:
//
//   class TMainForm : public TForm {
//    public:
//     TButton* btn_chs = nullptr;
//     TMainForm() {
//       RegisterField(L"btn_chs", btn_chs);
//       RegisterHandler(L"btn_chsClick", [this](TObject* s) { btn_chsClick(s); });
//       RegisterHandler(L"FormCreate", [this](TObject* s) { FormCreate(s); });
//     }
//   };
//   TMainForm* form = nullptr;
//   Application->CreateForm(form, L"TMAINFORM");
//
// Building makes the window and all controls (hidden), binds the fields and the
// events, raises OnCreate, and then, unless the application was terminated,
// shows the window (centred on the screen for poScreenCenter).
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>

#include "Controls.h"
#include "FormDescription.h"
#include "Style.h"

enum class TPosition { poDesigned, poScreenCenter };
enum class TFormBorderStyle { bsSizeable, bsSingle, bsDialog };

using THandler = std::variant<TNotifyEvent, TDrawPanelEvent>;

class TForm : public TControl {
 public:
  TForm();
  ~TForm() override;

  // Registers a field to be set to the component of that name after building;
  // a component of another type is an error.
  template <class T>
  void RegisterField(const String& name, T*& field) {
    fields_[name] = [&field](TComponent* c) {
      T* typed = dynamic_cast<T*>(c);
      if (!typed) return false;
      field = typed;
      return true;
    };
  }
  void RegisterHandler(const String& name, TNotifyEvent handler);
  void RegisterHandler(const String& name, TDrawPanelEvent handler);
  // The registered handler of that name; throws Exception for an unknown name.
  const THandler& Handler(const String& name) const;

  // Builds this form from a parsed description (see the header comment).
  // Throws Exception for an unknown class, property, field type or handler.
  void Build(const TObjectDesc& desc);

  TComponent* FindComponent(const String& name) const;
  const String& ClassName() const { return className_; }

  TPosition Position() const { return position_; }
  void Show();

  TNotifyEvent OnCreate;

  int CurrentDpiValue() const { return dpi_; }
  void ApplyProperty(const TPropertyDesc& prop, TLoadContext& ctx) override;
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  void UpdateDpi() override;

 protected:
  CreateParams GetCreateParams() override;

 private:
  friend class TControl;
  std::map<String, std::function<bool(TComponent*)>> fields_;
  std::map<String, THandler> handlers_;
  String className_ = L"TForm";
  TPosition position_ = TPosition::poDesigned;
  TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
  bool systemMenu_ = true, minimizeBox_ = true, maximizeBox_ = true;
  int clientWidth_ = 0, clientHeight_ = 0;  // at 96 DPI
  COLORREF color_ = clDefault;             // clBtnFace unless styled
  int dpi_ = 96;
  bool shownOnce_ = false;
  HWND lastFocus_ = nullptr;  // focus to give back when the form is activated again
};

class TApplication {
 public:
  // Common controls, per-monitor DPI awareness where the system has it, the
  // hidden application window.
  void Initialize();
  // True (default): the main form has its own task-bar button; false: the
  // main form is owned by the hidden application window.
  bool MainFormOnTaskbar() const { return mainFormOnTaskbar_; }
  void SetMainFormOnTaskbar(bool value) { mainFormOnTaskbar_ = value; }
  // The executable's file name without extension.
  const String& Title() const { return title_; }
  void SetTitle(const String& title) { title_ = title; }

  // Applies the VCLSTYLE resource whose name or declared Name matches
  // name (letters a-z compared without case, blanks ignored). When none
  // matches or it cannot be read: the message dialog
  // "Style '<name>' not found" (or the parse error) and false; the default
  // look stays.
  bool SetStyle(const String& name);
  // Applies a style text directly (tests, custom styles).
  void ApplyStyle(const TStyle& style);
  // Back to the system-colour look.
  void ResetStyle();
  // The style in use (CurrentStyle) and whether one was applied (StyleApplied).
  const TStyle& Style() const { return style_; }
  bool IsStyleApplied() const { return styleApplied_; }

  // Builds form from the RCDATA resource of the executable; the first form
  // built becomes the main form. The application owns the form from the
  // call on, also when loading or building it fails (the error propagates).
  void CreateForm(TForm* form, const String& resourceName);
  // The same for a form of class T made from args (its constructor's inputs).
  template <class T, class... Args>
  T* CreateForm(T*& reference, const String& resourceName, Args&&... args) {
    reference = new T(std::forward<Args>(args)...);
    CreateForm(static_cast<TForm*>(reference), resourceName);
    return reference;
  }
  // Builds form from description text (UTF-8) instead of a resource.
  void CreateFormFromText(TForm* form, std::string_view utf8Text);
  TForm* MainForm() const { return mainForm_; }
  // Frees every form (tests); the next built form becomes the main form.
  void DestroyForms();

  // Runs the message loop until the main form is closed or Terminate();
  // returns at once when there is no main form window.
  void Run();
  // Handles the pending messages once and returns.
  void ProcessMessages();
  void Terminate();

  // The system message box, owned by the active window (or the application
  // window); returns the button pressed.
  int MessageBox(const String& text, const String& caption, UINT flags);

  // The application-wide exception report: EAbort is silent; any other error
  // shows its message in the message dialog. Never throws.
  void HandleException(std::exception_ptr error) noexcept;
  // When set, receives every error that reaches the report (EAbort included)
  // instead of the default handling above.
  std::function<void(std::exception_ptr)> OnException;

  HWND Handle() const { return handle_; }

 private:
  friend class TForm;
  void BuildOwned(TForm* form, const TObjectDesc& desc);
  bool mainFormOnTaskbar_ = true;
  bool terminated_ = false;
  bool initialized_ = false;
  String title_;
  HWND handle_ = nullptr;
  TForm* mainForm_ = nullptr;
  std::vector<std::unique_ptr<TForm>> forms_;
  TStyle style_ = TStyle::Default();
  bool styleApplied_ = false;
};

// The process's one application object, and the toolkit's one global: the
// system calls the window procedures, hooks and the message dialog's loop
// with nothing of ours but a window handle, and they reach the exception
// report, the main form, the hidden application window and the style in use
// through it. The programs and tests use it as the VCL's Application.
extern TApplication* const Application;

// The message dialog: modal, the text, one "OK" button, centred on the screen,
// titled with Application->Title(), drawn in the style. Its window class is
// "TMessageForm"; its first child is a "Static" whose window text is exactly
// the message, and its button is a "Button" child with the control id IDOK.
void ShowMessage(const String& text);
