// Placeholders until the calls are filled in: each fails loudly.
#include <Files.h>
#include <Folders.h>
#include <Processes.h>
#include <Aliases.h>

#include <cstdio>

namespace {
OSErr notYet(const char* call) {
    std::fprintf(stderr, "toolbox: %s is not implemented yet\n", call);
    return unimpErr;
}
} // namespace

OSErr FSMakeFSSpec(short, long, ConstStr255Param, FSSpec*) {
    return notYet("FSMakeFSSpec");
}
OSErr FSpOpenDF(const FSSpec*, SInt8, short*) {
    return notYet("FSpOpenDF");
}
OSErr HOpenDF(short, long, ConstStr255Param, SInt8, short*) {
    return notYet("HOpenDF");
}
OSErr FSClose(short) {
    return notYet("FSClose");
}
OSErr FSRead(short, long*, void*) {
    return notYet("FSRead");
}
OSErr FSWrite(short, long*, const void*) {
    return notYet("FSWrite");
}
OSErr GetEOF(short, long*) {
    return notYet("GetEOF");
}
OSErr SetEOF(short, long) {
    return notYet("SetEOF");
}
OSErr GetFPos(short, long*) {
    return notYet("GetFPos");
}
OSErr SetFPos(short, short, long) {
    return notYet("SetFPos");
}
OSErr FSpCreate(const FSSpec*, OSType, OSType, ScriptCode) {
    return notYet("FSpCreate");
}
OSErr HCreate(short, long, ConstStr255Param, OSType, OSType) {
    return notYet("HCreate");
}
OSErr FSpDirCreate(const FSSpec*, ScriptCode, long*) {
    return notYet("FSpDirCreate");
}
OSErr DirCreate(short, long, ConstStr255Param, long*) {
    return notYet("DirCreate");
}
OSErr HDelete(short, long, ConstStr255Param) {
    return notYet("HDelete");
}
OSErr FSpDelete(const FSSpec*) {
    return notYet("FSpDelete");
}
OSErr FSpGetFInfo(const FSSpec*, FInfo*) {
    return notYet("FSpGetFInfo");
}
OSErr FSpSetFInfo(const FSSpec*, const FInfo*) {
    return notYet("FSpSetFInfo");
}
OSErr HSetFLock(short, long, ConstStr255Param) {
    return notYet("HSetFLock");
}
OSErr HRstFLock(short, long, ConstStr255Param) {
    return notYet("HRstFLock");
}
OSErr PBGetCatInfoSync(CInfoPBPtr) {
    return notYet("PBGetCatInfoSync");
}
OSErr PBSetCatInfoSync(CInfoPBPtr) {
    return notYet("PBSetCatInfoSync");
}
OSErr FSpMakeFSRef(const FSSpec*, FSRef*) {
    return notYet("FSpMakeFSRef");
}
OSStatus FSPathMakeRef(const UInt8*, FSRef*, Boolean*) {
    return notYet("FSPathMakeRef");
}
OSErr FSGetCatalogInfo(const FSRef*, FSCatalogInfoBitmap, FSCatalogInfo*, HFSUniStr255*, FSSpec*,
                       FSRef*) {
    return notYet("FSGetCatalogInfo");
}
OSErr FSSetCatalogInfo(const FSRef*, FSCatalogInfoBitmap, const FSCatalogInfo*) {
    return notYet("FSSetCatalogInfo");
}
OSStatus FSRefMakePath(const FSRef*, UInt8*, UInt32) {
    return notYet("FSRefMakePath");
}
OSErr FlushVol(ConstStr63Param, short) {
    return notYet("FlushVol");
}
OSErr PBXGetVolInfoSync(XVolumeParamPtr) {
    return notYet("PBXGetVolInfoSync");
}
OSErr HGetVol(StringPtr, short*, long*) {
    return notYet("HGetVol");
}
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
