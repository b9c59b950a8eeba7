// The Resource Manager's calls on resource forks, which live in the File Manager's sidecars.
#include <Resources.h>

#include "Catalog.h"
#include "FileMeta.h"

#include <Files.h>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// An empty file hits none of the serialiser's limits, so its result is not checked. The fork comes
// to 286 bytes: 256 before the map and a map of 30, whose type count is stored as 0xFFFF.
std::vector<uint8_t> emptyFork() {
    std::vector<uint8_t> out;
    std::string error;
    resmap::serialiseResourceFile(resmap::ResourceFile{}, out, error);
    return out;
}

// Reads the metadata first and replaces only the fork's fields, so everything else about the file
// is written back as it was read.
OSErr writeFork(const catalog::Item& item, const std::vector<uint8_t>& fork) {
    forks::Metadata m;
    if (OSErr err = filemeta::read(item, m, false))
        return err;
    m.resourceFork = fork;
    m.resourceForkLength = fork.size();
    m.forkLoaded = true;
    return filemeta::write(item, m);
}

} // namespace

// Gives a file an empty resource fork, creating the file when it does not exist. An existing file
// without a fork gets one; a folder or a file that has a fork gives dupFNErr. The lock is
// recursive, so calls made from here may take it again.
void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag) {
    Guard g(catalog::lock());
    if (!spec) {
        resources::setResError(paramErr);
        return;
    }
    catalog::Item item;
    OSErr err = catalog::resolve(spec->vRefNum, spec->parID, spec->name, item, false);
    bool made = false;
    if (!err && !item.exists) {
        err = FSpCreate(spec, creator, fileType, scriptTag);
        made = !err;
        if (!err)
            err = catalog::resolve(spec->vRefNum, spec->parID, spec->name, item, true);
    } else if (!err && item.isDir()) {
        err = dupFNErr;
    }
    forks::Metadata m;
    if (!err)
        err = filemeta::read(item, m, false);
    if (!err && m.resourceForkLength > 0)
        err = dupFNErr; // it has a resource fork already
    if (!err)
        err = writeFork(item, emptyFork());
    // Undoes only a file created by this very call; one that was there before stays, whatever
    // failed.
    if (err && made)
        FSpDelete(spec);
    resources::setResError(err);
}

// Parses the fork into memory and puts it on top of the resource chain. Returns -1 on failure,
// with the reason in ResError.
SInt16 FSpOpenResFile(const FSSpec* spec, SInt8 permission) {
    Guard g(catalog::lock());
    catalog::Item item;
    OSErr err = spec ? catalog::resolve(spec->vRefNum, spec->parID, spec->name, item, true)
                     : OSErr(paramErr);
    if (!err && item.isDir())
        err = fnfErr;
    forks::Metadata m;
    if (!err)
        err = filemeta::read(item, m, true);
    if (!err && m.resourceFork.empty())
        err = eofErr; // no resource fork
    resmap::ResourceFile parsed;
    std::string error;
    if (!err &&
        !resmap::parseResourceFile(m.resourceFork.data(), m.resourceFork.size(), parsed, error))
        err = mapReadErr;
    if (err) {
        resources::setResError(err);
        return -1;
    }
    // Stays empty for read-only access, and flushFile then skips the write.
    std::function<OSErr(const std::vector<uint8_t>&)> writer;
    if (permission != fsRdPerm) {
        SInt16 vRefNum = catalog::vRefNumOf(item.vol);
        SInt32 parID = item.parID;
        std::string disk = item.disk;
        // Runs later, from flushFile, so it takes the lock itself. It captures plain values and
        // looks the volume and file up again each time, because either may have gone since the
        // file was opened.
        writer = [vRefNum, parID, disk](const std::vector<uint8_t>& bytes) {
            Guard g(catalog::lock());
            catalog::Volume* v = catalog::volume(vRefNum);
            if (!v)
                return OSErr(nsvErr);
            catalog::Item target;
            if (OSErr e = catalog::child(v, parID, disk, target))
                return e;
            if (!target.exists)
                return OSErr(fnfErr);
            return writeFork(target, bytes);
        };
    }
    // Serves only as the description in error messages; nothing opens the file through it.
    std::string path;
    catalog::pathOf(item, path);
    SInt16 ref = resources::registerFile(std::move(parsed), path, writer);
    resources::setResError(noErr);
    return ref;
}

// These calls return nothing, so the outcome goes to ResError.
void AddResource(Handle theData, ResType theType, ResIDT theID, ConstStr255Param name) {
    resources::setResError(resources::addResource(theData, theType, theID, name));
}

void UpdateResFile(SInt16 refNum) {
    resources::setResError(resources::flushFile(refNum));
}

void CloseResFile(SInt16 refNum) {
    resources::setResError(resources::closeFile(refNum));
}
