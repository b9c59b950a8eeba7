#include <IORegistry.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <mutex>

namespace iokit {

std::string registryDirectory() {
    const char* dir = std::getenv("IOKIT_REGISTRY_DIR");
    return dir && *dir ? dir : "/run/iokit-registry";
}

bool parseServiceName(std::string_view fileName, std::string_view& className, uint64_t& number) {
    constexpr std::string_view suffix = ".sock";
    if (fileName.size() <= suffix.size() || !fileName.ends_with(suffix))
        return false;
    std::string_view stem = fileName.substr(0, fileName.size() - suffix.size());
    size_t dash = stem.rfind('-');
    if (dash == std::string_view::npos || dash == 0)
        return false;
    std::string_view digits = stem.substr(dash + 1);
    // 19 digits always fit in 64 bits.
    if (digits.empty() || digits.size() > 19 || (digits.size() > 1 && digits[0] == '0'))
        return false;
    uint64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + uint64_t(c - '0');
    }
    className = stem.substr(0, dash);
    number = n;
    return true;
}

std::string serviceFileName(std::string_view className, uint64_t number) {
    return std::string(className) + "-" + std::to_string(number) + ".sock";
}

namespace {

struct Entry {
    std::string className;
    uint64_t number;
    std::string path;
};

bool entryBefore(const Entry& a, const Entry& b) {
    return a.className != b.className ? a.className < b.className : a.number < b.number;
}

// The last listing of the folder, kept while the folder's modification time says it
// cannot have changed. A listing is only trusted when it was read clearly after that
// time, since file systems stamp changes with a coarse clock: a change made in the same
// tick as the stamp would otherwise go unnoticed.
struct Listing {
    std::string dir;
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    bool trusted = false;
    std::vector<Entry> entries; // every service socket, of any class, by class and number
};

int64_t nanoseconds(const timespec& t) {
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// How long after a change its stamp may still be handed out again: a few ticks of the
// coarse clock that stamps files, and two seconds where the stamps hold whole seconds.
int64_t trustMarginNs(const timespec& mtime) {
    if (mtime.tv_nsec == 0)
        return 2'000'000'000;
    static const int64_t margin = [] {
        timespec tick{};
        if (::clock_getres(CLOCK_REALTIME_COARSE, &tick) != 0)
            return int64_t(200'000'000);
        return std::max<int64_t>(4 * nanoseconds(tick), 20'000'000);
    }();
    return margin;
}

std::mutex gListingLock;
Listing gListing;

bool sameFolder(const Listing& l, const std::string& dir, const struct stat& st) {
    return l.trusted && l.dir == dir && l.dev == st.st_dev && l.ino == st.st_ino &&
           l.mtime.tv_sec == st.st_mtim.tv_sec && l.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

void appendClass(const std::vector<Entry>& entries, std::string_view className,
                 std::vector<RegisteredService>& out) {
    auto first =
        std::lower_bound(entries.begin(), entries.end(), className,
                         [](const Entry& e, std::string_view c) { return e.className < c; });
    for (auto it = first; it != entries.end() && it->className == className; ++it)
        out.push_back({it->number, it->path});
}

} // namespace

bool recentlyListed(const std::string& dir) {
    std::lock_guard<std::mutex> guard(gListingLock);
    return gListing.trusted && gListing.dir == dir;
}

ListResult listServices(const std::string& dir, std::string_view className,
                        std::vector<RegisteredService>& out) {
    out.clear();
    struct stat st;
    bool missing = false;
    int looked = ::stat(dir.c_str(), &st);
    if (looked != 0 || !S_ISDIR(st.st_mode)) {
        missing = looked != 0 && errno == ENOENT;
        std::lock_guard<std::mutex> guard(gListingLock);
        gListing.trusted = false;
        return missing ? ListResult::ok : ListResult::failed;
    }

    {
        std::lock_guard<std::mutex> guard(gListingLock);
        if (sameFolder(gListing, dir, st)) {
            appendClass(gListing.entries, className, out);
            return ListResult::ok;
        }
    }
    timespec readAt;
    ::clock_gettime(CLOCK_REALTIME, &readAt);
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return errno == ENOENT ? ListResult::ok : ListResult::failed;
    std::vector<Entry> entries;
    while (dirent* e = ::readdir(d)) {
        std::string_view cls;
        uint64_t n;
        if (parseServiceName(e->d_name, cls, n))
            entries.push_back({std::string(cls), n, dir + "/" + e->d_name});
    }
    ::closedir(d);
    std::sort(entries.begin(), entries.end(), entryBefore);
    appendClass(entries, className, out);
    std::lock_guard<std::mutex> guard(gListingLock);
    gListing.dir = dir;
    gListing.dev = st.st_dev;
    gListing.ino = st.st_ino;
    gListing.mtime = st.st_mtim;
    gListing.trusted = !entries.empty() &&
                       nanoseconds(readAt) - nanoseconds(st.st_mtim) > trustMarginNs(st.st_mtim);
    gListing.entries = std::move(entries);
    return ListResult::ok;
}

} // namespace iokit
