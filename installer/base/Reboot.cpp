#include "Reboot.h"

#include "String.h"

#include <AppleEvents.h>
#include <Gestalt.h>
#include <PrivilegedLaunch.h>
#include <ProcessIds.h>
#include <Processes.h>

#include <cstring>

namespace {

const AESendMode kRestartSendMode = kAENoReply + kAEAlwaysInteract + kAECanSwitchLayer;

// Sends the restart event of the given class to target; false when the event cannot be
// made.
bool sendRestart(AEEventClass eventClass, const AEAddressDesc& target) {
    AppleEvent event;
    if (AECreateAppleEvent(eventClass, kAERestart, &target, kAutoGenerateReturnID,
                           kAnyTransactionID, &event) != noErr)
        return false;
    AppleEvent reply;
    (void)AESend(&event, &reply, kRestartSendMode, kAENormalPriority, kAEDefaultTimeout, nullptr,
                 nullptr);
    AEDisposeDesc(&event);
    AEDisposeDesc(&reply);
    return true;
}

// Any user's program can take the name "loginwindow": only one of root's or of the user
// the installer runs for may receive the restart request.
bool trustedReceiver(const ProcessSerialNumber& psn) {
    pid_t pid;
    uid_t owner;
    return processes::pidOf(&psn, pid) && processes::userOf(pid, owner) &&
           (owner == 0 || owner == security::invokingUser());
}

void restartOsx() {
    ProcessSerialNumber psn = {0, kNoProcess};
    bool more;
    do {
        more = GetNextProcess(&psn) == noErr;
        // Fresh for every process, so that a failed read cannot leave the last name.
        unsigned char name[33];
        std::memset(name, 0, sizeof name);
        FSSpec spec;
        ProcessInfoRec info;
        std::memset(&info, 0, sizeof info);
        info.processInfoLength = sizeof info;
        info.processName = name;
        info.processAppSpec = &spec;
        (void)GetProcessInformation(&psn, &info);
        name[name[0] + 1] = 0;
        if (String(reinterpret_cast<char*>(name + 1)) == "loginwindow" && trustedReceiver(psn)) {
            AEAddressDesc target;
            (void)AECreateDesc(typeProcessSerialNumber, &psn, sizeof psn, &target);
            bool made = sendRestart(kCoreEventClass, target);
            AEDisposeDesc(&target);
            if (!made)
                return;
        }
    } while (more);
}

void restartClassic() {
    const OSType finder = FOUR_CHAR_CODE("MACS");
    AEAddressDesc target;
    if (AECreateDesc(typeApplSignature, &finder, sizeof finder, &target) != noErr)
        return;
    (void)sendRestart(kAEFinderEvents, target);
    AEDisposeDesc(&target);
}

} // namespace

bool isOsx() {
    SInt32 version;
    if (Gestalt(gestaltSystemVersion, &version) != noErr)
        return false;
    return UInt32(version) >= 0x1000;
}

void reboot() {
    if (isOsx())
        restartOsx();
    else
        restartClassic();
}
