// Removal of what an installation put into the system folders, and the folder listing
// that the install sequence uses for the driver family.
#pragma once

#include <String.h>

#include <MacTypes.h>

#include <vector>

// Appends the names of the items directly inside the folder (`name` inside `directory`,
// or `directory` itself when `name` is null), files and folders alike, in index order.
// Appends nothing when the place is no folder. Returns 0.
int getFilenamesInDir(std::vector<String>& list, SInt16 volume, long directory, const char* name);

// Runs the three removals below; returns false.
bool uninstall();

// Deletes the program folder from the Applications folder; true when there was none to
// delete or it could not be deleted.
bool removeAppsDir();
// Deletes the items that DriversToRemove lists from the kernel extensions folder.
bool removeDrivers();
// Deletes the files that ModemScriptsToRemove lists from the Modem Scripts folder.
bool removeModemScripts();
