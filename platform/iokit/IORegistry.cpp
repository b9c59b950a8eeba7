#include <IORegistry.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>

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

ListResult listServices(const std::string& dir, std::string_view className,
                        std::vector<RegisteredService>& out) {
    out.clear();
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return errno == ENOENT ? ListResult::ok : ListResult::failed;
    while (dirent* e = ::readdir(d)) {
        std::string_view name, cls;
        name = e->d_name;
        uint64_t n;
        if (parseServiceName(name, cls, n) && cls == className)
            out.push_back({n, dir + "/" + std::string(name)});
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const RegisteredService& a, const RegisteredService& b) {
        return a.number < b.number;
    });
    return ListResult::ok;
}

} // namespace iokit
