// Runs a probe program with its arguments as they are (no shell) and returns its output
// lines; the probe must end with status 0.
#pragma once

#include <gtest/gtest.h>

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Ties the child's standard output to a pipe, drains it to end of file, and only then reaps the
// child and splits the text.
extern char** environ;

inline std::vector<std::string> runProbe(const std::string& exe,
                                         const std::vector<std::string>& args) {
    std::vector<std::string> lines;
    // argv only borrows the strings' buffers, so exe and args must stay unchanged until the spawn.
    std::vector<char*> argv = {const_cast<char*>(exe.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return lines;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    int err = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Reading ends only when no write end is open; keeping this one would make the loop below wait
    // forever.
    close(out[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    close(out[0]);
    EXPECT_EQ(err, 0);
    // No child exists to wait for here.
    if (err != 0)
        return lines;
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    size_t start = 0;
    // "0\n1 x\n" gives "0" and "1 x"; an unterminated last line is added below.
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}
