/*
 * Implements the process calls on top of the host's /proc, keeping no table of its own, so each
 * answer is a snapshot that may be stale once returned. Serial numbers are translated to process
 * IDs and back by pidOf and serialNumberOf, and the public calls go through that pair. Names,
 * users and executables are then read from the files under /proc/<pid>. Only the executable's
 * FSSpec needs the catalog, and with it the catalog lock.
 */
#include <Processes.h>

#include "Catalog.h"
#include "FileMeta.h"
#include "ProcessIds.h"

#include <MacRoman.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The command name in MacRoman; what it cannot spell becomes '?'.
std::string commandName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    if (auto mac = macroman::fromUtf8(name))
        return *mac;
    for (char& c : name)
        if (uint8_t(c) >= 0x80)
            c = '?';
    return name;
}

// The real and the effective user from the process's status.
bool usersOf(pid_t pid, uid_t* real, uid_t* effective) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        unsigned long r, e;
        // The line lists the real user first and the effective one second; the blank in the format
        // also matches the tabs between them.
        if (std::sscanf(line.c_str(), "Uid: %lu %lu", &r, &e) == 2) {
            if (real)
                *real = uid_t(r);
            if (effective)
                *effective = uid_t(e);
            return true;
        }
    }
    return false;
}

} // namespace

namespace processes {

// Accepts two forms: {1, 2} for pid 2 itself, and {0, n} for the rest, where n = 2 means the
// caller. Whether the process exists is not checked here; callers ask running() for that.
bool pidOf(const ProcessSerialNumber* psn, pid_t& pid) {
    if (!psn)
        return false;
    if (psn->highLongOfPSN == 1 && psn->lowLongOfPSN == kCurrentProcess)
        pid = pid_t(kCurrentProcess);
    else if (psn->highLongOfPSN != 0 || psn->lowLongOfPSN > UInt32(INT32_MAX))
        return false;
    else
        pid = psn->lowLongOfPSN == kCurrentProcess ? getpid() : pid_t(psn->lowLongOfPSN);
    // {0, kNoProcess} ends up here as 0 and is refused.
    return pid > 0;
}

ProcessSerialNumber serialNumberOf(pid_t pid) {
    // The inverse of pidOf: pid 2 needs the high half set, or it would read back as the caller.
    return {pid == pid_t(kCurrentProcess) ? 1u : 0u, UInt32(pid)};
}

bool running(pid_t pid) {
    struct stat st;
    // A process that has exited but has not been reaped still has its directory and counts as
    // running.
    return stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0;
}

bool userOf(pid_t pid, uid_t& uid) {
    return usersOf(pid, nullptr, &uid);
}

bool realUserOf(pid_t pid, uid_t& uid) {
    return usersOf(pid, &uid, nullptr);
}

std::string executableOf(pid_t pid) {
    char exe[PATH_MAX];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t n = readlink(link.c_str(), exe, sizeof exe);
    // readlink cuts a long path without saying so, so a completely filled buffer is treated as a
    // failure.
    if (n <= 0 || size_t(n) >= sizeof exe)
        return {};
    return std::string(exe, size_t(n));
}

} // namespace processes

using processes::pidOf;
using processes::running;

OSErr GetCurrentProcess(ProcessSerialNumber* PSN) {
    if (!PSN)
        return paramErr;
    PSN->highLongOfPSN = 0;
    PSN->lowLongOfPSN = UInt32(getpid());
    return noErr;
}

// Scans the whole of /proc for the smallest ID above the given one, since readdir promises no
// order. With processes 1, 2 and 40, the walk gives {0, 1}, {1, 2}, {0, 40}, then procNotFound.
// The given process may have exited meanwhile, as only its number is used.
OSErr GetNextProcess(ProcessSerialNumber* PSN) {
    pid_t at = 0;
    // The starting value is tested separately because pidOf rejects it.
    bool start = PSN && PSN->highLongOfPSN == 0 && PSN->lowLongOfPSN == kNoProcess;
    if (!PSN || (!start && !pidOf(PSN, at)))
        return paramErr;
    UInt32 after = UInt32(at);
    UInt32 next = 0;
    if (DIR* dir = opendir("/proc")) {
        while (struct dirent* e = readdir(dir)) {
            char* end = nullptr;
            unsigned long pid = std::strtoul(e->d_name, &end, 10);
            // The digit test comes first because strtoul would also take a sign or leading blanks;
            // *end rejects names with anything after the number.
            if (!std::isdigit(uint8_t(e->d_name[0])) || *end || pid > UINT32_MAX)
                continue;
            if (pid > after && (next == 0 || pid < next))
                next = UInt32(pid);
        }
        closedir(dir);
    }
    *PSN = next ? processes::serialNumberOf(pid_t(next)) : ProcessSerialNumber{0, kNoProcess};
    return next ? OSErr(noErr) : OSErr(procNotFound);
}

OSErr GetProcessInformation(const ProcessSerialNumber* PSN, ProcessInfoRec* info) {
    pid_t pid;
    if (!info || !pidOf(PSN, pid))
        return paramErr;
    if (!running(pid))
        return procNotFound;
    if (info->processName) {
        // With the length byte, 31 characters fill the 32-byte buffer exactly.
        std::string name = commandName(pid).substr(0, 31);
        info->processName[0] = UInt8(name.size());
        std::memcpy(info->processName + 1, name.data(), name.size());
    }
    info->processNumber = processes::serialNumberOf(pid);
    info->processType = FOUR_CHAR_CODE("APPL");
    info->processSignature = FOUR_CHAR_CODE("????");
    info->processMode = 0;
    info->processLocation = nullptr;
    info->processSize = 0;
    info->processFreeMem = 0;
    info->processLauncher = {0, kNoProcess};
    info->processLaunchDate = 0;
    info->processActiveTime = 0;
    if (info->processAppSpec) {
        FSSpec* spec = info->processAppSpec;
        std::memset(spec, 0, sizeof *spec);
        std::string exe = processes::executableOf(pid);
        OSErr err = exe.empty() ? OSErr(fnfErr) : OSErr(noErr);
        if (!err) {
            // Held across both the lookup and makeSpec, so that the item stays valid between them.
            Guard g(catalog::lock());
            catalog::Item item;
            err = catalog::fromPath(exe, item);
            if (!err)
                err = item.exists ? filemeta::makeSpec(item, spec) : OSErr(fnfErr);
        }
        // Another user's program keeps its secrets; our own must be found.
        if (err && pid == getpid())
            return err;
    }
    return noErr;
}

OSErr SetFrontProcess(const ProcessSerialNumber* PSN) {
    pid_t pid;
    if (!pidOf(PSN, pid))
        return paramErr;
    return running(pid) ? OSErr(noErr) : OSErr(procNotFound);
}
