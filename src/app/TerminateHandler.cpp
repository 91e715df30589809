// The shipped programs' default terminate handler. libstdc++'s own one (the
// "verbose terminate handler") demangles the type name of the uncaught
// exception and so brings the whole demangler (about 46 KB) into every
// statically linked program. This definition takes its place: it says the
// same with the type's mangled name and ends the process the same way
// (abort).
//
// The run-time library names the handler as its default, also for
// std::set_terminate(nullptr), and takes it from its archive only when no
// object of the program defines it. So this object must be given to the linker
// directly: lumivar_shipped_exe (cmake/ShippedExe.cmake) adds it to each
// shipped program's own sources.
#include <exception>

#if defined(__GLIBCXX__)

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
  // A second call (what() threw, or terminate came from here) ends at once.
  static bool terminating = false;
  if (terminating) {
    std::fputs("terminate called recursively\n", stderr);
    std::abort();
  }
  terminating = true;

  if (const std::type_info* type = abi::__cxa_current_exception_type()) {
    std::fputs("terminate called after throwing an instance of '", stderr);
    std::fputs(type->name(), stderr);
    std::fputs("'\n", stderr);
    try {
      throw;
    } catch (const std::exception& e) {
      std::fputs("  what():  ", stderr);
      std::fputs(e.what(), stderr);
      std::fputs("\n", stderr);
    } catch (...) {
    }
  } else {
    std::fputs("terminate called without an active exception\n", stderr);
  }
  std::abort();
}

}  // namespace __gnu_cxx

#endif
