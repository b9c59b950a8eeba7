// What the stand-ins read of another process: whom it acts as and who started it.
#include <ProcessIds.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// A program that acts as root for another user (as a set-user-ID one does) is root's
// process, started by that user; a process that is gone has neither.
TEST(ProcessUsers, EffectiveAndRealUserOfAProcess) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to start a process for another user";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        char ok = setresuid(65534, 0, 0) == 0 ? 1 : 0;
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    ASSERT_EQ(ok, 1);

    uid_t effective = 1, real = 1;
    EXPECT_TRUE(processes::userOf(child, effective));
    EXPECT_TRUE(processes::realUserOf(child, real));
    EXPECT_EQ(effective, 0u);
    EXPECT_EQ(real, 65534u);

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(processes::userOf(child, effective));
    EXPECT_FALSE(processes::realUserOf(child, real));
}
