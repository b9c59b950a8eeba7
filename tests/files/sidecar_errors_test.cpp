// A sidecar that cannot be written answers the File Manager's code for the error, the
// same code a data fork would give, and leaves no half-written file behind.
#include <ForkStore.h>

#include <Files.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

class SidecarErrors : public ::testing::Test {
protected:
    std::string root;
    int dirfd = -1;

    void SetUp() override {
        char tmpl[] = "/tmp/sidecar-errors-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        dirfd = open(tmpl, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(dirfd, 0);
    }
    void TearDown() override {
        close(dirfd);
        std::string cmd = "rm -rf '" + root + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    // The hidden files a failed write may have left.
    int leftovers() const {
        int n = 0;
        DIR* d = opendir(root.c_str());
        while (dirent* e = readdir(d))
            n += std::string(e->d_name).rfind("._#", 0) == 0;
        closedir(d);
        return n;
    }

    static forks::Metadata withFork(size_t size) {
        forks::Metadata m;
        m.forkLoaded = true;
        m.resourceFork.assign(size, 0x5A);
        m.resourceForkLength = size;
        return m;
    }
};

TEST_F(SidecarErrors, AFileTooLargeForTheLimitIsADiskFull) {
    // EFBIG: the sidecar passes the process's file size limit part-way.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    OSErr err = forks::store().write({dirfd, "big"}, withFork(64 * 1024));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(err, dskFulErr);
    EXPECT_EQ(leftovers(), 0);
    EXPECT_NE(faccessat(dirfd, "._big", F_OK, AT_SYMLINK_NOFOLLOW), 0);
}

TEST_F(SidecarErrors, APlaceBehindAFileIsNoFolder) {
    // ENOTDIR: the sidecar's folder is a plain file.
    int fd = openat(dirfd, "._plain", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(forks::store().write({dirfd, "plain/inside"}, withFork(16)), dirNFErr);
    EXPECT_EQ(forks::store().remove({dirfd, "plain/inside"}), dirNFErr);
    EXPECT_EQ(leftovers(), 0);
}

} // namespace
