// The version record and the caller's version check, with what it prints.
#include "tests/mapped_files/mmap_fixture.h"

namespace {

// Checks that the library hands out one constant version record, 1.0.0, and how _SDL_mmap_ok
// judges the numbers a caller was compiled with against it. The check returns 1 to accept and 0 to
// refuse, and it explains itself on stderr, not through SDL's error string, so each row compares
// the result and the captured text.
TEST(Version, RecordIsOneConstant) {
    const SDL_mmap_version *version = SDL_mmap_linked_version();
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version, SDL_mmap_linked_version());
    EXPECT_EQ(version->major, 1);
    EXPECT_EQ(version->minor, 0);
    EXPECT_EQ(version->patch, 0);
}

struct VersionCase {
    int major, minor, patch;
    int result;
    const char *printed;
};

class VersionCheck : public testing::TestWithParam<VersionCase> {};

TEST_P(VersionCheck, PrintsAndDecides) {
    const VersionCase &c = GetParam();
    SDL_SetError("untouched");
    // The capture encloses just the call and ends when the text is fetched, so output from
    // elsewhere stays out of the comparison.
    testing::internal::CaptureStderr();
    int result = _SDL_mmap_ok(c.major, c.minor, c.patch);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(printed, c.printed);
    EXPECT_STREQ(SDL_GetError(), "untouched");
}

const char *const MAJOR = "Linked version of SDL_mmap has a different major version\n";
const char *const MINOR = "Linked version of SDL_mmap has a smaller minor version\n";

// The major number must be equal and the minor no larger than the linked one. 0.5.5 fails both
// tests but prints only the major message, so the first failure ends the check. A larger patch is
// accepted with a warning, even beside a smaller minor as in 1.-1.9, and a smaller patch passes
// silently.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionCheck,
    testing::Values(VersionCase{1, 0, 0, 1, ""}, VersionCase{2, 0, 0, 0, MAJOR},
                    VersionCase{0, 5, 5, 0, MAJOR}, VersionCase{-1, 0, 0, 0, MAJOR},
                    VersionCase{1, 1, 0, 0, MINOR}, VersionCase{1, 1, 7, 0, MINOR},
                    VersionCase{1, -1, 9, 1, "Warning, compiled with 1.-1.9 but linked 1.0.0\n"},
                    VersionCase{1, 0, 3, 1, "Warning, compiled with 1.0.3 but linked 1.0.0\n"},
                    VersionCase{1, 0, -2, 1, ""},
                    VersionCase{SDL_MMAP_MAJOR_VERSION, SDL_MMAP_MINOR_VERSION, SDL_MMAP_PATCHLEVEL,
                                1, ""}));

} // namespace
