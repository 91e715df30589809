/*
 * Opens a link through the desktop's shell window instead of from this process. OpenInDesktopShell
 * enters a COM apartment, DesktopShellDispatch walks from the shell windows list to that window's
 * IShellDispatch2, and ShellExecute is called there with the verb "open". Each system function
 * comes from a SystemFunctions accessor that may yield none. Any missing function or failed step
 * returns false before anything is started. ComObject, Bstr and Variant free their references,
 * strings and variants when their scope ends, so every early return leaks nothing.
 */
#include "DesktopShell.h"

#include <windows.h>
#include <exdisp.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include "SystemFunctions.h"
#include "UniqueResource.h"

namespace {

template <class Interface>
struct ComTraits {
  using Handle = Interface*;
  static Handle Empty() noexcept { return nullptr; }
  // Drops the single reference the wrapper holds; it reports success, since Release gives back a
  // count, not an error.
  static bool Close(Handle object) noexcept {
    object->Release();
    return true;
  }
};
template <class Interface>
using ComObject = UniqueResource<ComTraits<Interface>>;

struct BstrTraits {
  using Handle = BSTR;
  static Handle Empty() noexcept { return nullptr; }
  static bool Close(Handle text) noexcept {
    if (const auto free = SystemFunctions::SysFreeString()) free(text);
    return true;
  }
};
using Bstr = UniqueResource<BstrTraits>;

// A VARIANT that is cleared when it goes.
struct Variant {
  VARIANT value{};
  Variant() { value.vt = VT_EMPTY; }
  ~Variant() {
    if (const auto clear = SystemFunctions::VariantClear()) clear(&value);
  }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
};

// The COM apartment of the calling thread for as long as the scope lasts
// (when the thread already has one, it is used as it is).
class ComScope {
 public:
  ComScope() {
    const auto initialize = SystemFunctions::CoInitializeEx();
    const HRESULT result = initialize ? initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)
                                      : E_NOTIMPL;
    // RPC_E_CHANGED_MODE means the thread is already in another apartment mode: COM can still be
    // used, but this scope did not enter it and must not leave it. E_NOTIMPL, used when
    // CoInitializeEx is not available, makes the scope unusable.
    usable_ = SUCCEEDED(result) || result == RPC_E_CHANGED_MODE;
    owned_ = SUCCEEDED(result);
  }
  ~ComScope() {
    if (owned_)
      if (const auto uninitialize = SystemFunctions::CoUninitialize()) uninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  bool Usable() const { return usable_; }

 private:
  bool usable_ = false;
  bool owned_ = false;
};

template <class Interface>
bool Query(IUnknown* from, REFIID iid, ComObject<Interface>& to) {
  // Success needs both a successful HRESULT and a non-null pointer.
  return SUCCEEDED(from->QueryInterface(iid, reinterpret_cast<void**>(to.Put()))) && to;
}

// The desktop's folder view, as its shell window serves it: the shell
// windows' list, the desktop's entry in it, its browser, the active view and
// that view's automation object.
bool DesktopShellDispatch(ComObject<IShellDispatch2>& shell) {
  const auto create = SystemFunctions::CoCreateInstance();
  if (!create) return false;
  ComObject<IShellWindows> windows;
  // CLSCTX_LOCAL_SERVER asks for the list served by the shell's own process, not an in-process
  // copy.
  if (FAILED(create(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                    reinterpret_cast<void**>(windows.Put()))) ||
      !windows)
    return false;

  Variant desktop, root;
  desktop.value.vt = VT_I4;
  desktop.value.lVal = CSIDL_DESKTOP;
  long window = 0;
  ComObject<IDispatch> desktopDispatch;
  // Compared with S_OK rather than SUCCEEDED: FindWindowSW returns S_FALSE, a success code, when
  // no window matches.
  if (windows.Get()->FindWindowSW(&desktop.value, &root.value, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                                  desktopDispatch.Put()) != S_OK ||
      !desktopDispatch)
    return false;

  ComObject<IServiceProvider> services;
  if (!Query(desktopDispatch.Get(), IID_IServiceProvider, services)) return false;
  ComObject<IShellBrowser> browser;
  if (FAILED(services.Get()->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                          reinterpret_cast<void**>(browser.Put()))) ||
      !browser)
    return false;
  ComObject<IShellView> view;
  if (FAILED(browser.Get()->QueryActiveShellView(view.Put())) || !view) return false;
  ComObject<IDispatch> background;
  // SVGIO_BACKGROUND asks for the view itself rather than a selected item; that object is the
  // folder view's automation object.
  if (FAILED(view.Get()->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, reinterpret_cast<void**>(background.Put()))) ||
      !background)
    return false;
  ComObject<IShellFolderViewDual> folderView;
  if (!Query(background.Get(), IID_IShellFolderViewDual, folderView)) return false;
  ComObject<IDispatch> application;
  // The Application of the folder view is the shell object living in the shell's process, so its
  // ShellExecute runs there, with the user's rights.
  if (FAILED(folderView.Get()->get_Application(application.Put())) || !application) return false;
  return Query(application.Get(), IID_IShellDispatch2, shell);
}

}  // namespace

bool OpenInDesktopShell(const String& link) {
  // Declared first so it is destroyed last: every COM object and string below is released before
  // the apartment is left.
  const ComScope com;
  if (!com.Usable()) return false;
  const auto allocate = SystemFunctions::SysAllocString();
  if (!allocate) return false;
  ComObject<IShellDispatch2> shell;
  if (!DesktopShellDispatch(shell)) return false;
  const Bstr file(allocate(link.c_str()));
  if (!file) return false;
  // arguments and directory stay VT_EMPTY, meaning none. The "open" string is freed by the
  // Variant's VariantClear.
  Variant arguments, directory, operation, show;
  operation.value.vt = VT_BSTR;
  operation.value.bstrVal = allocate(L"open");
  if (operation.value.bstrVal == nullptr) return false;
  show.value.vt = VT_I4;
  show.value.lVal = SW_SHOWNORMAL;
  return SUCCEEDED(shell.Get()->ShellExecute(file.Get(), arguments.value, directory.value, operation.value, show.value));
}
