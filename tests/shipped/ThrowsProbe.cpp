// Makes the standard library throw, in a program linked as the shipped ones
// are, and prints what a handler for std::exception sees. The library's throw
// helpers there are the program's own (src/app/StandardThrows.cpp); the
// output must still name the failed call with the library's text.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

int failures = 0;

template <class Action>
void Expect(const char* name, Action action) {
  try {
    action();
    std::printf("%s: nothing thrown\n", name);
    ++failures;
  } catch (const std::exception& e) {
    std::printf("%s: %s\n", name, e.what());
  }
}

}  // namespace

int main() {
  std::vector<int> numbers(3);
  std::wstring text = L"abc";
  Expect("vector::at", [&] { (void)numbers.at(7); });
  Expect("wstring::substr", [&] { (void)text.substr(9); });
  Expect("wstring::reserve", [&] { text.reserve(text.max_size() + 1); });
  Expect("vector::reserve", [&] { numbers.reserve(numbers.max_size() + 1); });
  return failures;
}
