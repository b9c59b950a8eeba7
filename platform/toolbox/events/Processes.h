// Process Manager: the running processes of the host, in ascending process ID. A process
// serial number holds the process ID in its low half; pid 2 is {1, 2}, since {0, 2} is
// kCurrentProcess.
#pragma once

#include <Files.h>
#include <MacTypes.h>

struct ProcessSerialNumber {
    UInt32 highLongOfPSN;
    UInt32 lowLongOfPSN;
};
typedef ProcessSerialNumber* ProcessSerialNumberPtr;

enum : UInt32 { kNoProcess = 0, kSystemProcess = 1, kCurrentProcess = 2 };

enum : OSErr { procNotFound = -600 };

struct ProcessInfoRec {
    UInt32 processInfoLength;
    StringPtr processName; // nil, or a buffer of at least 32 bytes: the command name
    ProcessSerialNumber processNumber;
    UInt32 processType;
    OSType processSignature;
    UInt32 processMode;
    Ptr processLocation;
    UInt32 processSize;
    UInt32 processFreeMem;
    ProcessSerialNumber processLauncher;
    UInt32 processLaunchDate;
    UInt32 processActiveTime;
    FSSpecPtr processAppSpec; // nil, or filled with the executable's FSSpec
};
typedef ProcessInfoRec* ProcessInfoRecPtr;

OSErr GetCurrentProcess(ProcessSerialNumber* PSN);
// {0, kNoProcess} starts the walk; procNotFound after the last process.
OSErr GetNextProcess(ProcessSerialNumber* PSN);
// The name is the kernel's command name. The FSSpec is filled when the process's
// executable can be read (the caller's own processes, or any as root); otherwise it is
// left zeroed and the call still succeeds.
OSErr GetProcessInformation(const ProcessSerialNumber* PSN, ProcessInfoRec* info);
// There is no window layering between processes here: succeeds for a running process.
OSErr SetFrontProcess(const ProcessSerialNumber* PSN);
