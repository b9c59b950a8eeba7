// The privileged relaunch of the installer, and the temporary uninstaller from which the
// privileged removal runs: a copy outside the program folder that the removal deletes.
// The bool results are true on failure.
#pragma once

#include <String.h>

// Relaunches the installer (install) or the temporary uninstaller (removal) as
// administrator. A removal asked for by a user who is not root starts this program again
// as root in stRemoveAuthorize instead, so that root makes and starts its own temporary
// copy. True when the right was not granted.
bool authorizeAndRestart(bool install);

// Copies the installed uninstaller into root's temporary-items folder, execute bits set;
// run by a user who is not root it leaves the copy to root and does nothing. True only
// when the Applications or the temporary folder cannot be found.
bool copyUninstToTmpDir();

// POSIX path of the temporary uninstaller's executable.
bool getUninstTmpPath(String* path);
