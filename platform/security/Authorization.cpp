/*
 * Obtains the administrator right for an authorization and starts tools with it. Requests pass
 * through forcedAnswer and then obtainAdminRight, which notes a grant in the reference, so that
 * later calls need not ask again. For a caller other than root the reference also owns the helper
 * session that the elevation command starts. AuthorizationExecuteWithPrivileges builds the tool's
 * path, arguments and environment and passes them to that helper when it is running, else to
 * launchDetached.
 */
#include "Authorization.h"

#include "PrivilegedLaunch.h"
#include "SystemTools.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

extern char** environ;

struct AuthorizationOpaqueRef {
    bool granted = false;
    // Holds the right for a caller that is not root.
    security::HelperSession helper;
};

namespace {

// AUTHORIZATION_ANSWER=deny or =cancel answers every request so; any other value is
// ignored, so nothing set there can grant a right.
OSStatus forcedAnswer() {
    const char* answer = getenv("AUTHORIZATION_ANSWER");
    // Success here only means that no refusal is forced; the right must still be obtained.
    if (!answer)
        return errAuthorizationSuccess;
    if (std::strcmp(answer, "deny") == 0)
        return errAuthorizationDenied;
    if (std::strcmp(answer, "cancel") == 0)
        return errAuthorizationCanceled;
    return errAuthorizationSuccess;
}

// An empty set may have null items, but the set itself must not be null.
bool validSet(const AuthorizationItemSet* set) {
    return set && (set->count == 0 || set->items);
}

OSStatus copyItemSet(const AuthorizationItemSet* from, AuthorizationItemSet** to) {
    auto* set = new (std::nothrow) AuthorizationItemSet{0, nullptr};
    if (!set)
        return errAuthorizationInternal;
    if (from->count > 0) {
        set->items = new (std::nothrow) AuthorizationItem[from->count]();
        if (!set->items) {
            delete set;
            return errAuthorizationInternal;
        }
    }
    for (UInt32 i = 0; i < from->count; ++i) {
        const AuthorizationItem& src = from->items[i];
        AuthorizationItem& dst = set->items[i];
        dst.name = strdup(src.name);
        dst.flags = src.flags;
        // Values are not handed back: only the rights' names matter here.
        dst.valueLength = 0;
        dst.value = nullptr;
        // Raised entry by entry so that a failed strdup can be cleaned up with
        // AuthorizationFreeItemSet. If the third name fails, count is 3 and the call frees two
        // names and a null pointer, which free ignores.
        set->count = i + 1;
        if (!dst.name) {
            AuthorizationFreeItemSet(set);
            return errAuthorizationInternal;
        }
    }
    *to = set;
    return errAuthorizationSuccess;
}

// The order of the tests matters. A right already held needs no flags, a new one needs
// kAuthorizationFlagExtendRights even for root, and only a caller who is not root also needs
// kAuthorizationFlagInteractionAllowed, as the user may have to authenticate.
OSStatus obtainAdminRight(AuthorizationRef auth, AuthorizationFlags flags) {
    if (auth->granted)
        return errAuthorizationSuccess;
    if (!(flags & kAuthorizationFlagExtendRights))
        return errAuthorizationDenied;
    if (geteuid() == 0) {
        auth->granted = true;
        return errAuthorizationSuccess;
    }
    if (!(flags & kAuthorizationFlagInteractionAllowed))
        return errAuthorizationInteractionNotAllowed;
    std::vector<std::string> elevation = security::elevationCommand();
    // No command means no way to ask the user, which counts as a refusal.
    if (elevation.empty())
        return errAuthorizationDenied;
    OSStatus status = auth->helper.start(elevation);
    auth->granted = status == errAuthorizationSuccess;
    return status;
}

} // namespace

OSStatus AuthorizationCreate(const AuthorizationRights* rights,
                             const AuthorizationEnvironment* environment, AuthorizationFlags flags,
                             AuthorizationRef* authorization) {
    if (!authorization)
        return errAuthorizationInvalidPointer;
    *authorization = nullptr;
    // Null rights are accepted here, unlike in AuthorizationCopyRights, and give a reference that
    // holds nothing yet.
    if (rights && !validSet(rights))
        return errAuthorizationInvalidSet;
    auto* auth = new (std::nothrow) AuthorizationOpaqueRef;
    if (!auth)
        return errAuthorizationInternal;
    if (rights && rights->count > 0 && (flags & kAuthorizationFlagExtendRights)) {
        OSStatus status = AuthorizationCopyRights(auth, rights, environment, flags, nullptr);
        // With kAuthorizationFlagPartialRights a refusal is not an error: the caller gets success
        // and a reference without the right.
        if (status != errAuthorizationSuccess && !(flags & kAuthorizationFlagPartialRights)) {
            delete auth;
            return status;
        }
    }
    *authorization = auth;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags) {
    if (!authorization)
        return errAuthorizationInvalidRef;
    delete authorization;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                 const AuthorizationEnvironment* environment,
                                 AuthorizationFlags flags, AuthorizationRights** authorizedRights) {
    (void)environment;
    if (!authorization)
        return errAuthorizationInvalidRef;
    if (!validSet(rights))
        return errAuthorizationInvalidSet;
    if (authorizedRights)
        *authorizedRights = nullptr;
    // All names are checked before anything is asked for, so a set with an unknown right is denied
    // without troubling the user.
    for (UInt32 i = 0; i < rights->count; ++i) {
        const char* name = rights->items[i].name;
        if (!name)
            return errAuthorizationInvalidSet;
        if (std::strcmp(name, kAuthorizationRightExecute) != 0) {
            fprintf(stderr, "AuthorizationCopyRights: unknown right \"%s\"\n", name);
            return errAuthorizationDenied;
        }
    }
    OSStatus status = forcedAnswer();
    if (status != errAuthorizationSuccess)
        return status;
    // An empty set succeeds without asking and leaves the reference as it was.
    if (rights->count > 0) {
        status = obtainAdminRight(authorization, flags);
        if (status != errAuthorizationSuccess)
            return status;
    }
    // If this copy fails, the call reports an error but the reference keeps the right it has
    // obtained.
    if (authorizedRights)
        return copyItemSet(rights, authorizedRights);
    return errAuthorizationSuccess;
}

OSStatus AuthorizationFreeItemSet(AuthorizationItemSet* set) {
    if (!set)
        return errAuthorizationInvalidSet;
    // Frees names made by strdup and leaves values alone, as copyItemSet sets them to null. A set
    // that the caller built from literals must not be passed here.
    for (UInt32 i = 0; i < set->count; ++i)
        free(const_cast<char*>(set->items[i].name));
    delete[] set->items;
    delete set;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                            AuthorizationFlags, char* const* arguments,
                                            FILE** communicationsPipe) {
    if (!authorization)
        return errAuthorizationInvalidRef;
    if (!pathToTool || !arguments)
        return errAuthorizationInvalidPointer;
    // Refused before the right is asked for, so the user does not authenticate for a call that
    // cannot succeed.
    if (communicationsPipe) {
        fprintf(stderr, "AuthorizationExecuteWithPrivileges: no communications pipe\n");
        *communicationsPipe = nullptr;
        return errAuthorizationToolExecuteFailure;
    }

    // The answer is asked again so that a forced refusal holds for a right held already.
    OSStatus status = forcedAnswer();
    // The flags are fixed and the caller's options are ignored, so a right not held yet may bring
    // up the authentication.
    if (status == errAuthorizationSuccess)
        status = obtainAdminRight(authorization, kAuthorizationFlagInteractionAllowed |
                                                     kAuthorizationFlagExtendRights);
    if (status != errAuthorizationSuccess)
        return status;

    std::vector<std::string> args;
    for (char* const* arg = arguments; *arg; ++arg)
        args.push_back(*arg);
    // May give another program and other arguments than the caller named, so the launch uses
    // run.path and run.args.
    security::ToolRun run =
        security::mapSystemTool(pathToTool, args, security::currentSystemFacts());
    security::LaunchRequest request;
    request.path = run.path;
    // The helper may start in another working folder.
    if (request.path[0] != '/') {
        // Resolved against this process's working folder. With a null buffer realpath allocates
        // the result, hence the free; a path that does not exist fails here.
        char* absolute = realpath(request.path.c_str(), nullptr);
        if (!absolute)
            return errAuthorizationToolExecuteFailure;
        request.path = absolute;
        free(absolute);
    }
    // Argument 0 stays the path the caller gave, even where run.path differs from it.
    request.argv.push_back(pathToTool);
    request.argv.insert(request.argv.end(), run.args.begin(), run.args.end());
    request.envp = security::cleanEnvironment(environ);
    // Root passes on whom it runs for; the helper puts in the user who authenticated.
    security::setInvokingUser(request.envp, security::invokingUser());

    // Root has no helper, since obtainAdminRight grants the right before it would start one, and
    // so launches the tool directly.
    int err = authorization->helper.running() ? authorization->helper.launch(request)
                                              : security::launchDetached(request);
    if (err != 0) {
        // Hands the reason for the failed launch to the caller, as the status alone does not tell
        // it.
        errno = err;
        return errAuthorizationToolExecuteFailure;
    }
    return errAuthorizationSuccess;
}
