// A program for privileged starts to run: appends what it was given (its arguments, its
// environment and its process ID) as one record to $TOOLBOX_ROOT/argdump.log. With an
// argument "--hold" it then stays until $TOOLBOX_ROOT/release exists or
// $TOOLBOX_ROOT is gone (at most 30 s).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv) {
    const char* root = getenv("TOOLBOX_ROOT");
    if (!root)
        return 2;
    std::string record;
    bool hold = false;
    for (int i = 0; i < argc; ++i) {
        record += std::string("arg:") + argv[i] + "\n";
        hold = hold || std::strcmp(argv[i], "--hold") == 0;
    }
    for (char** env = environ; *env; ++env)
        record += std::string("env:") + *env + "\n";
    record += "pid:" + std::to_string(getpid()) + "\nend\n";
    std::string log = std::string(root) + "/argdump.log";
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return 3;
    // One write, so that records of programs started together do not mix.
    if (write(fd, record.data(), record.size()) != ssize_t(record.size()))
        return 4;
    close(fd);
    std::string release = std::string(root) + "/release";
    // A test that has removed its sandbox wants nothing more either.
    for (int i = 0;
         hold && i < 3000 && access(release.c_str(), F_OK) != 0 && access(root, F_OK) == 0; ++i)
        usleep(10000);
    return 0;
}
