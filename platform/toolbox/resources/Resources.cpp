/*
 * Keeps the open resource files as a chain and answers the Resource Manager calls from it. Opening
 * parses a whole file into entries and makes it the current file on top. A lookup makes a handle
 * from an entry's bytes on first use, and owners then leads from that handle back to the entry. A
 * flush builds the file anew from its entries and passes it to the writer given at registration.
 * Outcomes go into one shared error, which the next call may overwrite.
 */
#include "Resources.h"
#include "ProcessIds.h"

#include <MacMemory.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <unordered_map>

namespace resources {

namespace {

constexpr OSErr kRefNumErr = -51; // rfNumErr: no such file open
constexpr size_t kMaxFileSize = 64u << 20;

struct Chain {
    // Top of the chain (searched first) at the back.
    std::vector<std::unique_ptr<OpenFile>> files;
    // The file where searches begin and where new resources go; 0 when there is none.
    SInt16 current = 0;
    SInt16 nextRefNum = 2;
    // Holds the handles that currently belong to an entry. It must lose a handle before that
    // handle is disposed or given away, or a later lookup would reach a stale entry.
    std::unordered_map<Handle, Entry*> owners;
    OSErr error = noErr;
};

Chain& chain() {
    // Never destroyed: handles still loaded at exit stay reachable (and valid for
    // anything that runs during exit).
    static Chain& c = *new Chain;
    return c;
}

// Index of the file in the chain, or -1.
long indexOf(SInt16 refNum) {
    auto& files = chain().files;
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i]->refNum == refNum)
            return long(i);
    return -1;
}

// Returns the same handle for as long as the entry stays loaded. The entry keeps its own bytes, so
// the handle is a separate copy. Nil means that memory ran out, and the entry is then unchanged.
Handle load(Entry& e) {
    if (e.handle)
        return e.handle;
    Handle h = NewHandle(Size(e.res.data.size()));
    if (!h)
        return nil;
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!e.res.data.empty())
        std::memcpy(*h, e.res.data.data(), e.res.data.size());
    e.handle = h;
    chain().owners[h] = &e;
    return h;
}

Entry* findIn(OpenFile& f, ResType type, ResIDT id) {
    for (auto& e : f.entries)
        if (e->res.type == type && e->res.id == id)
            return e.get();
    return nil;
}

// Breaks the link between entry and handle in both directions but does not dispose the handle;
// that is up to the caller.
void forget(Entry& e) {
    if (e.handle)
        chain().owners.erase(e.handle);
    e.handle = nil;
}

} // namespace

void setResError(OSErr err) {
    chain().error = err;
}

SInt16 registerFile(resmap::ResourceFile parsed, std::string description,
                    std::function<OSErr(const std::vector<uint8_t>&)> write) {
    Chain& c = chain();
    auto f = std::make_unique<OpenFile>();
    // Reference numbers are never reused while the process runs.
    do {
        // The counter starts again at 2 after 32767, and the loop then steps over numbers that are
        // still open. The new file is not in the chain yet, so it cannot match itself.
        f->refNum = c.nextRefNum++;
        if (c.nextRefNum <= 0)
            c.nextRefNum = 2;
    } while (indexOf(f->refNum) >= 0);
    f->description = std::move(description);
    f->mapAttributes = parsed.mapAttributes;
    f->write = std::move(write);
    for (auto& r : parsed.resources) {
        auto e = std::make_unique<Entry>();
        e->res = std::move(r);
        f->entries.push_back(std::move(e));
    }
    SInt16 ref = f->refNum;
    // A newly opened file goes on top and becomes current, so its resources hide those of the same
    // type and ID in files below.
    c.files.push_back(std::move(f));
    c.current = ref;
    c.error = noErr;
    return ref;
}

OpenFile* findFile(SInt16 refNum) {
    long i = indexOf(refNum);
    return i < 0 ? nil : chain().files[size_t(i)].get();
}

// A loaded handle wins over the stored bytes, because callers may have changed the contents
// through it. The changed bits are cleared in the copy only, as they describe the state in memory.
resmap::ResourceFile snapshot(const OpenFile& file) {
    resmap::ResourceFile out;
    out.mapAttributes = file.mapAttributes;
    for (auto& e : file.entries) {
        resmap::Resource r = e->res;
        if (e->handle)
            r.data.assign(*e->handle, *e->handle + GetHandleSize(e->handle));
        r.attributes &= UInt8(~resmap::resChanged);
        out.resources.push_back(std::move(r));
    }
    out.mapAttributes &= UInt16(~resmap::mapChanged);
    return out;
}

OSErr flushFile(SInt16 refNum) {
    OpenFile* f = findFile(refNum);
    if (!f)
        return kRefNumErr;
    // A file without a writer counts as flushed, and its changes stay in memory.
    if (!f->changed || !f->write)
        return noErr;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!resmap::serialiseResourceFile(snapshot(*f), bytes, why)) {
        std::fprintf(stderr, "Resource Manager: cannot write %s: %s\n", f->description.c_str(),
                     why.c_str());
        return addResFailed;
    }
    // The changed mark is dropped only after a successful write, so a later flush tries again.
    OSErr err = f->write(bytes);
    if (err == noErr)
        f->changed = false;
    return err;
}

OSErr closeFile(SInt16 refNum) {
    Chain& c = chain();
    long i = indexOf(refNum);
    if (i < 0)
        return kRefNumErr;
    // Must come before the handles are disposed, since the snapshot reads from them. The file is
    // closed even when this fails, and the error is passed on.
    OSErr err = flushFile(refNum);
    for (auto& e : c.files[size_t(i)]->entries) {
        if (e->handle) {
            Handle h = e->handle;
            // The entry is unlinked first, which is why the handle is kept in a local variable.
            forget(*e);
            DisposeHandle(h);
        }
    }
    c.files.erase(c.files.begin() + i);
    // Closing the current file makes the topmost remaining one current; closing another file
    // leaves the choice alone.
    if (c.current == refNum)
        c.current = c.files.empty() ? 0 : c.files.back()->refNum;
    return err;
}

OSErr addResource(Handle h, ResType type, ResIDT id, const unsigned char* name) {
    Chain& c = chain();
    OpenFile* f = findFile(c.current);
    // Refuses a nil handle, a missing current file, a handle that already belongs to a resource,
    // and a type and ID already used in that file. The same pair in another file is allowed.
    if (!h || !f || entryOf(h) || findIn(*f, type, id))
        return addResFailed;
    auto e = std::make_unique<Entry>();
    e->res.type = type;
    e->res.id = id;
    // A Pascal string: the first byte is the length. Both nil and an empty string give a resource
    // without a name.
    if (name && name[0]) {
        e->res.hasName = true;
        e->res.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    e->res.attributes = resmap::resChanged;
    e->handle = h;
    // The pointer stays good when the entry moves into the list, because only the unique_ptr moves
    // and not the entry.
    c.owners[h] = e.get();
    f->entries.push_back(std::move(e));
    f->changed = true;
    return noErr;
}

// Nil handles are never entered in owners, so asking for one simply gives nil. When the handle is
// unknown, the file argument is not touched.
Entry* entryOf(Handle h, OpenFile** file) {
    Chain& c = chain();
    auto it = c.owners.find(h);
    if (it == c.owners.end())
        return nil;
    if (file) {
        *file = nil;
        // owners leads to the entry alone, so its file is found by walking the chain and comparing
        // addresses.
        for (auto& f : c.files)
            for (auto& e : f->entries)
                if (e.get() == it->second)
                    *file = f.get();
    }
    return it->second;
}

} // namespace resources

using namespace resources;

// Searches from the current file downwards and ignores files above it. With no current file the
// index is -1 and the loop does not run. A match that cannot be loaded ends the search with
// memFullErr instead of trying a lower file.
Handle GetResource(ResType type, ResIDT id) {
    Chain& c = chain();
    long top = indexOf(c.current);
    for (long i = top; i >= 0; --i) {
        if (Entry* e = findIn(*c.files[size_t(i)], type, id)) {
            Handle h = load(*e);
            c.error = h ? OSErr(noErr) : OSErr(memFullErr);
            return h;
        }
    }
    c.error = resNotFound;
    return nil;
}

// Looks in the current file only, where GetResource would go on to the files below.
Handle Get1Resource(ResType type, ResIDT id) {
    Chain& c = chain();
    OpenFile* f = findFile(c.current);
    Entry* e = f ? findIn(*f, type, id) : nil;
    if (!e) {
        c.error = resNotFound;
        return nil;
    }
    Handle h = load(*e);
    c.error = h ? OSErr(noErr) : OSErr(memFullErr);
    return h;
}

void ReleaseResource(Handle resource) {
    Entry* e = entryOf(resource);
    if (!e) {
        chain().error = resNotFound;
        return;
    }
    // A changed resource keeps its bytes for the next write.
    if (e->res.attributes & resmap::resChanged)
        e->res.data.assign(*resource, *resource + GetHandleSize(resource));
    // Unlinks before disposing, so owners does not keep a dead handle. The entry stays, and the
    // next lookup loads it again into a new handle.
    forget(*e);
    DisposeHandle(resource);
    chain().error = noErr;
}

// Leaves the handle alive and in the caller's hands. The entry remains in its file, so a later
// lookup makes another handle from the stored bytes.
void DetachResource(Handle resource) {
    Entry* e = entryOf(resource);
    if (!e) {
        chain().error = resNotFound;
        return;
    }
    forget(*e);
    chain().error = noErr;
}

// Lookups here load at once, so a handle with an entry already has its contents, and only
// ownership is checked.
void LoadResource(Handle resource) {
    chain().error = entryOf(resource) ? OSErr(noErr) : OSErr(resNotFound);
}

void GetResInfo(Handle resource, ResIDT* id, ResType* type, Str255 name) {
    Entry* e = entryOf(resource);
    if (!e) {
        chain().error = resNotFound;
        return;
    }
    if (id)
        *id = e->res.id;
    if (type)
        *type = e->res.type;
    if (name) {
        // The length must fit the first byte of a Str255, which leaves 255 for the text.
        size_t n = std::min<size_t>(e->res.name.size(), 255);
        name[0] = UInt8(n);
        std::memcpy(name + 1, e->res.name.data(), n);
    }
    chain().error = noErr;
}

// Failure returns 0, which is also a valid set of attributes; ResError tells the two apart.
SInt16 GetResAttrs(Handle resource) {
    Entry* e = entryOf(resource);
    chain().error = e ? OSErr(noErr) : OSErr(resNotFound);
    return e ? e->res.attributes : 0;
}

SInt16 HomeResFile(Handle resource) {
    OpenFile* f = nil;
    if (!entryOf(resource, &f) || !f) {
        chain().error = resNotFound;
        return -1;
    }
    chain().error = noErr;
    return f->refNum;
}

// Having no current file is not an error and counts as 0.
SInt16 Count1Resources(ResType type) {
    OpenFile* f = findFile(chain().current);
    chain().error = noErr;
    if (!f)
        return 0;
    return SInt16(std::count_if(f->entries.begin(), f->entries.end(),
                                [&](const auto& e) { return e->res.type == type; }));
}

Handle Get1IndResource(ResType type, SInt16 index) {
    Chain& c = chain();
    OpenFile* f = findFile(c.current);
    if (f && index >= 1) {
        SInt16 n = 0;
        for (auto& e : f->entries) {
            // The index starts at 1 and counts only entries of this type, in file order; the
            // increment runs only after the type has matched.
            if (e->res.type == type && ++n == index) {
                Handle h = load(*e);
                c.error = h ? OSErr(noErr) : OSErr(memFullErr);
                return h;
            }
        }
    }
    c.error = resNotFound;
    return nil;
}

OSErr ResError() {
    return chain().error;
}

SInt16 CurResFile() {
    return chain().current;
}

void UseResFile(SInt16 refNum) {
    Chain& c = chain();
    // 0 is accepted and leaves no file current: lookups then find nothing and addResource fails.
    if (refNum != 0 && indexOf(refNum) < 0) {
        c.error = resFNotFound;
        return;
    }
    c.current = refNum;
    c.error = noErr;
}

SInt16 OpenResFileAtPath(const char* posixPath) {
    if (!posixPath) {
        setResError(resFNotFound);
        return -1;
    }
    // Opened at the end so that tellg gives the size before anything is read; the seek below goes
    // back to the start.
    std::ifstream in(posixPath, std::ios::binary | std::ios::ate);
    if (!in) {
        setResError(resFNotFound);
        return -1;
    }
    // Data offsets are 24 bits wide, so no real resource file comes near this.
    if (in.tellg() > std::streamoff(kMaxFileSize)) {
        std::fprintf(stderr, "Resource Manager: %s is too large for a resource file\n", posixPath);
        setResError(mapReadErr);
        return -1;
    }
    in.seekg(0);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (in.bad()) {
        setResError(resFNotFound);
        return -1;
    }
    resmap::ResourceFile parsed;
    std::string why;
    if (!resmap::parseResourceFile(bytes.data(), bytes.size(), parsed, why)) {
        std::fprintf(stderr, "Resource Manager: %s: %s\n", posixPath, why.c_str());
        setResError(mapReadErr);
        return -1;
    }
    // No writer is passed, so changes to this file are not written to disk.
    return registerFile(std::move(parsed), posixPath, nullptr);
}

// Goes from the executable to the resource file beside its folder: /A/My.app/Contents/MacOS/My
// gives /A/My.app/Contents/Resources/My.rsrc. A path with no slash, or one that ends in a slash,
// gives an empty string.
std::string ApplicationResFilePath(const char* exePath) {
    std::string exe;
    if (exePath) {
        exe = exePath;
    } else {
        exe = processes::executableOf(getpid());
        if (exe.empty())
            return {};
    }
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos || slash + 1 == exe.size())
        return {};
    std::string name = exe.substr(slash + 1);
    std::string dir = exe.substr(0, slash); // .../Contents/MacOS
    size_t up = dir.rfind('/');
    std::string contents = up == std::string::npos ? "." : dir.substr(0, up);
    return contents + "/Resources/" + name + ".rsrc";
}

OSErr OpenApplicationResFile(const char* exePath) {
    std::string path = ApplicationResFilePath(exePath);
    if (path.empty()) {
        setResError(resFNotFound);
        return resFNotFound;
    }
    if (OpenResFileAtPath(path.c_str()) < 0) {
        std::fprintf(stderr, "Resource Manager: cannot open the application's resources %s\n",
                     path.c_str());
        // The failed open has already stored its reason, so this passes on resFNotFound or
        // mapReadErr as the case may be.
        return ResError();
    }
    return noErr;
}

namespace resources {

// Searches as GetResource does, from the current file down. When there is nothing to copy, out
// keeps its former contents.
bool copyResource(ResType type, ResIDT id, std::vector<uint8_t>& out) {
    Handle h = GetResource(type, id);
    if (h == nullptr || *h == nullptr)
        return false;
    auto* p = reinterpret_cast<const uint8_t*>(*h);
    out.assign(p, p + GetHandleSize(h));
    ReleaseResource(h); // the copy is all the caller needs
    return true;
}

} // namespace resources
