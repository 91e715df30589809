/*
 * Turns an input/output error code into the text a log reports for it.
 */
#include "LogFile.h"

String InOutErrorMessage(int code) {
  switch (code) {
    case 100: return L"Read beyond end of file";
    case 101: return L"Disk full";
    default: return L"I/O error " + DecimalText(code);
  }
}
