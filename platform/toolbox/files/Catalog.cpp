/*
 * Maps classic Mac volume numbers, directory IDs and colon paths onto host files reached through
 * directory descriptors. Names come in through resolve, which picks a volume and a starting folder
 * and then walks the parts with macChild and child; host paths come in through fromPath, which
 * registers volumes as it crosses devices. On the way noteFolder and idOf record folders and hand
 * out IDs, from which openFolder can later reopen a folder through its parents. The volumes, IDs
 * and both caches are process-wide state, and apart from setFreeBytesOverride these functions take
 * no lock themselves, so calls that may overlap need lock() held around them.
 */
#include "Catalog.h"

#include "ErrnoMap.h"
#include "FileNames.h"

#include <Files.h>
#include <MacMemory.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <list>
#include <map>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace catalog {

namespace {

// Seconds between 1904-01-01 and 1970-01-01.
constexpr long long kMacEpochOffset = 2082844800LL;
// Listings of folders changed more recently than this are not trusted to stay valid: a
// change within the file system's clock tick would not show in the folder's time.
constexpr long long kUnstableNs = 50'000'000LL;
// A cached folder holds a descriptor open, so this also bounds how many the cache keeps. Evicting
// one closes it once no Item or caller shares it any more.
constexpr size_t kOpenFolders = 128;
constexpr size_t kListings = 64;

// Where a folder was last seen. The parent ID and disk name are enough to reopen it, and the inode
// tells whether the same folder still lies there.
struct DirRec {
    SInt32 parentID;
    std::string disk;
    ino_t ino;
};

struct Entry {
    std::string disk;
    ino_t ino;
    bool hasSidecar;
};

// The time and inode are those of the folder itself, taken before it was read; a cached listing is
// reused while both still match and stable is set.
struct Listing {
    std::vector<Entry> entries;
    struct timespec mtime;
    ino_t ino;
    bool stable;
};

// Keeps the most recently used item at the front of the list, with an index of list iterators for
// lookup. Pointers from get and put hold until that key is erased, replaced or evicted.
template <class V> class Lru {
public:
    explicit Lru(size_t cap) : cap_(cap) {}
    V* get(uint64_t k) {
        auto it = index_.find(k);
        if (it == index_.end())
            return nullptr;
        // Splicing relinks the node without copying it, so the iterator kept in the index stays
        // valid.
        items_.splice(items_.begin(), items_, it->second);
        return &it->second->second;
    }
    V& put(uint64_t k, V v) {
        // Without this, putting a key again would leave its old node in the list with no index
        // entry, and evicting that node later would unindex the new one.
        erase(k);
        items_.emplace_front(k, std::move(v));
        index_[k] = items_.begin();
        // The new item is at the front, so eviction takes the least recently used one: with a cap
        // of 64, the 65th key pushes out the oldest.
        if (items_.size() > cap_) {
            index_.erase(items_.back().first);
            items_.pop_back();
        }
        return items_.front().second;
    }
    void erase(uint64_t k) {
        auto it = index_.find(k);
        if (it == index_.end())
            return;
        items_.erase(it->second);
        index_.erase(it);
    }

private:
    size_t cap_;
    std::list<std::pair<uint64_t, V>> items_;
    std::unordered_map<uint64_t, typename std::list<std::pair<uint64_t, V>>::iterator> index_;
};

} // namespace

// idByIno and inoByID mirror each other and must change together. dirs holds folders other than
// the root, which is reached through its own descriptor instead.
struct Volume {
    SInt16 vRefNum = 0;
    dev_t dev = 0;
    std::string mount;
    std::string name;
    FdPtr root;
    // Counts up and never goes back, so the ID of a forgotten folder is not given to another item.
    SInt32 nextID = 16;
    std::unordered_map<ino_t, SInt32> idByIno;
    std::unordered_map<SInt32, ino_t> inoByID;
    std::unordered_map<SInt32, DirRec> dirs;
};

namespace {

struct State {
    std::vector<std::unique_ptr<Volume>> volumes;
    Lru<FdPtr> folders{kOpenFolders};
    Lru<Listing> listings{kListings};
    std::map<SInt16, unsigned long long> freeOverride;
    // Mac names handed out for disk names that they do not spell as they lie (shortened,
    // or composed from decomposed accents), and those disk names: a new item made under
    // such a name gets the disk name it stands for.
    std::unordered_map<std::string, std::string> standIns;
};

State& state() {
    static State s;
    return s;
}

// The casts to unsigned stop a negative volume number from spreading its sign into the upper bits:
// volume -1 with ID 16 gives 0x0000FFFF00000010.
uint64_t key(const Volume* v, SInt32 id) {
    return uint64_t(uint16_t(v->vRefNum)) << 32 | uint32_t(id);
}

long long nsOf(const struct timespec& t) {
    return (long long)t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Finds the volume of a device or registers it on first sight. For a new device anyFd must be open
// on the top folder of the mount, since that folder becomes the volume's root.
Volume* volumeFor(dev_t dev, const std::string& mount, int anyFd) {
    for (auto& v : state().volumes)
        if (v->dev == dev)
            return v.get();
    // Opens a descriptor of the volume's own, because anyFd belongs to the caller and will be
    // closed there.
    int fd = openat(anyFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return nullptr;
    }
    auto v = std::make_unique<Volume>();
    // The first volume gets -1, the second -2. Volumes are never removed from the list, so its
    // size always yields an unused number.
    v->vRefNum = SInt16(-1 - SInt16(state().volumes.size()));
    v->dev = dev;
    v->mount = mount;
    // The volume is named after the last part of its mount path: "/media/usb" becomes "usb", while
    // "/" has no last part and becomes "Root".
    std::string base = mount == "/" ? "Root" : mount.substr(mount.rfind('/') + 1);
    v->name = filenames::toMac(base, fsRtDirID).substr(0, 27);
    v->root = std::make_shared<Fd>(fd);
    v->idByIno[st.st_ino] = fsRtDirID;
    v->inoByID[fsRtDirID] = st.st_ino;
    state().volumes.push_back(std::move(v));
    return state().volumes.back().get();
}

// Resolved absolute path, split into components.
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos)
            j = path.size();
        // Skips empty pieces, so "/a//b/" gives "a" and "b", and "/" gives nothing, which fromPath
        // takes as the root.
        if (j > i)
            out.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// Gives the sorted entries of a folder, from the cache if the folder has not changed. The result
// points into the cache, so callers copy what they need before a call that may put or erase
// listings.
OSErr listing(Volume* v, SInt32 dirID, const Listing*& out) {
    FdPtr fd;
    if (OSErr err = openFolder(v, dirID, fd))
        return err;
    // Taken before reading: if the folder changes during the read, its time moves past the stored
    // one and the next call reads it again.
    struct stat st;
    if (fstat(fd->fd, &st) != 0)
        return fromErrno(errno);
    uint64_t k = key(v, dirID);
    if (Listing* l = state().listings.get(k);
        l && l->stable && l->ino == st.st_ino && sameTime(l->mtime, st.st_mtim)) {
        out = l;
        return noErr;
    }
    // The folder's own descriptor may be O_PATH, which cannot be read from. fdopendir takes over
    // the new one, so it is closed by hand only when that call fails.
    int dfd = openat(fd->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return fromErrno(errno);
    DIR* dir = fdopendir(dfd);
    if (!dir) {
        close(dfd);
        return fromErrno(errno);
    }
    Listing l;
    l.mtime = st.st_mtim;
    l.ino = st.st_ino;
    std::unordered_set<std::string> sidecars;
    forks::ForkStore& store = forks::store();
    while (struct dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        // Fork storage files are not items. The rest of the name after a two-character prefix is
        // the item they belong to; it is matched after the loop because readdir promises no order.
        if (store.isStorageName(name)) {
            sidecars.insert(name.substr(2));
            continue;
        }
        // Some file systems report no entry type, so DT_UNKNOWN needs the same check as a folder.
        if (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN) {
            // Another file system mounted here is a volume of its own, not an item.
            struct stat cst;
            if (fstatat(dfd, e->d_name, &cst, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(cst.st_mode) && cst.st_dev != v->dev)
                continue;
        }
        l.entries.push_back({std::move(name), e->d_ino, false});
    }
    closedir(dir);
    // A fixed order by disk name lets a caller step through the folder by index and meet the same
    // item at the same index while nothing changes.
    std::sort(l.entries.begin(), l.entries.end(),
              [](const Entry& a, const Entry& b) { return a.disk < b.disk; });
    for (Entry& e : l.entries)
        e.hasSidecar = sidecars.count(e.disk) > 0;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // A folder changed 20 ms ago gives 20,000,000, below the limit, so its listing is not reused.
    // It still goes into the cache, since out has to point at something that outlives this call.
    l.stable = nsOf(now) - nsOf(st.st_mtim) > kUnstableNs;
    out = &state().listings.put(k, std::move(l));
    return noErr;
}

// The root has no parent here, so a path that climbs above it fails with dirNFErr.
OSErr parentOf(Volume* v, SInt32 dirID, SInt32& parent) {
    if (dirID == fsRtDirID)
        return dirNFErr;
    auto it = v->dirs.find(dirID);
    if (it == v->dirs.end())
        return dirNFErr;
    parent = it->second.parentID;
    return noErr;
}

// The Mac name of an item in an open folder. A name spelled through its composed form
// yields to a sibling that lies on disk in that form, so that one Mac name never names two
// items; the loser comes shortened.
std::string macNameIn(int parentFd, const std::string& disk, uint32_t id, bool handOut) {
    auto mac = filenames::spelled(disk);
    std::string canonical;
    bool exact = mac && filenames::toDisk(*mac, canonical) == noErr && canonical == disk;
    if (mac && !exact) {
        struct stat st;
        if (fstatat(parentFd, canonical.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            mac.reset();
    }
    std::string name = mac ? *mac : filenames::shortened(disk, id);
    // Lookups pass handOut as false, so that merely comparing names does not register them.
    if (!exact && handOut)
        state().standIns[name] = disk;
    return name;
}

// A child by its Mac name: its disk name in composed form, a shortened name, or a name
// that an item lying on disk decomposed is spelled by. A missing item that the name was
// handed out for elsewhere gets that item's disk name.
OSErr macChild(Volume* v, SInt32 dirID, const std::string& mac, Item& out) {
    std::string disk;
    if (OSErr err = filenames::toDisk(mac, disk))
        return err;
    if (OSErr err = child(v, dirID, disk, out))
        return err;
    if (out.exists)
        return noErr;
    // A shortened name carries an item ID. It counts only if this volume has handed that ID out;
    // the inode behind it then picks the entry.
    auto id = filenames::shortenedID(mac);
    auto ino = id ? v->inoByID.find(SInt32(*id)) : v->inoByID.end();
    bool composed = disk.size() != mac.size(); // holds letters that may lie decomposed
    if (ino != v->inoByID.end() || composed) {
        const Listing* l = nullptr;
        if (OSErr err = listing(v, dirID, l))
            return err;
        for (const Entry& e : l->entries) {
            bool byID = ino != v->inoByID.end();
            // By ID, the inode must match. Otherwise only longer disk names can qualify, as
            // decomposed letters take more bytes: in UTF-8 an e with an acute accent is 2 bytes
            // composed and 3 decomposed.
            if (byID ? e.ino != ino->second : e.disk.size() <= disk.size())
                continue;
            // A matching inode or length is just a hint; the entry counts if it would be given
            // exactly this Mac name.
            if (macNameIn(out.parent->fd, e.disk, byID ? *id : 0, false) == mac) {
                // Copied because child can forget a stale folder and erase listings while it still
                // uses the name.
                std::string found = e.disk;
                return child(v, dirID, found, out);
            }
        }
    }
    auto standIn = state().standIns.find(mac);
    if (standIn != state().standIns.end() && standIn->second != disk) {
        std::string full = standIn->second;
        if (OSErr err = child(v, dirID, full, out))
            return err;
        // out.disk now holds the name stood for, so the Mac name the caller used is kept beside
        // it.
        if (!out.exists)
            out.asked = mac;
    }
    return noErr;
}

} // namespace

// Runs when the last holder lets go, so a folder evicted from the cache stays open for Items that
// still use it.
Fd::~Fd() {
    if (fd >= 0)
        close(fd);
}

// Recursive, so that a thread already holding it can call setFreeBytesOverride, which takes it
// again.
std::recursive_mutex& lock() {
    static std::recursive_mutex m;
    return m;
}

OSErr fromErrno(int e) {
    return errnomap::toOSErr(e);
}

std::string Item::macName() const {
    return isRoot ? vol->name : macNameIn(parent->fd, disk, uint32_t(id), true);
}

SInt16 vRefNumOf(const Volume* v) {
    return v->vRefNum;
}
std::string volumeName(const Volume* v) {
    return v->name;
}
const std::string& mountPath(const Volume* v) {
    return v->mount;
}
FdPtr rootFd(Volume* v) {
    return v->root;
}

// Zero stands for the volume of the current directory, which is registered if it was not yet
// known. Other numbers are found only among volumes already registered.
Volume* volume(SInt16 vRefNum) {
    if (vRefNum == 0) {
        char cwd[PATH_MAX];
        Item item;
        if (!getcwd(cwd, sizeof cwd) || fromPath(cwd, item) != noErr)
            return nullptr;
        return item.vol;
    }
    for (auto& v : state().volumes)
        if (v->vRefNum == vRefNum)
            return v.get();
    return nullptr;
}

// Compares names exactly; if two volumes share a name, the one registered first wins.
Volume* volumeByName(const std::string& macName) {
    for (auto& v : state().volumes)
        if (v->name == macName)
            return v.get();
    return nullptr;
}

// Counts from 1 in order of registration, so index 1 is volume -1.
Volume* volumeByIndex(int index) {
    if (index < 1 || size_t(index) > state().volumes.size())
        return nullptr;
    return state().volumes[size_t(index) - 1].get();
}

// Opens a folder by walking up its records until it meets the root or a cached descriptor, then
// opening each level relative to the one above. A record that no longer fits the disk ends in
// dirNFErr.
OSErr openFolder(Volume* v, SInt32 dirID, FdPtr& out) {
    if (dirID == fsRtDirID) {
        out = v->root;
        return noErr;
    }
    uint64_t k = key(v, dirID);
    if (FdPtr* fd = state().folders.get(k)) {
        out = *fd;
        return noErr;
    }
    auto it = v->dirs.find(dirID);
    if (it == v->dirs.end())
        return dirNFErr;
    DirRec rec = it->second;
    FdPtr parent;
    if (OSErr err = openFolder(v, rec.parentID, parent))
        return err;
    int fd = openat(parent->fd, rec.disk.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return dirNFErr;
    auto holder = std::make_shared<Fd>(fd);
    struct stat st;
    // Another folder may have taken the name since. Checking before the cache is filled keeps a
    // wrong folder from being served under this ID.
    if (fstat(fd, &st) != 0 || st.st_ino != rec.ino || st.st_dev != v->dev)
        return dirNFErr;
    out = state().folders.put(k, holder);
    return noErr;
}

// Describes a folder by its ID. The root has no name in a parent, so it appears as "." inside its
// own descriptor.
OSErr folder(Volume* v, SInt32 dirID, Item& out) {
    out = Item{};
    out.vol = v;
    if (dirID == fsRtDirID) {
        out.parID = fsRtParID;
        out.parent = v->root;
        static const std::string kSelf(1, '.');
        out.disk = kSelf;
        out.isRoot = true;
        out.id = fsRtDirID;
        if (fstat(v->root->fd, &out.st) != 0)
            return fromErrno(errno);
        out.exists = true;
        return noErr;
    }
    auto it = v->dirs.find(dirID);
    if (it == v->dirs.end())
        return dirNFErr;
    DirRec rec = it->second;
    FdPtr fd;
    if (OSErr err = openFolder(v, dirID, fd))
        return err;
    if (OSErr err = openFolder(v, rec.parentID, out.parent))
        return err;
    // A cached descriptor follows a folder that was moved, so the recorded name is checked as
    // well: it must still lead to the same inode in the recorded parent.
    if (fstatat(out.parent->fd, rec.disk.c_str(), &out.st, AT_SYMLINK_NOFOLLOW) != 0 ||
        out.st.st_ino != rec.ino)
        return dirNFErr;
    out.parID = rec.parentID;
    out.disk = rec.disk;
    out.id = dirID;
    out.exists = true;
    return noErr;
}

// A missing item is not an error: out comes back with exists false but with parent and disk name
// filled in, enough to create it. disk must not refer into out, which is cleared first.
OSErr child(Volume* v, SInt32 dirID, const std::string& disk, Item& out) {
    out = Item{};
    out.vol = v;
    out.parID = dirID;
    out.disk = disk;
    if (OSErr err = openFolder(v, dirID, out.parent))
        return err;
    // Fork storage files count as missing, just as listing leaves them out.
    if (forks::store().isStorageName(disk))
        return noErr;
    if (fstatat(out.parent->fd, disk.c_str(), &out.st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return noErr;
        return fromErrno(errno);
    }
    if (S_ISDIR(out.st.st_mode) && out.st.st_dev != v->dev)
        return noErr; // a mount point
    out.exists = true;
    // Folders also get a record, so that they can be reopened by ID; files get just an ID.
    out.id = S_ISDIR(out.st.st_mode) ? noteFolder(v, dirID, disk, out.st) : idOf(v, out.st);
    return noErr;
}

// Turns a volume, directory ID and Pascal string, whose first byte is its length, into an Item. A
// null or empty name means the starting folder itself.
OSErr resolve(SInt16 vRefNum, SInt32 dirID, const unsigned char* pname, Item& out, bool mustExist) {
    std::string name =
        pname ? std::string(reinterpret_cast<const char*>(pname + 1), pname[0]) : std::string();
    Volume* v = nullptr;
    SInt32 cur = dirID;
    size_t colon = name.find(':');
    // Text before the first colon names a volume and overrides vRefNum and dirID. "Disk:Docs:a"
    // starts at the root of Disk with ":Docs:a" left over.
    if (colon != std::string::npos && colon > 0) {
        v = volumeByName(name.substr(0, colon));
        if (!v)
            return nsvErr;
        cur = fsRtDirID;
        name = name.substr(colon);
    } else {
        v = volume(vRefNum);
        if (!v)
            return nsvErr;
        // Directory 0 means the current directory if the volume was also given as 0, and otherwise
        // the root.
        if (cur == 0) {
            cur = fsRtDirID;
            char cwd[PATH_MAX];
            Item here;
            if (vRefNum == 0 && getcwd(cwd, sizeof cwd) && fromPath(cwd, here) == noErr &&
                here.vol == v)
                cur = here.id;
        }
        if (cur == fsRtParID) {
            // Only the volume's own name lies in the root's parent.
            std::string first = name.substr(0, name.find(':'));
            if (first != v->name)
                return name.empty() ? dirNFErr : fnfErr;
            cur = fsRtDirID;
            name = name.substr(first.size());
        }
    }
    if (name.empty() || name == ":")
        return folder(v, cur, out);
    // One leading colon merely marks a relative path. Those after it climb: "::a" becomes ":a",
    // which splits into an empty part and "a".
    if (name[0] == ':')
        name.erase(0, 1);
    std::vector<std::string> parts;
    size_t i = 0;
    while (true) {
        size_t j = name.find(':', i);
        parts.push_back(name.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos)
            break;
        i = j + 1;
    }
    for (size_t k = 0; k < parts.size(); ++k) {
        const std::string& part = parts[k];
        bool last = k + 1 == parts.size();
        // An empty part in the middle goes up one folder; at the end it comes from a trailing
        // colon and means the folder reached so far.
        if (part.empty()) {
            if (last)
                return folder(v, cur, out);
            if (OSErr err = parentOf(v, cur, cur))
                return err;
            continue;
        }
        Item item;
        if (OSErr err = macChild(v, cur, part, item))
            return err;
        if (last) {
            // out is filled even when the item is missing, so a caller that passes mustExist as
            // false can go on to create it.
            out = std::move(item);
            return !out.exists && mustExist ? OSErr(fnfErr) : OSErr(noErr);
        }
        if (!item.isDir())
            return dirNFErr;
        cur = item.id;
    }
    return noErr;
}

OSErr indexed(Volume* v, SInt32 dirID, int index, Item& out) {
    // If the entry has vanished, the listing is dropped and read once more. With a, b and c listed
    // and b just deleted, index 2 gives c on the second try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Listing* l = nullptr;
        if (OSErr err = listing(v, dirID, l))
            return err;
        if (index < 1 || size_t(index) > l->entries.size())
            return fnfErr;
        std::string disk = l->entries[size_t(index) - 1].disk;
        if (OSErr err = child(v, dirID, disk, out))
            return err;
        if (out.exists)
            return noErr;
        changed(v, dirID); // gone since the listing was read
    }
    return fnfErr;
}

// Counts the same listing that indexed walks, so valid indexes run from 1 to this count.
OSErr countItems(Volume* v, SInt32 dirID, UInt32& count) {
    const Listing* l = nullptr;
    if (OSErr err = listing(v, dirID, l))
        return err;
    count = UInt32(l->entries.size());
    return noErr;
}

// Walks an existing host path down from "/", so that every folder on the way gets its record and
// every device crossed becomes a volume.
OSErr fromPath(const std::string& path, Item& out) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real)
        return fromErrno(errno);
    // realpath allocates the result when given no buffer, so it is copied and then freed.
    std::string resolved = real;
    free(real);
    int fd0 = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd0 < 0)
        return fromErrno(errno);
    FdPtr cur = std::make_shared<Fd>(fd0);
    struct stat st;
    if (fstat(fd0, &st) != 0)
        return fromErrno(errno);
    Volume* v = volumeFor(st.st_dev, "/", fd0);
    if (!v)
        return ioErr;
    cur = v->root;
    SInt32 curID = fsRtDirID;
    std::string sofar;
    auto parts = components(resolved);
    if (parts.empty())
        return folder(v, fsRtDirID, out);
    for (size_t k = 0; k < parts.size(); ++k) {
        bool last = k + 1 == parts.size();
        sofar.push_back('/');
        sofar += parts[k];
        // realpath has already resolved links. O_PATH with O_NOFOLLOW opens a link that appeared
        // since as itself, and it then fails the folder test below instead of being followed.
        int fd = openat(cur->fd, parts[k].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return fromErrno(errno);
        auto holder = std::make_shared<Fd>(fd);
        if (fstat(fd, &st) != 0)
            return fromErrno(errno);
        if (!S_ISDIR(st.st_mode)) {
            if (!last)
                return dirNFErr;
            return child(v, curID, parts[k], out);
        }
        if (st.st_dev != v->dev) {
            // A new device starts a new volume whose IDs begin at its root. For "/mnt/usb/a" with
            // usb mounted, the mount path is "/mnt/usb" and a is recorded under fsRtDirID.
            v = volumeFor(st.st_dev, sofar, fd);
            if (!v)
                return ioErr;
            curID = fsRtDirID;
            cur = v->root;
        } else {
            // Must come before the put, since noteFolder drops the cached descriptor of a folder
            // that moved and would otherwise drop the fresh one.
            curID = noteFolder(v, curID, parts[k], st);
            if (curID != fsRtDirID)
                state().folders.put(key(v, curID), holder);
            cur = holder;
        }
    }
    return folder(v, curID, out);
}

// Folders are found through their own record, whatever parID says. Files have no record of their
// place, so their inode is searched for in parID alone.
OSErr byID(Volume* v, SInt32 parID, SInt32 id, Item& out) {
    if (id == fsRtDirID || v->dirs.count(id))
        return folder(v, id, out);
    auto ino = v->inoByID.find(id);
    if (ino == v->inoByID.end())
        return fnfErr;
    const Listing* l = nullptr;
    if (OSErr err = listing(v, parID, l))
        return err;
    for (const Entry& e : l->entries)
        if (e.ino == ino->second) {
            std::string disk = e.disk;
            if (OSErr err = child(v, parID, disk, out))
                return err;
            return out.exists ? OSErr(noErr) : OSErr(fnfErr);
        }
    return fnfErr;
}

// Drops just the listing; IDs, records and open descriptors stay.
void changed(Volume* v, SInt32 dirID) {
    state().listings.erase(key(v, dirID));
}

// Erases every trace of a folder, so the same inode gets a new ID if it is seen again. The inode
// is read from the record, which therefore goes last.
void forget(Volume* v, SInt32 dirID) {
    state().listings.erase(key(v, dirID));
    state().folders.erase(key(v, dirID));
    auto it = v->dirs.find(dirID);
    if (it != v->dirs.end()) {
        v->idByIno.erase(it->second.ino);
        v->inoByID.erase(dirID);
        v->dirs.erase(it);
    }
}

// IDs follow the inode, so an item keeps its ID when renamed, and hard links to one file share it.
SInt32 idOf(Volume* v, const struct stat& st) {
    auto it = v->idByIno.find(st.st_ino);
    if (it != v->idByIno.end()) {
        if (S_ISDIR(st.st_mode) || !v->dirs.count(it->second) || it->second == fsRtDirID)
            return it->second;
        // The number of a folder that is gone, taken again by a file: a new item.
        forget(v, it->second);
    }
    SInt32 id = v->nextID++;
    v->idByIno[st.st_ino] = id;
    v->inoByID[id] = st.st_ino;
    return id;
}

SInt32 noteFolder(Volume* v, SInt32 parID, const std::string& disk, const struct stat& st) {
    SInt32 id = idOf(v, st);
    if (id == fsRtDirID)
        return id;
    // A new record starts zeroed; its inode of 0 shows below that there is no earlier descriptor
    // to drop.
    DirRec& rec = v->dirs[id];
    if (rec.parentID != parID || rec.disk != disk) {
        // Seen somewhere new: it moved, so its open descriptor no longer says where it is.
        if (rec.ino)
            state().folders.erase(key(v, id));
        rec = {parID, disk, st.st_ino};
    }
    return id;
}

// Asks the kernel where the parent's descriptor lies now, so the path is right even if a folder
// above was renamed. Parent "/home/u" and disk name "a" give "/home/u/a".
OSErr pathOf(const Item& item, std::string& out) {
    struct stat st;
    // A deleted folder has no links left, and its /proc link would no longer name a usable path.
    if (fstat(item.parent->fd, &st) != 0 || st.st_nlink == 0)
        return fnfErr;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", item.parent->fd);
    char buf[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t n = readlink(link, buf, sizeof buf - 1);
    if (n <= 0)
        return fromErrno(errno);
    std::string dir(buf, size_t(n));
    if (item.isRoot)
        out = dir;
    else {
        out = dir == "/" ? std::string() : dir;
        out.push_back('/');
        out += item.disk;
    }
    return noErr;
}

// A negative count removes the override for that volume.
void setFreeBytesOverride(SInt16 vRefNum, long long bytes) {
    std::lock_guard<std::recursive_mutex> g(lock());
    if (bytes < 0)
        state().freeOverride.erase(vRefNum);
    else
        state().freeOverride[vRefNum] = (unsigned long long)bytes;
}

bool freeBytesOverride(SInt16 vRefNum, unsigned long long& bytes) {
    auto it = state().freeOverride.find(vRefNum);
    if (it == state().freeOverride.end())
        return false;
    bytes = it->second;
    return true;
}

// Clamps to the unsigned 32-bit range: host time 0 becomes 2082844800, times before 1904 become 0
// and times too late become 0xFFFFFFFF.
UInt32 macDate(const struct timespec& t) {
    long long s = (long long)t.tv_sec + kMacEpochOffset;
    return s < 0 ? 0 : s > 0xFFFFFFFFLL ? 0xFFFFFFFFu : UInt32(s);
}

// Widens to signed 64 bits before subtracting, so dates before 1970 come out negative: 0 becomes
// -2082844800. Fractions of a second dropped by macDate do not come back.
struct timespec hostTime(UInt32 macDate) {
    struct timespec t;
    t.tv_sec = time_t((long long)macDate - kMacEpochOffset);
    t.tv_nsec = 0;
    return t;
}

} // namespace catalog
