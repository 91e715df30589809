// Lets an exception escape main, so that the terminate handler of a shipped
// program reports it (see tests/shipped/CMakeLists.txt for what is expected).
#include <stdexcept>

int main() { throw std::runtime_error("escaped on purpose"); }
