// Finding the modem's driver service and opening and closing its user client.
#pragma once

#include <IOKitLib.h>
#include <MacTypes.h>

// The driver services accepted, in the order they are tried.
extern const char* IOKIT_CLASS_NAME_LAN1;
extern const char* IOKIT_CLASS_NAME_LAN2;
extern const char* IOKIT_CLASS_NAME_WAN1;
extern const char* IOKIT_CLASS_NAME_WAN2;

// Methods of the driver's user client.
enum : UInt32 { kMyUserClientOpen = 0, kMyUserClientClose = 1, kMyUserClientRequest = 2 };

// Codes of the open's own beside those of the system calls.
enum : kern_return_t { kNoMatchingDictionary = 5, kNoMatchingService = 2 };

// Opens the first service that opens, trying the four class names in order; otherwise
// the result of the last attempt.
kern_return_t KwOpenUserClient(io_connect_t& connect);
// Opens the first service of this class.
kern_return_t KwOpenUserClient(io_connect_t& connect, const char* className);
// Always 1: failures are printed and otherwise ignored.
kern_return_t KwCloseUserClient(io_connect_t connect);

kern_return_t MyUserClientOpenExample(io_connect_t connect);
kern_return_t MyUserClientCloseExample(io_connect_t connect);
