// The wizard state a run starts in, from the command line or the uninstaller marker.
#pragma once

#include <COptions.h>

// With "INSTALL" or "REMOVE" as the last argument, argument 1 read as a decimal number,
// low 8 bits, unchecked; otherwise stRemoveConfirm when `isUninstaller` says so, else
// stInstallWelcome. `isUninstaller` is asked only when the command line gives no state.
InstallState getStartState(int argc, const char* const argv[], bool (*isUninstaller)());
