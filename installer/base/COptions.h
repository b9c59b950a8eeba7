// The installer's run state, shared by the wizard, its worker threads and main.
#pragma once

#include "String.h"

#include <MacTypes.h>

#include <vector>

enum InstallState : UInt8 {
    stInstallWelcome = 0,
    stInstallAuthorize = 1,
    stInstallLicense = 2,
    stInstalling = 3,
    stInstallReboot = 4,
    stInstallError = 5,
    stRemoveConfirm = 6,
    stRemoveAuthorize = 7,
    stRemoving = 8,
    stRemoveReboot = 9,
    stRemoveError = 10,
    stQuit = 11
};

class COptions {
public:
    InstallState state = stInstallWelcome;
    const char* programPath = nullptr;
    bool doReboot = false;
    // Set by the first failure and never cleared during a run.
    bool failed = false;
    // The text of the latest failure.
    String errorText;
    std::vector<String> driverFiles;
};

extern COptions Options;
