// Asking the system to restart the computer once the installer has finished.
#pragma once

// True on Mac OS X (system version 10.0.0 or later); false on earlier systems and when the
// system version cannot be read.
bool isOsx();

// Sends the restart event to every "loginwindow" process of root or of the user the
// installer runs for on Mac OS X, or to the Finder on earlier systems. Every failure is
// silent: there is nothing useful left to tell the user.
void reboot();
