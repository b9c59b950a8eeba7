// Apple Event Manager: descriptors, and Apple events sent to another process through its
// Unix socket in $APPLE_EVENTS_DIR (see AEWire.h for the sockets and the frame). Only
// events without a reply are sent; README.md lists what else is left out.
#pragma once

#include <Events.h>
#include <MacTypes.h>
#include <Processes.h>
#include <QuickDraw.h>

typedef FourCharCode DescType;
typedef FourCharCode AEKeyword;
typedef FourCharCode AEEventClass;
typedef FourCharCode AEEventID;
typedef SInt16 AEReturnID;
typedef SInt32 AETransactionID;
typedef SInt32 AESendMode;
typedef SInt16 AESendPriority;

// A descriptor's data; opaque, read it with AEGetDescData.
struct AEDescStorage;
typedef AEDescStorage* AEDataStorage;

struct AEDesc {
    DescType descriptorType;
    AEDataStorage dataHandle;
};
typedef AEDesc* AEDescPtr;
typedef AEDesc AEAddressDesc;
typedef AEDesc AppleEvent;
typedef AppleEvent* AppleEventPtr;

typedef Boolean (*AEIdleProcPtr)(EventRecord* theEvent, SInt32* sleepTime, RgnHandle* mouseRgn);
typedef Boolean (*AEFilterProcPtr)(EventRecord* theEvent, SInt32 returnID,
                                   AETransactionID transactionID, const AEAddressDesc* sender);
typedef AEIdleProcPtr AEIdleUPP;
typedef AEFilterProcPtr AEFilterUPP;

enum : DescType {
    typeNull = FOUR_CHAR_CODE("null"),
    typeAppleEvent = FOUR_CHAR_CODE("aevt"),
    typeProcessSerialNumber = FOUR_CHAR_CODE("psn "),
    typeApplSignature = FOUR_CHAR_CODE("sign"),
};

enum : AEEventClass {
    kCoreEventClass = FOUR_CHAR_CODE("aevt"),
    kAEFinderEvents = FOUR_CHAR_CODE("FNDR"),
};

enum : AEEventID { kAERestart = FOUR_CHAR_CODE("rest") };

enum : AEReturnID { kAutoGenerateReturnID = -1 };
enum : AETransactionID { kAnyTransactionID = 0 };

enum : AESendMode {
    kAENoReply = 0x00000001,
    kAEQueueReply = 0x00000002,
    kAEWaitReply = 0x00000003,
    kAENeverInteract = 0x00000010,
    kAECanInteract = 0x00000020,
    kAEAlwaysInteract = 0x00000030,
    kAECanSwitchLayer = 0x00000040,
};

enum : AESendPriority { kAENormalPriority = 0, kAEHighPriority = 1 };

enum : SInt32 { kAEDefaultTimeout = -1, kNoTimeOut = -2 };

enum : OSErr {
    connectionInvalid = -609,
    errAECorruptData = -1702,
    errAENewerVersion = -1706,
    errAENotAppleEvent = -1707,
    errAEUnknownSendMode = -1710,
    errAETimeout = -1712,
    errAEUnknownAddressType = -1716,
    errAEPrivilegeError = -10004,
};

// A copy of the bytes; memFullErr leaves result a null descriptor.
OSErr AECreateDesc(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* result);
// Frees the data and leaves a null descriptor; a null descriptor is left as it is.
OSErr AEDisposeDesc(AEDesc* theAEDesc);
Size AEGetDescDataSize(const AEDesc* theAEDesc);
OSErr AEGetDescData(const AEDesc* theAEDesc, void* dataPtr, Size maximumSize);

// The target is copied into the event; kAutoGenerateReturnID becomes a positive number of
// this process's own.
OSErr AECreateAppleEvent(AEEventClass theAEEventClass, AEEventID theAEEventID,
                         const AEAddressDesc* target, AEReturnID returnID,
                         AETransactionID transactionID, AppleEvent* result);
// Adds or replaces a parameter.
OSErr AEPutParamPtr(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode,
                    const void* dataPtr, Size dataSize);

// Targets: 'psn ' (8 bytes, a process serial number) or 'sign' (4 bytes, an application
// signature). Only kAENoReply is implemented: the event is written to the receiver's
// socket and the call returns, leaving reply a null descriptor. procNotFound when no
// receiver runs, errAEPrivilegeError when the socket belongs to another user than the
// target's (or, for a signature, than ours) and not to root, errAETimeout when the
// receiver does not take the event within a few seconds. The idle and filter functions
// are never called.
OSErr AESend(const AppleEvent* theAppleEvent, AppleEvent* reply, AESendMode sendMode,
             AESendPriority sendPriority, SInt32 timeOutInTicks, AEIdleUPP idleProc,
             AEFilterUPP filterProc);
