// The simulated driver as a person runs it.
#include <FakeDriver.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A running child process and the read end of its standard output. finish() must be called once
// for each Child, to reap the process and close the stream.
struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
};

Child launch(const std::vector<std::string>& args) {
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    Child run;
    run.pid = ::fork();
    if (run.pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        // execv wants an array of non-const char pointers ending in null. The strings stay owned
        // by args, which outlives the call in the child's copy of memory.
        std::vector<char*> argv{const_cast<char*>(MODEMSIM_PATH)};
        for (auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(MODEMSIM_PATH, argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent has closed its own write end by now. Otherwise reads would never see end of file,
    // even after the child has exited.
    run.out = ::fdopen(pipeFds[0], "r");
    return run;
}

// The newline is kept, so an empty result means end of file and not a blank line.
std::string readLine(FILE* f) {
    char buf[512];
    return std::fgets(buf, sizeof buf, f) ? buf : "";
}

int finish(Child& run) {
    int status = 0;
    ::waitpid(run.pid, &status, 0);
    std::fclose(run.out);
    // A child killed by a signal gives -1, which keeps it apart from a normal exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(ModemsimProcess, PrintsReadyServesAndCleansUpOnEitherSignal) {
    testing_iokit::TempRegistry registry;
    for (int sig : {SIGTERM, SIGINT}) {
        Child run = launch({"--class", "com_brellwick_kemuusb"});
        std::string socket = registry.path("com_brellwick_kemuusb-1.sock");
        // Reading this line also waits for the child to be ready. The stat that follows needs the
        // socket to exist by the time the line is printed.
        EXPECT_EQ(readLine(run.out), "modemsim ready: " + socket + "\n");
        struct stat st;
        EXPECT_EQ(::stat(socket.c_str(), &st), 0);
        ::kill(run.pid, sig);
        // This blocks until the child closes its output, and expects end of file with no further
        // text.
        EXPECT_EQ(std::string(readLine(run.out)), ""); // nothing more on standard output
        EXPECT_EQ(finish(run), 0);
        EXPECT_NE(::stat(socket.c_str(), &st), 0);
    }
}

TEST(ModemsimProcess, BadArgumentsAndScenariosExitWithAnError) {
    testing_iokit::TempRegistry registry;
    std::string bad = registry.path("bad.json");
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the child reads it.
    std::ofstream(bad) << "{\"line\": {\"idleMs\": \"soon\"}}";
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--class", "com_other"},
             {"--colour"},
             {"--scenario", registry.path("missing.json")},
             {"--scenario", bad},
         }) {
        Child run = launch(args);
        EXPECT_EQ(readLine(run.out), "");
        // Status 2 is the program's own error exit. A failed exec would give 127 instead, so a
        // missing binary cannot pass for a rejected argument.
        EXPECT_EQ(finish(run), 2) << args[0];
    }
}
