// Placeholders until the calls are filled in: each fails loudly.
#include <MoreFilesExtras.h>
#include <FileCopy.h>
#include <MoreDesktopMgr.h>

#include <cstdio>

namespace {
// Prints the name of the call to standard error and gives unimpErr. The functions below return
// this without touching their arguments, so output parameters keep what the caller had in them.
// FileCopy.cpp, MoreDesktopMgr.cpp and MoreFilesExtras.cpp define the same functions, so a program
// can link either these or those, not both.
OSErr notYet(const char* call) {
    std::fprintf(stderr, "toolbox: %s is not implemented yet\n", call);
    return unimpErr;
}
} // namespace

OSErr GetDirectoryID(short, long, ConstStr255Param, long*, Boolean*) {
    return notYet("GetDirectoryID");
}
OSErr DeleteDirectory(short, long, ConstStr255Param) {
    return notYet("DeleteDirectory");
}
OSErr DetermineVRefNum(ConstStr255Param, short, short*) {
    return notYet("DetermineVRefNum");
}
OSErr XGetVolumeInfoNoName(ConstStr255Param, short, XVolumeParamPtr) {
    return notYet("XGetVolumeInfoNoName");
}
OSErr GetDirName(short, long, Str63) {
    return notYet("GetDirName");
}
OSErr CopyFileMgrAttributes(short, long, ConstStr255Param, short, long, ConstStr255Param, Boolean) {
    return notYet("CopyFileMgrAttributes");
}
OSErr FileCopy(short, long, ConstStr255Param, short, long, ConstStr255Param, ConstStr255Param,
               void*, long, Boolean) {
    return notYet("FileCopy");
}
// The caller's string is not emptied here, so it must not be read after the error.
OSErr DTGetComment(short, long, ConstStr255Param, Str255) {
    return notYet("DTGetComment");
}
OSErr DTSetComment(short, long, ConstStr255Param, ConstStr255Param) {
    return notYet("DTSetComment");
}
OSErr DTCopyComment(short, long, ConstStr255Param, short, long, ConstStr255Param) {
    return notYet("DTCopyComment");
}
