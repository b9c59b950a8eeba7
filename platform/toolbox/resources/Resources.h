// Resource Manager: the chain of open resource files and reading resources from it.
// Files opened later are searched first; CurResFile is where a search starts. File
// reference 0 stands for the (empty) System file below every other.
#pragma once

#include <MacTypes.h>
#include <ResourceMap.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

enum : OSErr {
    resNotFound = -192,
    resFNotFound = -193,
    addResFailed = -194,
    rmvResFailed = -196,
    resAttrErr = -198,
    mapReadErr = -199,
};

// Searches the chain from the current file down.
Handle GetResource(ResType type, ResIDT id);
// Searches the current file only.
Handle Get1Resource(ResType type, ResIDT id);
// Frees the resource's handle; a later GetResource reads it afresh.
void ReleaseResource(Handle resource);
// The handle stays valid and becomes the caller's; the file forgets it.
void DetachResource(Handle resource);
// Resources are read whole when found, so this only checks the handle.
void LoadResource(Handle resource);
void GetResInfo(Handle resource, ResIDT* id, ResType* type, Str255 name);
SInt16 GetResAttrs(Handle resource);
// Reference number of the file a resource handle belongs to, -1 when none.
SInt16 HomeResFile(Handle resource);
SInt16 Count1Resources(ResType type);
// Index counts from 1 in file order.
Handle Get1IndResource(ResType type, SInt16 index);
OSErr ResError();
SInt16 CurResFile();
void UseResFile(SInt16 refNum);

// Opens a resource file kept in the data fork of a file (a .rsrc file), read-only; it
// becomes the current file. Returns its reference number, or -1 with ResError set.
SInt16 OpenResFileAtPath(const char* posixPath);
// Opens Contents/Resources/<name>.rsrc of the bundle whose Contents/MacOS holds the
// executable (the running one when exePath is nil); done once at launch.
OSErr OpenApplicationResFile(const char* exePath = nil);
// Where the application's resource file is looked for; empty when it cannot be told.
std::string ApplicationResFilePath(const char* exePath = nil);

// Writing calls; resource forks live in the File Manager's sidecars (ResourceForks.cpp).
struct FSSpec;
// Makes the file when it is missing, and gives it an empty resource fork; dupFNErr in
// ResError when it has one already.
void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag);
// Opens the file's resource fork; it becomes the current file. -1 with ResError set on
// failure (eofErr when there is no resource fork, mapReadErr when it cannot be read).
SInt16 FSpOpenResFile(const FSSpec* spec, SInt8 permission);
// The current file takes the handle as resource (type, id, name); written at close.
void AddResource(Handle theData, ResType theType, ResIDT theID, ConstStr255Param name);
void UpdateResFile(SInt16 refNum);
void CloseResFile(SInt16 refNum);

// The file table behind the calls above, for the File Manager side (resource forks):
// it registers a parsed file with a write-back, and builds AddResource, CloseResFile,
// UpdateResFile and the other writing calls on these helpers.
namespace resources {

struct Entry {
    resmap::Resource res;
    Handle handle = nil; // while loaded; its bytes then count, not res.data
};

struct OpenFile {
    SInt16 refNum = 0;
    std::string description; // a path, for messages
    UInt16 mapAttributes = 0;
    bool changed = false;
    std::vector<std::unique_ptr<Entry>> entries;
    // Writes the file's bytes back (nil for a read-only file).
    std::function<OSErr(const std::vector<uint8_t>&)> write;
};

// A copy of the bytes of resource (type, id) from the chain, with the resource released
// again; false when there is none.
bool copyResource(ResType type, ResIDT id, std::vector<uint8_t>& out);

// Puts a file on top of the chain and makes it current; returns its reference number.
SInt16 registerFile(resmap::ResourceFile parsed, std::string description,
                    std::function<OSErr(const std::vector<uint8_t>&)> write);
OpenFile* findFile(SInt16 refNum);
// The file's present contents, loaded handles included.
resmap::ResourceFile snapshot(const OpenFile& file);
// Serialises and writes a changed file; noErr for an unchanged or read-only one.
OSErr flushFile(SInt16 refNum);
// Flushes, frees every loaded handle and takes the file off the chain. A current file
// that closes hands "current" to the top of the chain.
OSErr closeFile(SInt16 refNum);
// Makes `h` the resource (type, id, name) of the current file; the file owns it then.
OSErr addResource(Handle h, ResType type, ResIDT id, const unsigned char* name);
// The entry that owns a handle, and its file.
Entry* entryOf(Handle h, OpenFile** file = nil);
void setResError(OSErr err);

} // namespace resources
