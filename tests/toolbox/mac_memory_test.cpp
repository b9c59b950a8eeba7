/*
 * Checks that handles keep their contents through resizing, and that failures show in MemError.
 */
#include <MacMemory.h>

#include <gtest/gtest.h>

#include <cstring>

TEST(MacMemory, HandlesKeepTheirBytesWhenResized) {
    Handle h = NewHandle(4);
    ASSERT_NE(h, nil);
    std::memcpy(*h, "abcd", 4);
    SetHandleSize(h, 100000);
    ASSERT_EQ(MemError(), noErr);
    EXPECT_EQ(GetHandleSize(h), 100000);
    EXPECT_EQ(std::memcmp(*h, "abcd", 4), 0);
    SetHandleSize(h, 2);
    EXPECT_EQ(GetHandleSize(h), 2);
    EXPECT_EQ(std::memcmp(*h, "ab", 2), 0);
    DisposeHandle(h);

    Handle empty = NewHandleClear(0);
    ASSERT_NE(empty, nil);
    // An empty handle still points to a block, so it differs from nil.
    EXPECT_NE(*empty, nil);
    EXPECT_EQ(GetHandleSize(empty), 0);
    DisposeHandle(empty);

    EXPECT_EQ(NewHandle(-1), nil);
    // Read before the next call, which sets its own result.
    EXPECT_EQ(MemError(), memFullErr);
    EXPECT_EQ(GetHandleSize(nil), 0);
    EXPECT_EQ(MemError(), nilHandleErr);
}
