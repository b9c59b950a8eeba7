// Authorization Services: obtaining the administrator right and starting a tool with it.
// See README.md for how the right is obtained on this system.
#pragma once

#include <MacTypes.h>

#include <cstddef>
#include <cstdio>

typedef struct AuthorizationOpaqueRef* AuthorizationRef;
typedef const char* AuthorizationString;
typedef UInt32 AuthorizationFlags;

enum : AuthorizationFlags {
    kAuthorizationFlagDefaults = 0,
    kAuthorizationFlagInteractionAllowed = 1 << 0,
    kAuthorizationFlagExtendRights = 1 << 1,
    kAuthorizationFlagPartialRights = 1 << 2,
    kAuthorizationFlagDestroyRights = 1 << 3,
    kAuthorizationFlagPreAuthorize = 1 << 4,
};

enum : OSStatus {
    errAuthorizationSuccess = 0,
    errAuthorizationInvalidSet = -60001,
    errAuthorizationInvalidRef = -60002,
    errAuthorizationInvalidTag = -60003,
    errAuthorizationInvalidPointer = -60004,
    errAuthorizationDenied = -60005,
    errAuthorizationCanceled = -60006,
    errAuthorizationInteractionNotAllowed = -60007,
    errAuthorizationInternal = -60008,
    errAuthorizationInvalidFlags = -60011,
    errAuthorizationToolExecuteFailure = -60031,
    errAuthorizationToolEnvironmentError = -60032,
};

// The one right this system knows: to act as the administrator.
#define kAuthorizationRightExecute "system.privilege.admin"

struct AuthorizationItem {
    AuthorizationString name;
    size_t valueLength;
    void* value;
    UInt32 flags;
};

struct AuthorizationItemSet {
    UInt32 count;
    AuthorizationItem* items;
};
typedef AuthorizationItemSet AuthorizationRights;
typedef AuthorizationItemSet AuthorizationEnvironment;

// With rights and kAuthorizationFlagExtendRights, asks for them at once as
// AuthorizationCopyRights does.
OSStatus AuthorizationCreate(const AuthorizationRights* rights,
                             const AuthorizationEnvironment* environment, AuthorizationFlags flags,
                             AuthorizationRef* authorization);

// Ends the authorisation; a privileged helper that it holds ends with it.
OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags flags);

// Obtains the rights: granted at once to an effective user ID of 0, otherwise only after
// the user has authenticated as an administrator (sudo or pkexec). errAuthorizationDenied
// or errAuthorizationCanceled when that fails; AUTHORIZATION_ANSWER=deny or =cancel
// forces those answers for every caller. authorizedRights, when not nil, receives a copy
// of the rights, freed with AuthorizationFreeItemSet.
OSStatus AuthorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                 const AuthorizationEnvironment* environment,
                                 AuthorizationFlags flags, AuthorizationRights** authorizedRights);

OSStatus AuthorizationFreeItemSet(AuthorizationItemSet* set);

// Starts the tool at the absolute path pathToTool as root with argument 0 = pathToTool,
// then the entries of the nil-terminated arguments, and returns without waiting for it.
// The tool gets a clean environment (README.md). Asks for the right first when the
// authorisation does not hold it yet. A communications pipe is not offered: pass nil.
OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                            AuthorizationFlags options, char* const* arguments,
                                            FILE** communicationsPipe);
