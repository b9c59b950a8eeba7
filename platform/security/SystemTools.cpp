#include "SystemTools.h"

#include <ProcessIds.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace security {

namespace {

struct MacTool {
    const char* macPath;
    const char* name;
    bool ours; // run by runMacTool, not by the system's tool of that name
};

const MacTool kMacTools[] = {
    {"/bin/chmod", "chmod", true},
    {"/usr/sbin/chown", "chown", true},
    {"/usr/bin/touch", "touch", false},
};

const char* const kSystemFolders[] = {"/usr/bin", "/bin", "/usr/sbin", "/sbin"};

// chown's owner operand is its first argument that is no option.
void mapWheel(std::vector<std::string>& args, const SystemFacts& facts) {
    for (std::string& arg : args) {
        if (arg == "--")
            continue;
        if (!arg.empty() && arg[0] == '-')
            continue;
        std::string::size_type colon = arg.find(':');
        if (colon != std::string::npos && arg.compare(colon + 1, std::string::npos, "wheel") == 0)
            arg = arg.substr(0, colon + 1) + facts.groupZero;
        return;
    }
}

// --- chmod modes -----------------------------------------------------------------------

struct ModeAction {
    char op;           // '+', '-' or '='
    mode_t who;        // bits the clause may touch
    bool umasked;      // no "who" given: the umask limits what is set
    mode_t perms;      // r, w, x, s, t
    bool conditionalX; // X: execute only for a folder or what is executable already
    char copyFrom;     // 'u', 'g', 'o' or 0
};

struct Mode {
    bool absolute = false;
    mode_t value = 0;
    std::vector<ModeAction> actions;
};

std::optional<Mode> parseMode(const std::string& text) {
    Mode mode;
    if (!text.empty() && text.find_first_not_of("01234567") == std::string::npos) {
        if (text.size() > 4)
            return std::nullopt;
        mode.absolute = true;
        mode.value = mode_t(std::strtoul(text.c_str(), nullptr, 8));
        return mode;
    }
    size_t i = 0;
    for (;;) {
        mode_t who = 0;
        for (; i < text.size() && std::strchr("ugoa", text[i]); ++i)
            who |= text[i] == 'u'   ? mode_t(S_ISUID | S_IRWXU)
                   : text[i] == 'g' ? mode_t(S_ISGID | S_IRWXG)
                   : text[i] == 'o' ? mode_t(S_ISVTX | S_IRWXO)
                                    : mode_t(07777);
        bool umasked = who == 0;
        if (umasked)
            who = 07777;
        if (i == text.size() || !std::strchr("+-=", text[i]))
            return std::nullopt;
        while (i < text.size() && std::strchr("+-=", text[i])) {
            ModeAction action{text[i++], who, umasked, 0, false, 0};
            if (i < text.size() && std::strchr("ugo", text[i])) {
                action.copyFrom = text[i++];
            } else {
                for (; i < text.size() && std::strchr("rwxXst", text[i]); ++i) {
                    switch (text[i]) {
                    case 'r':
                        action.perms |= 0444;
                        break;
                    case 'w':
                        action.perms |= 0222;
                        break;
                    case 'x':
                        action.perms |= 0111;
                        break;
                    case 'X':
                        action.conditionalX = true;
                        break;
                    case 's':
                        action.perms |= S_ISUID | S_ISGID;
                        break;
                    case 't':
                        action.perms |= S_ISVTX;
                        break;
                    }
                }
            }
            mode.actions.push_back(action);
        }
        if (i == text.size())
            return mode;
        if (text[i++] != ',')
            return std::nullopt;
    }
}

mode_t applyMode(const Mode& mode, mode_t old, bool isFolder, mode_t umaskBits) {
    if (mode.absolute)
        return mode.value;
    mode_t result = old & 07777;
    for (const ModeAction& a : mode.actions) {
        mode_t bits = a.perms;
        if (a.conditionalX && (isFolder || (result & 0111)))
            bits |= 0111;
        if (a.copyFrom) {
            mode_t from = a.copyFrom == 'u'   ? (result >> 6) & 7
                          : a.copyFrom == 'g' ? (result >> 3) & 7
                                              : result & 7;
            bits |= from * 0111;
        }
        bits &= a.who;
        if (a.umasked)
            bits &= ~umaskBits;
        if (a.op == '+')
            result |= bits;
        else if (a.op == '-')
            result &= ~bits;
        else
            result = (result & ~(a.who & 07777)) | bits;
    }
    return result;
}

// --- chown owners ----------------------------------------------------------------------

bool parseId(const std::string& text, unsigned long* id) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    *id = std::strtoul(text.c_str(), nullptr, 10);
    return errno == 0 && *id < 0xFFFFFFFFul;
}

bool parseOwner(const std::string& text, uid_t* uid, gid_t* gid) {
    *uid = uid_t(-1);
    *gid = gid_t(-1);
    std::string::size_type colon = text.find(':');
    std::string user = text.substr(0, colon);
    std::string group = colon == std::string::npos ? "" : text.substr(colon + 1);
    unsigned long id = 0;
    if (!user.empty()) {
        if (struct passwd* pw = getpwnam(user.c_str())) {
            *uid = pw->pw_uid;
            // "user:" names the user's login group as well.
            if (colon != std::string::npos && group.empty())
                *gid = pw->pw_gid;
        } else if (parseId(user, &id)) {
            *uid = uid_t(id);
        } else {
            return false;
        }
    }
    if (!group.empty()) {
        if (struct group* gr = getgrnam(group.c_str()))
            *gid = gr->gr_gid;
        else if (parseId(group, &id))
            *gid = gid_t(id);
        else
            return false;
    }
    return !(user.empty() && group.empty());
}

// --- the walk --------------------------------------------------------------------------

struct Change {
    const char* tool = "";
    bool chmod = false;
    Mode mode;
    mode_t umaskBits = 0;
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
    bool quiet = false;
    bool failed = false;
};

// nftw takes no context of its own; the tool runs one walk at a time.
Change* gChange = nullptr;

void report(const Change& change, const char* path, int err) {
    if (!change.quiet)
        std::fprintf(stderr, "%s: %s: %s\n", change.tool, path, std::strerror(err));
}

// The item itself, never through a link: a link is skipped, and an item swapped for a
// link after it was looked at fails rather than changes the link's target.
void changeItem(Change& change, const char* path, const struct stat& st) {
    if (S_ISLNK(st.st_mode))
        return;
    int rc =
        change.chmod
            ? fchmodat(AT_FDCWD, path,
                       applyMode(change.mode, st.st_mode, S_ISDIR(st.st_mode), change.umaskBits),
                       AT_SYMLINK_NOFOLLOW)
            : fchownat(AT_FDCWD, path, change.uid, change.gid, AT_SYMLINK_NOFOLLOW);
    if (rc != 0) {
        report(change, path, errno);
        change.failed = true;
    }
}

int visit(const char* path, const struct stat* st, int type, struct FTW*) {
    Change& change = *gChange;
    if (type == FTW_NS) {
        report(change, path, errno ? errno : EACCES);
        change.failed = true;
        return 0;
    }
    // A folder that cannot be read still gets its own change.
    if (type == FTW_DNR) {
        report(change, path, EACCES);
        change.failed = true;
    }
    changeItem(change, path, *st);
    return 0;
}

int usage(const char* tool, const char* what) {
    std::fprintf(stderr, "%s: %s\n", tool, what);
    return 1;
}

} // namespace

SystemFacts currentSystemFacts() {
    SystemFacts facts;
    facts.isExecutable = [](const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               access(path.c_str(), X_OK) == 0;
    };
    facts.hasWheel = getgrnam("wheel") != nullptr;
    struct group* zero = getgrgid(0);
    facts.groupZero = zero && zero->gr_name ? zero->gr_name : "0";
    facts.self = processes::executableOf(getpid());
    return facts;
}

std::string findSystemTool(const std::string& name, const SystemFacts& facts) {
    for (const char* folder : kSystemFolders) {
        std::string candidate = std::string(folder) + "/" + name;
        if (facts.isExecutable(candidate))
            return candidate;
    }
    return {};
}

ToolRun mapSystemTool(const std::string& path, const std::vector<std::string>& args,
                      const SystemFacts& facts) {
    ToolRun run{path, args};
    for (const MacTool& tool : kMacTools) {
        if (path != tool.macPath)
            continue;
        if (tool.ours) {
            run.path = facts.self;
        } else if (!facts.isExecutable(path)) {
            std::string found = findSystemTool(tool.name, facts);
            if (!found.empty())
                run.path = found;
        }
        if (std::string(tool.name) == "chown" && !facts.hasWheel)
            mapWheel(run.args, facts);
        break;
    }
    return run;
}

int runMacTool(int argc, char** argv) {
    Change change;
    change.tool = argc > 0 && std::strcmp(argv[0], "/bin/chmod") == 0 ? "chmod" : "chown";
    change.chmod = std::strcmp(change.tool, "chmod") == 0;
    bool recursive = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        }
        for (const char* c = argv[i] + 1; *c; ++c) {
            if (*c == 'R')
                recursive = true;
            else if (*c == 'f')
                change.quiet = true;
            // -h and -P ask for what is done anyway: no link is followed or changed.
            else if (*c != 'h' && *c != 'P')
                return usage(change.tool, "unknown option");
        }
    }
    if (argc - i < 2)
        return usage(change.tool, change.chmod ? "usage: chmod [-R] mode file ..."
                                               : "usage: chown [-R] owner[:group] file ...");
    if (change.chmod) {
        std::optional<Mode> mode = parseMode(argv[i]);
        if (!mode)
            return usage(change.tool, "invalid mode");
        change.mode = *mode;
        change.umaskBits = umask(0);
        umask(change.umaskBits);
    } else if (!parseOwner(argv[i], &change.uid, &change.gid)) {
        return usage(change.tool, "invalid owner");
    }
    gChange = &change;
    for (++i; i < argc; ++i) {
        // A trailing slash would make the system resolve a link that the path names.
        std::string path = argv[i];
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        if (recursive) {
            // FTW_PHYS: links are reported as links, never followed, also the one named.
            if (nftw(path.c_str(), visit, 32, FTW_PHYS) != 0) {
                report(change, path.c_str(), errno);
                change.failed = true;
            }
            continue;
        }
        struct stat st;
        if (fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            report(change, path.c_str(), errno);
            change.failed = true;
            continue;
        }
        changeItem(change, path.c_str(), st);
    }
    gChange = nullptr;
    return change.failed ? 1 : 0;
}

namespace {

// A program linked with this library, started with a Mac tool's path as argument 0 (as
// mapSystemTool has it started), serves as that tool and never reaches its own main.
__attribute__((constructor(101))) void macToolEntry(int argc, char** argv, char**) {
    if (argc < 1 || !argv[0])
        return;
    for (const MacTool& tool : kMacTools)
        if (tool.ours && std::strcmp(argv[0], tool.macPath) == 0)
            _exit(runMacTool(argc, argv));
}

} // namespace

} // namespace security
