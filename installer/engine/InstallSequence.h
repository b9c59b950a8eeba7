// The work of the install and remove worker threads, apart from the threads themselves.
#pragma once

class LView;

// Removes an earlier installation, then installs the package from the running bundle.
// Runs on a worker thread, which it lets others run at its sleep and yields; returns
// early where a failure ends the installation, recorded in Options.
void installPackage();

// Enables the window's Next button (kPaneNext) and sends kMsgNext, as a click would.
// Raises LException when the window has no such button. Returns 0.
int pressNext(LView& window);

// Sleeps the running thread; others run meanwhile.
void sleepWorker(long milliseconds);
