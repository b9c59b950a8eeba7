// The File Manager's view of the host file system: volumes with their reference numbers,
// directory and file IDs handed out on first sight, open folders, cached sorted listings,
// and the resolution of (volume, directory ID, name or partial path) to an item. Internal
// to the toolbox; every call holds lock() while it works.
#pragma once

#include "ForkStore.h"

#include <MacTypes.h>

#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace catalog {

std::recursive_mutex& lock();

OSErr fromErrno(int e);

// An open descriptor that closes itself.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd();
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};
using FdPtr = std::shared_ptr<Fd>;

struct Volume;

// An item named by its folder and its name there; `exists` tells whether it is there.
struct Item {
    Volume* vol = nullptr;
    SInt32 parID = 0; // the folder that holds it (fsRtParID for a volume root)
    FdPtr parent;     // that folder, open (the root itself for a volume root)
    std::string disk; // its name on disk ("." for a volume root)
    bool exists = false;
    bool isRoot = false;
    struct stat st {};
    SInt32 id = 0;     // directory ID of a folder, file ID of a file
    std::string asked; // for a missing item: the Mac name it was looked up by

    bool isDir() const { return exists && S_ISDIR(st.st_mode); }
    bool isLink() const { return exists && S_ISLNK(st.st_mode); }
    forks::Place place() const { return {parent->fd, disk}; }
    // The Mac name, as FSSpec-era calls see it.
    std::string macName() const;
};

SInt16 vRefNumOf(const Volume* v);
std::string volumeName(const Volume* v); // MacRoman, at most 27 characters
const std::string& mountPath(const Volume* v);
FdPtr rootFd(Volume* v);

// nil for an unknown volume; 0 is the default volume (that of the working directory).
Volume* volume(SInt16 vRefNum);
Volume* volumeByName(const std::string& macName);
Volume* volumeByIndex(int index); // from 1, in order of first sight

// Resolves a place. With `mustExist` false a missing last component is not an error (the
// item then has exists false). Errors: nsvErr, dirNFErr for a missing or non-folder path
// component, fnfErr, bdNamErr.
OSErr resolve(SInt16 vRefNum, SInt32 dirID, const unsigned char* pname, Item& out, bool mustExist);
// The folder with that ID.
OSErr folder(Volume* v, SInt32 dirID, Item& out);
// The n-th item (from 1) of a folder in the sorted listing; fnfErr past the last.
OSErr indexed(Volume* v, SInt32 dirID, int index, Item& out);
// Number of catalog items in a folder.
OSErr countItems(Volume* v, SInt32 dirID, UInt32& count);
// The child of an open folder by its disk name.
OSErr child(Volume* v, SInt32 dirID, const std::string& disk, Item& out);
// An absolute host path, its symbolic links resolved first.
OSErr fromPath(const std::string& path, Item& out);
// The item with that ID, in the folder parID when it is a file.
OSErr byID(Volume* v, SInt32 parID, SInt32 id, Item& out);

// The open folder with that ID.
OSErr openFolder(Volume* v, SInt32 dirID, FdPtr& out);

// Call after changing a folder's items (the listing is read again) or deleting a folder.
void changed(Volume* v, SInt32 dirID);
void forget(Volume* v, SInt32 dirID);
// Registers a folder just made, and gives its ID.
SInt32 noteFolder(Volume* v, SInt32 parID, const std::string& disk, const struct stat& st);
SInt32 idOf(Volume* v, const struct stat& st);

// Host path of an existing item.
OSErr pathOf(const Item& item, std::string& out);

// Free bytes on a volume, as tests may set them.
void setFreeBytesOverride(SInt16 vRefNum, long long bytes); // < 0 removes it
bool freeBytesOverride(SInt16 vRefNum, unsigned long long& bytes);

// Mac dates (seconds since 1904, UTC) and host times.
UInt32 macDate(const struct timespec& t);
struct timespec hostTime(UInt32 macDate);

} // namespace catalog
