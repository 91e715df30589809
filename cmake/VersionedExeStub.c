/* A stand-in Windows program: exits at once, or after sleeping the number of
   seconds given as its first argument. */
#include <stdlib.h>
#include <windows.h>

int main(int argc, char** argv) {
  if (argc > 1) {
    long seconds = strtol(argv[1], NULL, 10);
    if (seconds > 0) Sleep((DWORD)(seconds * 1000));
  }
  return 0;
}
