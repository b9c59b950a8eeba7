#include <Catalog.h>
#include <ErrnoMap.h>
#include <Files.h>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// The one table answers every error as the catalog's own mapping does, so that moving
// the catalog onto it changes no code a caller sees.
TEST(ErrnoMap, AnswersAsTheCatalogDoesForEveryError) {
    for (int e = -1; e < 200; ++e)
        EXPECT_EQ(errnomap::toOSErr(e), catalog::fromErrno(e)) << "errno " << e;
}

// The errors the sidecar store used to call I/O errors, and what it will answer instead.
TEST(ErrnoMap, NamesTheErrorsTheSidecarStoreLacked) {
    const struct {
        int error;
        OSErr code;
    } cases[] = {
        {ENOTDIR, dirNFErr}, {EEXIST, dupFNErr}, {EFBIG, dskFulErr},
        {ELOOP, permErr},    {EIO, ioErr},       {EXDEV, ioErr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errnomap::toOSErr(c.error), c.code) << "errno " << c.error;
}

} // namespace
