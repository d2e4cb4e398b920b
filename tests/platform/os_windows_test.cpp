// The operating-system seam's Windows side where it differs from POSIX: the
// user's application data folders, drive letters and both separators,
// devices, stamps in the system's 100 ns, hidden files, the ANSI code page
// and the console's quit events.
#include "tests/platform/os_fixture.h"

#include <errno.h>
#include <string.h>

#include "platform/windows_os.h"

namespace {

// Runs the os_ calls on the real system and compares the text, numbers and errno they give with
// exact expected values. Much of it is table driven: a struct holds one case, a fixture class
// hands it to the test body through GetParam, and INSTANTIATE_TEST_SUITE_P lists the rows. Tests
// on the Os fixture build their files with its path and write helpers and set variables with env.
// Where a refusal's errno is checked, it is often set to 0 first, so that a value left by an
// earlier call cannot pass for the expected one.
struct PlaceCase {
    const char *what;
    const char *local;   // LOCALAPPDATA, null for unset
    const char *roaming; // APPDATA, null for unset
    const char *state;
    const char *config;
    int error; // 0 when a place is given
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// base beside the one Os already has.
class OsPlaces : public Os, public testing::WithParamInterface<PlaceCase> {};

TEST_P(OsPlaces, FollowTheApplicationDataFolders) {
    const PlaceCase &c = GetParam();
    // Both variables are set or unset in every row, so the values of the account running the test
    // never decide the result.
    env("LOCALAPPDATA", c.local);
    env("APPDATA", c.roaming);
    char state[OS_PATH_MAX], config[OS_PATH_MAX];
    errno = 0;
    int got_state = os_state_file("positions", state, sizeof state);
    // Saved at once, because errno is reset for the second call and would no longer tell why the
    // first one failed.
    int state_error = errno;
    errno = 0;
    int got_config = os_config_file("lectov.conf", config, sizeof config);
    // Rows with an error hold null for the expected paths, so the test has to return before the
    // comparisons below.
    if (c.error) {
        EXPECT_EQ(got_state, -1);
        EXPECT_EQ(state_error, c.error);
        EXPECT_EQ(got_config, -1);
        EXPECT_EQ(errno, c.error);
        return;
    }
    ASSERT_EQ(got_state, 0);
    ASSERT_EQ(got_config, 0);
    EXPECT_STREQ(state, c.state);
    EXPECT_STREQ(config, c.config);
}

// Three characters plus OS_PATH_MAX of them, so the folder alone overflows the buffer before any
// file name is added. The rows keep only its c_str(), so the string must outlive the tests that
// read them.
static const std::string LONG_BASE = "C:\\" + std::string(OS_PATH_MAX, 'x');

// The state file follows LOCALAPPDATA and the config file APPDATA. A share path counts as
// absolute; unset, relative and overlong values are all refused with the same ENOENT. The lambda
// turns what into the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Environment, OsPlaces,
    testing::Values(
        PlaceCase{"both", "C:\\Users\\a\\AppData\\Local", "C:\\Users\\a\\AppData\\Roaming",
                  "C:\\Users\\a\\AppData\\Local\\lectov\\positions",
                  "C:\\Users\\a\\AppData\\Roaming\\lectov\\lectov.conf", 0},
        PlaceCase{"unc", "\\\\server\\share\\l", "\\\\server\\share\\r",
                  "\\\\server\\share\\l\\lectov\\positions",
                  "\\\\server\\share\\r\\lectov\\lectov.conf", 0},
        PlaceCase{"nothing", nullptr, nullptr, nullptr, nullptr, ENOENT},
        PlaceCase{"relative", "rel", "rel", nullptr, nullptr, ENOENT},
        PlaceCase{"too_long", LONG_BASE.c_str(), LONG_BASE.c_str(), nullptr, nullptr, ENOENT}),
    [](const testing::TestParamInfo<PlaceCase> &info) { return std::string(info.param.what); });

// Why no state file is named, naming the variable looked at and what is
// wrong with it.
TEST_F(Os, TheReasonForNoStateFileNamesTheVariable) {
    const struct {
        const char *local, *reason;
    } cases[] = {
        {nullptr, "LOCALAPPDATA is not set"},
        {"rel", "LOCALAPPDATA is \"rel\", not an absolute path"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.local ? c.local : "(unset)");
        env("LOCALAPPDATA", c.local);
        char file[OS_PATH_MAX], reason[256];
        EXPECT_EQ(os_state_file("positions", file, sizeof file), -1);
        // Asked right after the refused call, while the variable still has the value the reason
        // has to quote.
        ASSERT_EQ(os_state_reason(reason, sizeof reason), 0);
        EXPECT_STREQ(reason, c.reason);
    }
}

// The expected path is built from the running program's own full path, so the current folder plays
// no part. Only the name is compared; the font itself is not opened.
TEST_F(Os, DefaultFontIsBesideTheProgram) {
    char font[OS_PATH_MAX];
    ASSERT_EQ(os_default_font_file(font, sizeof font), 0);
    wchar_t program[OS_PATH_MAX];
    GetModuleFileNameW(nullptr, program, OS_PATH_MAX);
    std::string expected = std::filesystem::path(program).parent_path().string() + "\\unifont.bin";
    EXPECT_EQ(std::string(font), expected);
}

TEST_F(Os, MakeParentsMakesEveryMissingFolder) {
    // Mixes both separators in one path. The last part, positions, is the file's own name and must
    // not be created as a folder.
    std::string file = path("a\\b/c\\positions");
    ASSERT_EQ(os_make_parents(file.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(path("a\\b\\c")));
    EXPECT_FALSE(std::filesystem::exists(file));
    // Folders that already exist are no error, so callers may repeat the call.
    EXPECT_EQ(os_make_parents(file.c_str()), 0);
    write("plain", "x");
    // A plain file stands where a folder is needed, so nothing can be made below it.
    EXPECT_EQ(os_make_parents(path("plain\\inside\\file").c_str()), -1);
}

struct ParentCase {
    const char *path;
    const char *parent;
};

class OsParent : public testing::TestWithParam<ParentCase> {};

TEST_P(OsParent, IsTheTextBeforeTheLastSeparator) {
    char out[OS_PATH_MAX];
    ASSERT_EQ(os_parent_folder(GetParam().path, out, sizeof out), 0);
    EXPECT_STREQ(out, GetParam().parent);
}

// A root keeps its separator and is its own parent: "C:\\a" gives "C:\\", and so does "C:\\". A
// separator at the very end is not the one that splits, so "a\\b\\" gives "a". A bare name gives
// ".", and a share's root keeps its backslash as a drive's does.
INSTANTIATE_TEST_SUITE_P(
    Paths, OsParent,
    testing::Values(ParentCase{"C:\\a\\b\\c.txt", "C:\\a\\b"}, ParentCase{"C:\\a", "C:\\"},
                    ParentCase{"C:\\", "C:\\"}, ParentCase{"C:/a/b", "C:/a"}, ParentCase{"a", "."},
                    ParentCase{"a\\b\\", "a"},
                    ParentCase{"\\\\server\\share\\x", "\\\\server\\share\\"}));

// The word in what both names the test and picks the setup in its body.
struct RefusedRead {
    const char *what;
    int error;
};

class OsReadRefuses : public Os, public testing::WithParamInterface<RefusedRead> {};

TEST_P(OsReadRefuses, WithTheReason) {
    const RefusedRead &c = GetParam();
    std::string what = c.what, file = path("file");
    // "missing" matches no branch, so nothing is created at the path. "too_long" writes 101 bytes
    // against the limit of 100 passed below, one more than is allowed.
    if (what == "folder")
        ASSERT_TRUE(std::filesystem::create_directory(file));
    else if (what == "device")
        file = "NUL";
    else if (what == "too_long")
        write("file", std::string(101, 'x'));
    char *bytes = nullptr;
    size_t size = 0;
    errno = 0;
    EXPECT_EQ(os_read_file(file.c_str(), 100, &bytes, &size), -1);
    EXPECT_EQ(errno, c.error);
    // A refused read leaves the pointer null, so there is nothing to free.
    EXPECT_EQ(bytes, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OsReadRefuses,
    testing::Values(RefusedRead{"missing", ENOENT}, RefusedRead{"folder", EINVAL},
                    RefusedRead{"device", EINVAL}, RefusedRead{"too_long", EFBIG}),
    [](const testing::TestParamInfo<RefusedRead> &info) { return std::string(info.param.what); });

TEST_F(Os, StampsTellAChangedFile) {
    write("book", "one");
    OsFileStamp a, b;
    ASSERT_EQ(os_file_stamp(path("book").c_str(), &a), 0);
    EXPECT_EQ(a.size, 3u);
    // Same length as "one", so the size stays 3 and only the modification time can tell the two
    // apart.
    write("book", "two");
    HANDLE file = CreateFileA(path("book").c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // 12345.0000678 s after 1970, in 100 ns since 1601.
    ULONGLONG ticks = 116444736000000000ULL + 12345ULL * 10000000ULL + 678;
    // FILETIME takes the 64-bit count as two 32-bit halves, the low one first.
    FILETIME written = {(DWORD)ticks, (DWORD)(ticks >> 32)};
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
    ASSERT_EQ(os_file_stamp(path("book").c_str(), &b), 0);
    EXPECT_EQ(b.size, 3u);
    // The stamp counts nanoseconds since 1970: the 678 extra ticks of 100 ns become 67800.
    EXPECT_EQ(b.modified, 12345 * 1000000000LL + 67800);
    EXPECT_EQ(os_file_stamp(path("none").c_str(), &b), -1);
}

TEST_F(Os, ListFolderGivesKindsAndMarksHiddenFiles) {
    write("a.txt", "x");
    write(".dotted.txt", "x");
    write("hidden.txt", "x");
    ASSERT_TRUE(SetFileAttributesA(path("hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(std::filesystem::create_directory(path("sub")));
    write("\xE6\x96\x87.txt", "x"); // 文.txt
    // Keyed by name, so the order in which the system lists the folder does not matter.
    std::map<std::string, std::pair<int, int>> seen;
    ASSERT_EQ(os_list_folder(
                  dir.c_str(),
                  [](void *arg, const OsEntry *e) {
                      (*(std::map<std::string, std::pair<int, int>> *)arg)[e->name] = {e->kind,
                                                                                       e->hidden};
                      // Zero asks for the next entry; another value would end the listing early.
                      return 0;
                  },
                  &seen),
              0);
    // A leading dot marks a file hidden even without the attribute, and the attribute does so
    // without a dot.
    std::map<std::string, std::pair<int, int>> want = {{"a.txt", {OS_ENTRY_FILE, 0}},
                                                       {".dotted.txt", {OS_ENTRY_FILE, 1}},
                                                       {"hidden.txt", {OS_ENTRY_FILE, 1}},
                                                       {"sub", {OS_ENTRY_FOLDER, 0}},
                                                       {"\xE6\x96\x87.txt", {OS_ENTRY_FILE, 0}}};
    EXPECT_EQ(seen, want);
}

// The system's codes for a write that finds no room, as the writes report them.
TEST(OsFiles, AFullDiskIsADiskFull) {
    for (DWORD code : {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL})
        EXPECT_EQ(os_disk_full(os_errno_from(code)), 1) << code;
    EXPECT_EQ(os_disk_full(os_errno_from(ERROR_ACCESS_DENIED)), 0);
}

TEST(OsText, LocaleEncodingIsTheAnsiCodePage) {
    char name[64];
    ASSERT_EQ(os_locale_encoding(name, sizeof name), 0);
    // Every program's manifest makes it UTF-8.
    EXPECT_EQ(GetACP(), (UINT)CP_UTF8);
    // The name is the one iconv uses, not a code page number.
    EXPECT_STREQ(name, "UTF-8");
}

struct CodePageCase {
    const char *encoding;
    // A std::string rather than a char pointer, since UTF-16 text holds zero bytes that would cut
    // it short.
    std::string legacy;
    std::string utf8;
};

class OsCodePages : public testing::TestWithParam<CodePageCase> {};

// The system's code pages under iconv's names.
TEST_P(OsCodePages, ConvertAsTheSystemDoes) {
    const CodePageCase &c = GetParam();
    OsConverter *converter = os_converter_open(c.encoding);
    ASSERT_NE(converter, nullptr) << c.encoding;
    const char *in = c.legacy.data();
    size_t in_left = c.legacy.size();
    char buffer[64];
    char *out = buffer;
    size_t out_left = sizeof buffer;
    EXPECT_EQ(os_convert(converter, &in, &in_left, &out, &out_left), 0u);
    EXPECT_EQ(std::string(buffer, (size_t)(out - buffer)), c.utf8);
    os_converter_close(converter);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, OsCodePages,
    testing::Values(
        CodePageCase{"WINDOWS-1252", "caf\xE9 \x93q\x94", "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D"},
        CodePageCase{"ISO-8859-5", "\xB0", "\xD0\x90"}, CodePageCase{"KOI8-R", "\xE1", "\xD0\x90"},
        CodePageCase{"WINDOWS-1251", "\xC0", "\xD0\x90"},
        CodePageCase{"BIG5", "\xA4\xA4", "\xE4\xB8\xAD"},
        CodePageCase{"SHIFT_JIS", "\x93\xFA", "\xE6\x97\xA5"},
        CodePageCase{"EUC-KR", "\xB0\xA1", "\xEA\xB0\x80"},
        CodePageCase{"GB18030", "\xC4\xE3", "\xE4\xBD\xA0"},
        CodePageCase{"UTF-16LE", std::string("A\0\x3D\xD8\x00\xDE", 6), "A\xF0\x9F\x98\x80"},
        CodePageCase{"UTF-16BE", std::string("\0A", 2), "A"}),
    [](const testing::TestParamInfo<CodePageCase> &info) {
        // Test names may not hold a hyphen, so KOI8-R is shown as KOI8_R.
        std::string name = info.param.encoding;
        for (char &ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

// An invalid sequence stops the conversion at it, after what came before.
TEST(OsText, InvalidSequenceStopsWhereItStands) {
    OsConverter *sjis = os_converter_open("SHIFT_JIS");
    ASSERT_NE(sjis, nullptr);
    // The literal is split because a hex escape takes every hex digit that follows, and the c
    // would become part of \x20.
    const std::string text = "ab\x81\x20"
                             "c";
    const char *in = text.data();
    size_t in_left = text.size();
    char buffer[16];
    char *out = buffer;
    size_t out_left = sizeof buffer;
    EXPECT_EQ(os_convert(sjis, &in, &in_left, &out, &out_left), (size_t)-1);
    EXPECT_EQ(errno, EILSEQ);
    EXPECT_EQ(in - text.data(), 2);
    EXPECT_EQ(std::string(buffer, (size_t)(out - buffer)), "ab");
    // No room: E2BIG with what fitted written.
    in = "\x93\xFA\x93\xFA";
    in_left = 4;
    out = buffer;
    // Each of the two characters needs three bytes in UTF-8. Four bytes of room take one whole
    // character and leave the fourth unused, so 2 input bytes remain and 3 are written.
    out_left = 4;
    EXPECT_EQ(os_convert(sjis, &in, &in_left, &out, &out_left), (size_t)-1);
    EXPECT_EQ(errno, E2BIG);
    EXPECT_EQ(in_left, 2u);
    EXPECT_EQ(out - buffer, 3);
    os_converter_close(sjis);
}

// The console's Ctrl-Break reaches the handler on a thread of the system's.
TEST(OsQuit, AConsoleEventSetsTheNumberAndTheStatus) {
    if (!GetConsoleWindow() && !AllocConsole())
        GTEST_SKIP() << "no console window to send Ctrl-Break to (Wine gives a program whose "
                        "streams are pipes a console of its own that takes no console events)";
    // Must come before the event is sent, as the default handling of Ctrl-Break ends the process.
    os_quit_catch();
    EXPECT_EQ(os_quit_requested(), 0);
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0));
    // The handler runs on another thread, so the flag is polled every 10 ms, for about two seconds
    // at most.
    for (int waited = 0; waited < 2000 && !os_quit_requested(); waited += 10)
        Sleep(10);
    EXPECT_EQ(os_quit_requested(), 2);
    // 128 + 2, the shell's convention for a program ended by signal 2.
    EXPECT_EQ(os_quit_status(0), 130);
    os_quit_release();
}

} // namespace
