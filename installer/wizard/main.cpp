#include "CInstApp.h"
#include "StartState.h"

#include <Authorize.h>
#include <COptions.h>
#include <Reboot.h>
#include <Relaunch.h>
#include <XMox.h>
#include <messageBox.h>

#include <LGrowZone.h>
#include <ProcessIds.h>
#include <Processes.h>
#include <UEnvironment.h>
#include <UQDGlobals.h>

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

int main(int argc, char* argv[]) {
    InitializeHeap(3);
    UQDGlobals::InitializeToolbox();
    LGrowZone growZone(20000);

    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    SetFrontProcess(&self);

    // Started through PATH, argument 0 is a bare name, which a relaunch would look for in
    // the working folder: the relaunch starts the running executable itself instead.
    static std::string running;
    Options.programPath = argv[0];
    if (argv[0] && !std::strchr(argv[0], '/') &&
        !(running = processes::executableOf(getpid())).empty())
        Options.programPath = running.c_str();

    std::unique_ptr<CInstApp> app;
    try {
        Options.state = getStartState(argc, argv, isUninstaller);

        app = std::make_unique<CInstApp>();
        app->Run();

        // What the wizard left behind when it ended itself.
        if (Options.state == stInstallAuthorize) {
            // A refused right ends the program silently.
            authorizeAndRestart(true);
        } else if (Options.state == stRemoveAuthorize) {
            // Root copies and starts the temporary uninstaller; a user's run only asks for
            // the right and starts this program as root in this same state to do that.
            if (copyUninstToTmpDir()) {
                messageBox("Could not copy uninstaller to tmp folder");
                return 0;
            }
            if (authorizeAndRestart(false)) {
                messageBox("Authorization failed");
                return 0;
            }
        }

        if (Options.doReboot)
            reboot();
    } catch (const XMox& e) {
        app.reset();
        messageBox("%s", e.getMessage());
    }
    return 0;
}
