/*
 * Checks how the registry folder is turned into services: which file names count, in what order
 * they are yielded, and how soon a change to the folder shows. Most tests go through
 * matchingCount, which walks the public calls from master port to iterator, while sockets come
 * from FakeDriver objects or are stood in for by empty files. Lookups go by name, so an empty file
 * is enough for counting but not for opening. The last tests set the folder's time stamps by hand,
 * to steer when a kept listing may be used again.
 */
#include <FakeDriver.h>
#include <IOKitLib.h>
#include <IORegistry.h>

#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <gtest/gtest.h>

using testing_iokit::FakeDriver;
using testing_iokit::TempRegistry;

// The class is what stands before the last dash, so a-b-0.sock gives a-b and 0. The class may not
// be empty, the number takes digits only with no leading zero, and it has to fit 64 bits, which
// twenty nines do not.
TEST(RegistryNames, ParsesOnlyTheServicePattern) {
    struct Case {
        const char* file;
        bool ok;
        const char* className;
        uint64_t number;
    } cases[] = {
        {"com_brellwick_kelusb-1.sock", true, "com_brellwick_kelusb", 1},
        {"com_brellwick_kelusb-10.sock", true, "com_brellwick_kelusb", 10},
        {"a-b-0.sock", true, "a-b", 0},
        {"com_brellwick_kelusb-01.sock", false, "", 0},
        {"com_brellwick_kelusb-.sock", false, "", 0},
        {"com_brellwick_kelusb-1x.sock", false, "", 0},
        {"com_brellwick_kelusb-1.socket", false, "", 0},
        {"com_brellwick_kelusb.sock", false, "", 0},
        {"-1.sock", false, "", 0},
        {".sock", false, "", 0},
        {"x-99999999999999999999.sock", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string_view cls;
        uint64_t n = 0;
        EXPECT_EQ(iokit::parseServiceName(c.file, cls, n), c.ok) << c.file;
        // The outputs are checked only on success; nothing is expected of them for a refused name.
        if (c.ok) {
            EXPECT_EQ(cls, c.className) << c.file;
            EXPECT_EQ(n, c.number) << c.file;
        }
    }
}

namespace {

// How many services an iterator yields for a class.
size_t matchingCount(const char* className) {
    // Goes through a complete lookup each time and keeps no handle between calls, so two counts in
    // a row show whether the second one noticed a change.
    mach_port_t master = 0;
    EXPECT_EQ(IOMasterPort(MACH_PORT_NULL, &master), KERN_SUCCESS);
    io_iterator_t iterator = 0;
    EXPECT_EQ(IOServiceGetMatchingServices(master, IOServiceMatching(className), &iterator),
              KERN_SUCCESS);
    size_t count = 0;
    // A zero handle marks the end of the iterator. Each service is a handle of its own and is
    // released apart from the iterator.
    while (io_service_t s = IOIteratorNext(iterator)) {
        ++count;
        EXPECT_EQ(IOObjectRelease(s), KERN_SUCCESS);
    }
    EXPECT_EQ(IOObjectRelease(iterator), KERN_SUCCESS);
    return count;
}

void touch(const std::string& path) {
    // The temporary stream closes at the end of the statement, so the file exists on return.
    // Creating it also updates the folder's modification time.
    std::ofstream(path) << "";
}

} // namespace

TEST(Registry, MissingFolderIsAnEmptyRegistry) {
    ::setenv("IOKIT_REGISTRY_DIR", "/tmp/iokit-test-no-such-folder", 1);
    // matchingCount also expects the master port and the matching call to succeed, so a missing
    // folder is no error, just zero services.
    EXPECT_TRUE(matchingCount("com_brellwick_kelusb") == 0);
    ::unsetenv("IOKIT_REGISTRY_DIR");
}

TEST(Registry, SomethingElseInPlaceOfTheFolderFailsTheMasterPort) {
    TempRegistry registry;
    std::string file = registry.path("plain-file");
    touch(file);
    ::setenv("IOKIT_REGISTRY_DIR", file.c_str(), 1);
    mach_port_t master = 0;
    EXPECT_NE(IOMasterPort(MACH_PORT_NULL, &master), KERN_SUCCESS);
    // A null output pointer has its own result, even while the folder is bad as well.
    EXPECT_EQ(IOMasterPort(MACH_PORT_NULL, nullptr), KERN_INVALID_ARGUMENT);
}

TEST(Registry, MatchesTheExactClassInNumericOrder) {
    TempRegistry registry;
    // Registered by hand so that the numbers are ours; each test opens to see which one.
    FakeDriver two("com_x"), ten("com_x"), other("com_xy");
    ASSERT_TRUE(two.start());
    ASSERT_TRUE(ten.start());
    ASSERT_TRUE(other.start());
    // Numbers are given out per class, starting at 1, and the second driver of the class gets 2.
    EXPECT_EQ(two.service.socketPath(), registry.path("com_x-1.sock"));
    EXPECT_EQ(ten.service.socketPath(), registry.path("com_x-2.sock"));
    // Renumber: 2 and 10, so that a text sort would put 10 first.
    ASSERT_EQ(::rename(registry.path("com_x-1.sock").c_str(), registry.path("com_x-2x").c_str()),
              0);
    // The first file was moved aside to com_x-2x because com_x-2.sock was still taken; with this
    // rename that name becomes free. A renamed socket file still leads to the driver that bound
    // it.
    ASSERT_EQ(
        ::rename(registry.path("com_x-2.sock").c_str(), registry.path("com_x-10.sock").c_str()), 0);
    ASSERT_EQ(::rename(registry.path("com_x-2x").c_str(), registry.path("com_x-2.sock").c_str()),
              0);
    // Right class and a number, but the wrong ending, so it must not be counted.
    touch(registry.path("com_x-3.txt"));

    EXPECT_EQ(matchingCount("com_x"), 2u);
    EXPECT_EQ(matchingCount("com_xy"), 1u);
    // A mere prefix of a class name matches nothing.
    EXPECT_EQ(matchingCount("com_"), 0u);

    // The first service yielded is number 2: the driver behind it sees the open.
    mach_port_t master = 0;
    ASSERT_EQ(IOMasterPort(MACH_PORT_NULL, &master), KERN_SUCCESS);
    io_iterator_t iterator = 0;
    ASSERT_EQ(IOServiceGetMatchingServices(master, IOServiceMatching("com_x"), &iterator),
              KERN_SUCCESS);
    io_service_t first = IOIteratorNext(iterator);
    // The service handle stays usable after its iterator is released.
    IOObjectRelease(iterator);
    io_connect_t connect = 0;
    ASSERT_EQ(IOServiceOpen(first, mach_task_self(), 0, &connect), KERN_SUCCESS);
    IOObjectRelease(first);
    EXPECT_EQ(IOServiceClose(connect), KERN_SUCCESS);
    // Number 2 belongs to the first driver. In text order 10 would come first and the open would
    // have gone to the other one.
    EXPECT_EQ(two.openCount(), 1u);
    EXPECT_EQ(ten.openCount(), 0u);
}

TEST(Registry, LookupsAreMadeAfresh) {
    TempRegistry registry;
    EXPECT_EQ(matchingCount("com_x"), 0u);
    {
        FakeDriver driver("com_x");
        ASSERT_TRUE(driver.start());
        EXPECT_EQ(matchingCount("com_x"), 1u);
    }
    // The driver's destructor stopped its service, and the next lookup must no longer find it.
    EXPECT_EQ(matchingCount("com_x"), 0u);
}

TEST(Registry, BadArgumentsFailWithoutCrashing) {
    TempRegistry registry;
    io_iterator_t iterator = 0;
    EXPECT_EQ(IOServiceMatching(nullptr), nullptr);
    EXPECT_NE(IOServiceGetMatchingServices(0, nullptr, &iterator), KERN_SUCCESS);
    EXPECT_NE(IOServiceGetMatchingServices(0, IOServiceMatching("x"), nullptr), KERN_SUCCESS);
    // Here only the master port is wrong: 12345 was never handed out.
    EXPECT_NE(IOServiceGetMatchingServices(12345, IOServiceMatching("x"), &iterator), KERN_SUCCESS);
    // An unknown iterator looks like one at its end and gives 0, while the other calls with an
    // unknown handle return an error.
    EXPECT_EQ(IOIteratorNext(99999), 0u);
    EXPECT_NE(IOObjectRelease(99999), KERN_SUCCESS);
    io_connect_t connect = 0;
    EXPECT_NE(IOServiceOpen(99999, mach_task_self(), 0, &connect), KERN_SUCCESS);
    EXPECT_NE(IOServiceClose(99999), KERN_SUCCESS);
    EXPECT_NE(IOConnectMethodScalarIScalarO(99999, 0, 0, 0), KERN_SUCCESS);
}

// Where stamps hold whole seconds, a change in the same second keeps the folder's stamp:
// a listing is not trusted until that second is well past.
TEST(Registry, FolderStampedInWholeSecondsIsListedAgainWithinTheSecond) {
    TempRegistry registry;
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Both times, access and modification, are set to the current second with no fraction, as a
    // file system with whole-second stamps would store them.
    const timespec stamp[2] = {{now.tv_sec, 0}, {now.tv_sec, 0}};
    // Adds a file and then puts the folder's stamp back, so that the change leaves no trace in it.
    auto changeKeepingTheStamp = [&](const char* file) {
        touch(registry.path(file));
        ASSERT_EQ(::utimensat(AT_FDCWD, registry.dir().c_str(), stamp, 0), 0);
    };
    changeKeepingTheStamp("com_x-1.sock");
    EXPECT_EQ(matchingCount("com_x"), 1u);
    changeKeepingTheStamp("com_x-2.sock");
    // The stamp is the same as at the first count. A lookup that relied on it alone would reuse
    // the old listing and still say 1.
    EXPECT_EQ(matchingCount("com_x"), 2u);
}

// A folder that has not changed for a while is listed once and then only looked at;
// every change to it must still show at the next lookup.
TEST(Registry, UnchangedFolderListingStillFollowsEveryChange) {
    TempRegistry registry;
    // Sets the folder's stamp ten seconds back, so that it counts as unchanged for a while and its
    // listing may be kept.
    auto ageFolder = [&] {
        timespec old[2];
        ::clock_gettime(CLOCK_REALTIME, &old[0]);
        old[0].tv_sec -= 10;
        old[1] = old[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, registry.dir().c_str(), old, 0), 0);
    };
    FakeDriver first("com_x");
    ASSERT_TRUE(first.start());
    ageFolder();
    EXPECT_EQ(matchingCount("com_x"), 1u);
    // The same answer is due again, now that a kept listing of the aged folder may serve it.
    EXPECT_EQ(matchingCount("com_x"), 1u);
    {
        FakeDriver second("com_x");
        ASSERT_TRUE(second.start());
        // Starting the second driver created a file, which moved the folder's stamp from ten
        // seconds ago to now, so the kept listing no longer fits.
        EXPECT_EQ(matchingCount("com_x"), 2u);
        ageFolder();
        EXPECT_EQ(matchingCount("com_x"), 2u);
    }
    // Leaving the scope removed the second driver's socket file, which changes the folder just as
    // adding one does.
    EXPECT_EQ(matchingCount("com_x"), 1u);
    ageFolder();
    EXPECT_EQ(matchingCount("com_x"), 1u);
    first.service.stop();
    EXPECT_EQ(matchingCount("com_x"), 0u);

    // The folder replaced by a file: the master port notices at the latest one lookup on.
    FakeDriver third("com_x");
    ASSERT_TRUE(third.start());
    ageFolder();
    EXPECT_EQ(matchingCount("com_x"), 1u);
    std::string moved = registry.dir() + "-moved";
    ASSERT_EQ(::rename(registry.dir().c_str(), moved.c_str()), 0);
    touch(registry.dir());
    mach_port_t master = 0;
    io_iterator_t iterator = 0;
    // The master port may still succeed once here, and then the matching call has to fail. The
    // next master port call must fail in either case.
    if (IOMasterPort(MACH_PORT_NULL, &master) == KERN_SUCCESS) {
        EXPECT_NE(IOServiceGetMatchingServices(master, IOServiceMatching("com_x"), &iterator),
                  KERN_SUCCESS);
    }
    EXPECT_NE(IOMasterPort(MACH_PORT_NULL, &master), KERN_SUCCESS);
    ::unlink(registry.dir().c_str());
    // The folder goes back to its old path before the locals are destroyed, so that the driver's
    // stop and the folder's own clean-up find it where they expect it.
    ASSERT_EQ(::rename(moved.c_str(), registry.dir().c_str()), 0);
}
