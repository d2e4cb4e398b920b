// The scanner's warnings: written at once when not held, gathered and
// written in order when held, and lines repeated from the buffer only while
// they are in it.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "text_engine/utf8_warnings.h"

namespace {

// The expected line, built with snprintf independently of the digit cache. A seven-digit value
// makes 22 characters, well within the 32 bytes.
std::string line_of(Uint32 value) {
    char line[32];
    snprintf(line, sizeof line, "WARNING octet=%d\n", (int)value);
    return line;
}

TEST(Utf8Warnings, NotHeldEachLineIsWrittenAtOnce) {
    testing::internal::CaptureStderr();
    utf8_warn(0x1F600);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING octet=128512\n");
}

TEST(Utf8Warnings, HeldLinesComeOutAtTheOutermostReleaseInOrder) {
    // Values of every length and each side of each power of ten, up to the
    // longest a line in the buffer takes (the scanner's largest is 0x1FFFFF).
    const Uint32 values[] = {0x10000, 0x1F600,  0x1F640, 0x1F600, 99999, 100000,  999999,
                             1000000, 0x1FFFFF, 0x10040, 0x10000, 7,     0,       9,
                             10,      99,       100,     9999,    10000, 9999999, 1010101};
    std::string expected;
    testing::internal::CaptureStderr();
    utf8_warnings_hold();
    utf8_warnings_hold();
    for (Uint32 value : values) {
        utf8_warn(value);
        expected += line_of(value);
    }
    utf8_warnings_release();
    fputs("|", stderr); // nothing may come out before this
    utf8_warnings_release();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "|" + expected);
}

// A few values at once, of five, six and seven digits, over and over until
// the buffer has to be written out between them.
TEST(Utf8Warnings, ValuesTogetherComeOutAsOneByOne) {
    const Uint32 values[] = {0x10000, 99999, 100000, 0x1F600, 999999, 1000000, 0x1FFFFF, 0x10FFFF};
    std::string expected;
    testing::internal::CaptureStderr();
    utf8_warnings_hold();
    for (int round = 0; round < 2000; ++round) {
        int count = 1 + round % 8;
        utf8_warn_each(values + 8 - count, count);
        for (int i = 8 - count; i < 8; ++i)
            expected += line_of(values[i]);
    }
    utf8_warnings_release();
    utf8_warn_each(values, 2); // not held: at once
    expected += line_of(values[0]) + line_of(values[1]);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
}

TEST(Utf8Warnings, MoreLinesThanTheBufferHoldsComeOutWhole) {
    std::string expected;
    testing::internal::CaptureStderr();
    utf8_warnings_hold();
    // Each value has five digits and makes a line of 20 bytes, 100,000 bytes in all. Lines may
    // come out before the release, but none may be lost, split or reordered.
    for (Uint32 value = 0x10000; value < 0x10000 + 5000; ++value) {
        utf8_warn(value);
        expected += line_of(value);
    }
    utf8_warnings_release();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
}

TEST(Utf8Warnings, RepeatCopiesTheLinesBetweenTwoMarks) {
    testing::internal::CaptureStderr();
    utf8_warnings_hold();
    utf8_warn(0x10001);
    Uint64 first = utf8_warnings_mark();
    utf8_warn(0x1F600);
    utf8_warn(0x1F601);
    Uint64 last = utf8_warnings_mark();
    utf8_warn(0x10002);
    // The copy is appended at the end, after the line for 0x10002, and not beside the lines it
    // repeats.
    EXPECT_EQ(utf8_warnings_repeat(first, last), 0);
    // Marks in reverse order, or one past the newest line, are refused with -1 and add nothing to
    // the output.
    EXPECT_EQ(utf8_warnings_repeat(last, first), -1);
    EXPECT_EQ(utf8_warnings_repeat(first, utf8_warnings_mark() + 1), -1);
    utf8_warnings_release();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line_of(0x10001) + line_of(0x1F600) +
                                                          line_of(0x1F601) + line_of(0x10002) +
                                                          line_of(0x1F600) + line_of(0x1F601));
}

TEST(Utf8Warnings, RepeatRefusesLinesAlreadyWrittenOut) {
    testing::internal::CaptureStderr();
    utf8_warnings_hold();
    Uint64 first = utf8_warnings_mark();
    utf8_warn(0x1F600);
    Uint64 last = utf8_warnings_mark();
    std::string expected = line_of(0x1F600);
    // These 2,000 lines, 40,000 bytes, push the first one out of the buffer. Its marks are still
    // in order but can no longer be served.
    for (Uint32 value = 0x10000; value < 0x10000 + 2000; ++value) {
        utf8_warn(value);
        expected += line_of(value);
    }
    EXPECT_EQ(utf8_warnings_repeat(first, last), -1);
    utf8_warnings_release();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    EXPECT_EQ(utf8_warnings_repeat(first, last), -1) << "not held";
}

} // namespace
