// The shipped programs' definitions of libstdc++'s throw helpers: the
// functions that containers, strings and std::function call to throw
// std::length_error, std::out_of_range and the like. libstdc++ keeps all of
// them in one archive member, and that member brings in the constructors of
// its exception classes, which keep their message in the old copy-on-write
// std::string; that string's whole instantiation (and, through it, the new
// std::string's and std::random_device's) then comes into every statically
// linked program: about 80 KB of code and unwind tables that the programs
// never use otherwise.
//
// These definitions take the member's place. bad_alloc, bad_array_new_length,
// bad_cast, bad_typeid and bad_exception keep their own types; every other
// helper throws one exception type of ours, derived from std::exception, with
// the library's text (for out_of_range_fmt formatted by the library's own
// small formatter). Our code catches only std::exception or everything, never
// the library's specific types, so it sees the same errors as before
// (tests/shipped checks the texts).
//
// Like the terminate handler, this object must be given to the linker
// directly, before the run-time library: lumivar_shipped_exe
// (cmake/ShippedExe.cmake) adds it to each shipped program's own sources. If
// any of the member's functions were missing here, the link would fail with
// duplicate definitions rather than quietly mix the two.
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <exception>
#include <new>
#include <typeinfo>

#if defined(__GLIBCXX__)

namespace __gnu_cxx {
// libstdc++'s own small formatter (%s, %zu, %%), which its throw helper for
// out_of_range uses in the same way; defined in a member of its own.
int __snprintf_lite(char* buffer, std::size_t size, const char* format, std::va_list arguments);
}  // namespace __gnu_cxx

namespace {

// A library error with the library's text, kept in the exception itself.
class LibraryError : public std::exception {
 public:
  explicit LibraryError(const char* text) noexcept {
    std::strncpy(text_, text != nullptr ? text : "library error", sizeof text_ - 1);
  }
  LibraryError(const char* format, std::va_list arguments) noexcept {
    __gnu_cxx::__snprintf_lite(text_, sizeof text_, format, arguments);
  }
  const char* what() const noexcept override { return text_; }

 private:
  char text_[256] = {};
};

[[noreturn]] void Throw(const char* text) { throw LibraryError(text); }

}  // namespace

namespace std {

void __throw_bad_exception() { throw std::bad_exception(); }
void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void __throw_bad_cast() { throw std::bad_cast(); }
void __throw_bad_typeid() { throw std::bad_typeid(); }
void __throw_logic_error(const char* text) { Throw(text); }
void __throw_domain_error(const char* text) { Throw(text); }
void __throw_invalid_argument(const char* text) { Throw(text); }
void __throw_length_error(const char* text) { Throw(text); }
void __throw_out_of_range(const char* text) { Throw(text); }
void __throw_out_of_range_fmt(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const LibraryError error(format, arguments);
  va_end(arguments);
  throw error;
}
void __throw_runtime_error(const char* text) { Throw(text); }
void __throw_range_error(const char* text) { Throw(text); }
void __throw_overflow_error(const char* text) { Throw(text); }
void __throw_underflow_error(const char* text) { Throw(text); }

}  // namespace std

#endif
