// Placeholders until the calls are filled in: each fails loudly.
#include <Files.h>
#include <Folders.h>
#include <Processes.h>
#include <Aliases.h>

#include <cstdio>

namespace {
// Gives the stubs below one way to fail: the call's name goes to stderr and unimpErr to the
// caller. The stubs leave their output parameters untouched, so a caller has to look at the result
// before it reads any of them.
OSErr notYet(const char* call) {
    std::fprintf(stderr, "toolbox: %s is not implemented yet\n", call);
    return unimpErr;
}
} // namespace

OSErr FindFolder(short, OSType, Boolean, short*, long*) {
    return notYet("FindFolder");
}
OSErr GetCurrentProcess(ProcessSerialNumber*) {
    return notYet("GetCurrentProcess");
}
OSErr GetNextProcess(ProcessSerialNumber*) {
    return notYet("GetNextProcess");
}
OSErr GetProcessInformation(const ProcessSerialNumber*, ProcessInfoRec*) {
    return notYet("GetProcessInformation");
}
OSErr SetFrontProcess(const ProcessSerialNumber*) {
    return notYet("SetFrontProcess");
}
OSErr NewAlias(const FSSpec*, const FSSpec*, AliasHandle*) {
    return notYet("NewAlias");
}
