/* The control case: a program that loads each DLL named on its command line
   by name alone, with the default search order (its own folder first), as a
   program that imports them or binds them carelessly would. Beside planted
   marker DLLs it must load every one of them, or the test could not see one. */
#include <windows.h>

int main(int argc, char** argv) {
  int i;
  for (i = 1; i < argc; ++i) LoadLibraryA(argv[i]);
  return 0;
}
