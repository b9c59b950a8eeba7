// Process serial numbers as host process IDs, for the toolbox's own calls that address a
// process (the Process Manager, AESend), and a process's executable. Internal to the
// stand-ins, and for the few host facts a program needs that no Mac call gives.
#pragma once

#include <Processes.h>

#include <string>
#include <sys/types.h>

namespace processes {

// The process a serial number names: {0, kCurrentProcess} is the caller; the walk names
// pid 2 {1, 2}, since {0, 2} is taken by kCurrentProcess.
bool pidOf(const ProcessSerialNumber* psn, pid_t& pid);
ProcessSerialNumber serialNumberOf(pid_t pid);
bool running(pid_t pid);
// The effective user of a running process: the one it acts as and owns its files as.
bool userOf(pid_t pid, uid_t& uid);
// The real user of a running process: the one who started it, also when it acts as another.
bool realUserOf(pid_t pid, uid_t& uid);
// The absolute path of a process's executable; empty when it cannot be read.
std::string executableOf(pid_t pid);

} // namespace processes
