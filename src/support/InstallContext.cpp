/*
 * Storage for the install context; empty and false until start-up writes them.
 */
#include "InstallContext.h"

String ToolDir;
String IdeRootDir;
bool Win64Flag = false;
