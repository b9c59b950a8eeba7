// How a privileged program is started: the clean environment it gets, the detached start
// that leaves no child behind, and the helper that does the start as root for a caller
// that is not root. Used by Authorization.cpp; declared here for the tests. Also the user
// on whose behalf a privileged program runs, for the few things that must be that user's.
#pragma once

#include <MacTypes.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace security {

// What the started program keeps of its starter's environment: what it needs to show its
// window, the user's HOME and XDG folders and the stand-ins' settings; PATH is fixed.
std::vector<std::string> cleanEnvironment(const char* const* environ);

struct LaunchRequest {
    std::string path;              // absolute
    std::vector<std::string> argv; // argument 0 first
    std::vector<std::string> envp; // NAME=value
};

// Starts the program in a session of its own, stdin on /dev/null, and returns as soon as
// it runs: 0, or the errno of the failed start. Leaves no zombie behind.
int launchDetached(const LaunchRequest& request);

// One request on the wire to the helper: u32 argument count, u32 environment count, then
// the path, the arguments and the environment entries, each as u32 length and bytes.
std::vector<std::uint8_t> encodeLaunchRequest(const LaunchRequest& request);
// False for anything malformed: short or surplus bytes, counts past the data, a NUL
// inside a text, a relative path or an empty argument vector.
bool decodeLaunchRequest(const std::uint8_t* data, std::size_t size, LaunchRequest* request);

// The variable in which a privileged start names the user it was made for: the one who
// authenticated (the sudo or pkexec caller), or whoever the starting root program runs
// for. Only the starts set it; a value in the caller's environment is never passed on.
inline constexpr const char kInvokingUserVariable[] = "AUTHORIZATION_INVOKING_UID";

// The user on whose behalf this program runs. A program that is not root runs for its own
// real user. Root runs for the user its privileged start names, else for the sudo or
// pkexec caller that started it (SUDO_UID, PKEXEC_UID), else for root.
uid_t invokingUser();

// Replaces whatever `envp` says of the invoking user by `uid`.
void setInvokingUser(std::vector<std::string>& envp, uid_t uid);

// While it lives, root's file-system access is that of the invoking user: what it makes
// belongs to that user, and it cannot write where that user could not. Nothing changes
// for a program that is not root or that runs for root.
class ActAsInvokingUser {
public:
    ActAsInvokingUser();
    ActAsInvokingUser(const ActAsInvokingUser&) = delete;
    ActAsInvokingUser& operator=(const ActAsInvokingUser&) = delete;
    ~ActAsInvokingUser();
    // False when the change was needed and could not be made: then write nothing.
    bool ok() const { return changed || !needed; }

private:
    bool needed = false;
    bool changed = false;
    gid_t savedGid = 0;
    std::vector<gid_t> savedGroups;
    int savedDumpable = 0;
    void restore();
};

// The argument that makes a program linked with this library serve as the helper.
inline constexpr const char kHelperArgument[] = "--privileged-launch-helper";

// The system's way of running a program as administrator (pkexec or sudo, from the
// system's own folders), or empty when there is none.
std::vector<std::string> elevationCommand();

// A privileged helper, started through an elevation command, that starts programs as
// root on request until the session ends.
class HelperSession {
public:
    HelperSession() = default;
    HelperSession(const HelperSession&) = delete;
    HelperSession& operator=(const HelperSession&) = delete;
    ~HelperSession() { stop(); }

    // Runs `elevation` + this program + kHelperArgument and waits until the helper runs as
    // root: errAuthorizationSuccess, or errAuthorizationCanceled / errAuthorizationDenied
    // when the elevation ended without starting it (126 counts as a dismissed dialog).
    OSStatus start(const std::vector<std::string>& elevation);
    bool running() const { return sock >= 0; }
    // As launchDetached, done by the helper; EPIPE when the helper is gone.
    int launch(const LaunchRequest& request);
    void stop();

private:
    int sock = -1;
    int pid = -1;
};

// The helper's loop: after one ready byte 'R' on `out`, one reply (i32 errno, 0 for a
// start) per request read from `in`, until the peer closes. Refuses to serve unless root.
// Returns the process's exit status.
int serveHelperRequests(int in, int out);

} // namespace security
