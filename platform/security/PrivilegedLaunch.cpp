#include "PrivilegedLaunch.h"

#include "Authorization.h"
#include "SystemTools.h"

#include <PosixIO.h>
#include <ProcessIds.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace security {

namespace {

// Variables the started program keeps as they are.
const char* const kKeptVariables[] = {
    "DISPLAY",    "XAUTHORITY",        "WAYLAND_DISPLAY",    "XDG_RUNTIME_DIR",
    "HOME",       "TOOLBOX_ROOT",      "IOKIT_REGISTRY_DIR", "APPLE_EVENTS_DIR",
    "PP_DISPLAY", "PP_AUTOMATION_DIR", "GESTALT_SYSV",       "AUTHORIZATION_ANSWER",
};

// Never the starter's PATH: a root program must not find its tools in the user's folders.
const char kSafePath[] = "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

bool endsWith(const std::string& text, const char* tail) {
    size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// XDG_CONFIG_HOME, XDG_DESKTOP_DIR, XDG_DATA_DIRS and the like.
bool isXdgFolder(const std::string& name) {
    return name.rfind("XDG_", 0) == 0 &&
           (endsWith(name, "_HOME") || endsWith(name, "_DIR") || endsWith(name, "_DIRS"));
}

bool isKept(const std::string& name) {
    for (const char* kept : kKeptVariables)
        if (name == kept)
            return true;
    return isXdgFolder(name);
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

void putText(std::vector<std::uint8_t>& out, const std::string& text) {
    putU32(out, std::uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool u32(std::uint32_t* value) {
        if (size - pos < 4)
            return false;
        *value = 0;
        for (int i = 0; i < 4; ++i)
            *value |= std::uint32_t(data[pos + i]) << (8 * i);
        pos += 4;
        return true;
    }
    bool text(std::string* out) {
        std::uint32_t n = 0;
        if (!u32(&n) || n > size - pos)
            return false;
        out->assign(reinterpret_cast<const char*>(data + pos), n);
        pos += n;
        return out->find('\0') == std::string::npos;
    }
    std::size_t left() const { return size - pos; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
};

// The helper's channel may reach it as pipes, relayed by sudo: writeAll writes those too.
bool writeAll(int fd, const void* buf, std::size_t size) {
    return support::writeAll(fd, buf, size) == support::IoResult::ok;
}

// False on an error or on the end before `size` bytes.
bool readAll(int fd, void* buf, std::size_t size) {
    return support::readAll(fd, buf, size) == support::IoResult::ok;
}

// Requests are small; a length past this is a broken peer, not a request.
constexpr std::uint32_t kMaxRequest = 1 << 20;

bool hasTerminal() {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool isSet(const char* name) {
    const char* value = getenv(name);
    return value && *value;
}

void waitFor(pid_t pid) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// A user ID written in decimal, as sudo and pkexec write it; nothing for anything else.
std::optional<uid_t> uidFrom(const char* text) {
    if (!text || !*text || std::strlen(text) > 10)
        return std::nullopt;
    unsigned long long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return std::nullopt;
        value = value * 10 + unsigned(*p - '0');
    }
    if (value >= (unsigned long long)uid_t(-1))
        return std::nullopt;
    return uid_t(value);
}

// Who asked the elevation for this helper: sudo and pkexec say so, and otherwise it is the
// real user of the process that started it (root, when root started it directly).
uid_t helperCaller() {
    for (const char* name : {"SUDO_UID", "PKEXEC_UID"})
        if (std::optional<uid_t> uid = uidFrom(getenv(name)))
            return *uid;
    uid_t parent = 0;
    return processes::realUserOf(getppid(), parent) ? parent : 0;
}

} // namespace

uid_t invokingUser() {
    uid_t real = getuid();
    // Only root's environment comes from a privileged start or from root itself: anyone
    // else's claim to act for another user means nothing.
    if (real != 0 || geteuid() != 0)
        return real;
    for (const char* name : {kInvokingUserVariable, "SUDO_UID", "PKEXEC_UID"})
        if (std::optional<uid_t> uid = uidFrom(getenv(name)))
            return *uid;
    return 0;
}

void setInvokingUser(std::vector<std::string>& envp, uid_t uid) {
    std::string prefix = std::string(kInvokingUserVariable) + "=";
    std::erase_if(envp, [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
    envp.push_back(prefix + std::to_string(uid));
}

ActAsInvokingUser::ActAsInvokingUser() {
    uid_t user = invokingUser();
    needed = geteuid() == 0 && user != 0;
    if (!needed)
        return;
    // The user's own groups, so that nothing of root's groups is left to write with.
    struct passwd pw, *found = nullptr;
    std::vector<char> buf(16384);
    if (getpwuid_r(user, &pw, buf.data(), buf.size(), &found) != 0 || !found)
        return;
    std::vector<gid_t> groups(64);
    int count = int(groups.size());
    if (getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        if (getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0)
            return;
    }
    groups.resize(size_t(count));

    savedGid = getegid();
    int saved = getgroups(0, nullptr);
    savedGroups.resize(size_t(saved > 0 ? saved : 0));
    if (saved < 0 || getgroups(saved, savedGroups.data()) != saved)
        return;
    savedDumpable = prctl(PR_GET_DUMPABLE);
    if (setgroups(groups.size(), groups.data()) != 0 || setegid(pw.pw_gid) != 0 ||
        seteuid(user) != 0) {
        restore();
        return;
    }
    // A change of the effective user makes the process undumpable, which would hand its
    // /proc entries to root and out of the user's reach: the toolbox reads its own there.
    prctl(PR_SET_DUMPABLE, 1);
    changed = true;
}

ActAsInvokingUser::~ActAsInvokingUser() {
    if (changed)
        restore();
}

void ActAsInvokingUser::restore() {
    // The saved user ID is still root's, so these cannot be refused.
    (void)!seteuid(0);
    (void)!setegid(savedGid);
    (void)!setgroups(savedGroups.size(), savedGroups.data());
    if (savedDumpable >= 0)
        prctl(PR_SET_DUMPABLE, savedDumpable);
}

std::vector<std::string> cleanEnvironment(const char* const* environ) {
    std::vector<std::string> env;
    env.push_back(kSafePath);
    for (const char* const* entry = environ; entry && *entry; ++entry) {
        const char* eq = std::strchr(*entry, '=');
        if (!eq)
            continue;
        std::string name(*entry, size_t(eq - *entry));
        if (!isKept(name))
            continue;
        bool seen = false;
        for (const std::string& have : env)
            seen = seen || have.compare(0, name.size() + 1, name + "=") == 0;
        // The first of duplicate entries is the one getenv would see.
        if (!seen)
            env.push_back(*entry);
    }
    return env;
}

int launchDetached(const LaunchRequest& request) {
    if (request.path.empty() || request.path[0] != '/' || request.argv.empty())
        return EINVAL;
    // Everything the children use is made before the fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<char*> argv, envp;
    for (const std::string& arg : request.argv)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    for (const std::string& var : request.envp)
        envp.push_back(const_cast<char*>(var.c_str()));
    envp.push_back(nullptr);
    long maxFd = sysconf(_SC_OPEN_MAX);
    if (maxFd < 0 || maxFd > 65536)
        maxFd = 65536;

    // The start's errno comes back through this pipe; a successful exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return errno;
    pid_t child = fork();
    if (child < 0) {
        int err = errno;
        close(report[0]);
        close(report[1]);
        return err;
    }
    if (child == 0) {
        close(report[0]);
        setsid();
        pid_t grandchild = fork();
        if (grandchild != 0) {
            if (grandchild < 0) {
                int err = errno;
                (void)!write(report[1], &err, sizeof err);
            }
            _exit(0);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction dfl;
        std::memset(&dfl, 0, sizeof dfl);
        dfl.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig)
            sigaction(sig, &dfl, nullptr);
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0 && null != 0) {
            dup2(null, 0);
            close(null);
        }
        // Nothing of the starter's but the report pipe, which closes on exec.
        if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
            for (int fd = 3; fd < maxFd; ++fd)
                if (fd != report[1])
                    close(fd);
        execve(request.path.c_str(), argv.data(), envp.data());
        int err = errno;
        (void)!write(report[1], &err, sizeof err);
        _exit(127);
    }
    close(report[1]);
    // The middle child ends at once; its child belongs to init from then on.
    waitFor(child);
    int err = 0;
    ssize_t n;
    do
        n = read(report[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    close(report[0]);
    return n == ssize_t(sizeof err) ? err : 0;
}

std::vector<std::uint8_t> encodeLaunchRequest(const LaunchRequest& request) {
    std::vector<std::uint8_t> out;
    putU32(out, std::uint32_t(request.argv.size()));
    putU32(out, std::uint32_t(request.envp.size()));
    putText(out, request.path);
    for (const std::string& arg : request.argv)
        putText(out, arg);
    for (const std::string& var : request.envp)
        putText(out, var);
    return out;
}

bool decodeLaunchRequest(const std::uint8_t* data, std::size_t size, LaunchRequest* request) {
    Reader in(data, size);
    std::uint32_t argc = 0, envc = 0;
    if (!in.u32(&argc) || !in.u32(&envc) || argc == 0)
        return false;
    // Every text takes at least its four length bytes.
    if ((std::uint64_t(argc) + envc + 1) * 4 > in.left())
        return false;
    LaunchRequest req;
    if (!in.text(&req.path) || req.path.empty() || req.path[0] != '/')
        return false;
    req.argv.resize(argc);
    for (std::string& arg : req.argv)
        if (!in.text(&arg))
            return false;
    req.envp.resize(envc);
    for (std::string& var : req.envp)
        if (!in.text(&var) || var.find('=') == std::string::npos)
            return false;
    if (in.left() != 0)
        return false;
    *request = std::move(req);
    return true;
}

std::vector<std::string> elevationCommand() {
    SystemFacts facts = currentSystemFacts();
    std::string pkexec = findSystemTool("pkexec", facts);
    std::string sudo = findSystemTool("sudo", facts);
    bool graphical = isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
    if (graphical && !pkexec.empty())
        return {pkexec};
    if (!sudo.empty()) {
        // Without a terminal sudo can only ask through the user's askpass program.
        if (!hasTerminal() && isSet("SUDO_ASKPASS"))
            return {sudo, "-A", "--"};
        return {sudo, "--"};
    }
    if (!pkexec.empty())
        return {pkexec};
    return {};
}

OSStatus HelperSession::start(const std::vector<std::string>& elevation) {
    stop();
    std::string self = processes::executableOf(getpid());
    if (self.empty())
        return errAuthorizationInternal;
    std::vector<std::string> command = elevation;
    command.push_back(self);
    command.push_back(kHelperArgument);
    std::vector<char*> argv;
    for (std::string& arg : command)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return errAuthorizationInternal;
    pid_t child = fork();
    if (child < 0) {
        close(pair[0]);
        close(pair[1]);
        return errAuthorizationInternal;
    }
    if (child == 0) {
        // The helper talks on its standard input and output; sudo and pkexec pass both on.
        dup2(pair[1], 0);
        dup2(pair[1], 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pair[1]);
    char ready = 0;
    if (readAll(pair[0], &ready, 1) && ready == 'R') {
        sock = pair[0];
        pid = child;
        return errAuthorizationSuccess;
    }
    close(pair[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 126)
        return errAuthorizationCanceled;
    return errAuthorizationDenied;
}

int HelperSession::launch(const LaunchRequest& request) {
    if (sock < 0)
        return EPIPE;
    std::vector<std::uint8_t> body = encodeLaunchRequest(request);
    if (body.size() > kMaxRequest)
        return E2BIG;
    std::uint32_t length = std::uint32_t(body.size());
    std::int32_t reply = 0;
    if (!writeAll(sock, &length, sizeof length) || !writeAll(sock, body.data(), body.size()) ||
        !readAll(sock, &reply, sizeof reply)) {
        stop();
        return EPIPE;
    }
    return reply;
}

void HelperSession::stop() {
    if (sock >= 0) {
        close(sock);
        sock = -1;
    }
    // The helper ends as soon as it sees the socket closed.
    if (pid > 0) {
        waitFor(pid);
        pid = -1;
    }
}

int serveHelperRequests(int in, int out) {
    if (geteuid() != 0)
        return 1;
    const uid_t caller = helperCaller();
    const char ready = 'R';
    if (!writeAll(out, &ready, 1))
        return 1;
    for (;;) {
        std::uint32_t length = 0;
        if (!readAll(in, &length, sizeof length))
            return 0;
        if (length > kMaxRequest)
            return 1;
        std::vector<std::uint8_t> body(length);
        if (!readAll(in, body.data(), body.size()))
            return 1;
        LaunchRequest request;
        std::int32_t reply = EINVAL;
        if (decodeLaunchRequest(body.data(), body.size(), &request)) {
            // The caller does not get to say whom the started program acts for.
            setInvokingUser(request.envp, caller);
            reply = launchDetached(request);
        }
        if (!writeAll(out, &reply, sizeof reply))
            return 1;
    }
}

namespace {

// A program linked with this library, started with kHelperArgument alone, serves as the
// helper and never reaches its own main. Runs before the program's own initialisers.
__attribute__((constructor(101))) void helperEntry(int argc, char** argv, char**) {
    if (argc != 2 || std::strcmp(argv[1], kHelperArgument) != 0)
        return;
    signal(SIGPIPE, SIG_IGN);
    int in = fcntl(0, F_DUPFD_CLOEXEC, 3);
    int out = fcntl(1, F_DUPFD_CLOEXEC, 3);
    // Started programs must not inherit the channel: they get /dev/null and the error output.
    int null = open("/dev/null", O_RDONLY);
    if (in < 0 || out < 0 || null < 0)
        _exit(1);
    dup2(null, 0);
    dup2(2, 1);
    close(null);
    _exit(serveHelperRequests(in, out));
}

} // namespace

} // namespace security
