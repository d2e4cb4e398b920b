// open_default_font in directory trees laid out like an installation: copies
// of default_font_probe run in <root>/bin with the working directory
// <root>/work/sub, so that the candidates are
//   1. the font beside the program: <root>/bin/../share/lectov/unifont.bin,
//      or <root>/bin/unifont.bin on Windows (font_beside_program)
//   2. <root>/work/unifont.bin   3. <root>/work/sub/unifont.bin
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/program_run.h"
#include "tests/support/system_test.h"
#include "tests/text_engine/font_support.h"
#include "text_engine/charactron.h"

namespace fs = std::filesystem;

namespace {

// What one probe run wrote; run() checks the exit status itself, so it is not kept here.
struct ProbeRun {
    std::string out;
    std::string err;
};

class DefaultFontTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string made = make_temporary_folder("lectov-default-font-");
        ASSERT_FALSE(made.empty());
        // Resolves symbolic links in the temporary path, because the refusal warnings are compared
        // character for character with paths built from root.
        root = fs::canonical(made);
        fs::create_directories(root / "bin");
        installed = font_beside_program((root / "bin").string());
        // Normalising folds bin/../share into share to find the folder to make; installed itself
        // keeps its "..", the spelling that the expected warnings use.
        fs::create_directories(fs::path(installed).lexically_normal().parent_path());
        fs::create_directories(root / "work/sub");
        // The probe must run from a copy inside root/bin, since candidate 1 is looked for relative
        // to the program.
        fs::copy_file(LECTOV_TEST_FONT_PROBE,
                      root / ("bin/" + fs::path(LECTOV_TEST_FONT_PROBE).filename().string()));
    }
    void TearDown() override {
        fs::remove_all(root);
    }
    // A font-sized file whose first byte tells it apart.
    static void font_file(const fs::path &path, unsigned char mark,
                          size_t size = CHARACTRON_FONT_SIZE) {
        // Zero bytes throughout, so only the mark tells one font from another; a size of 0 leaves
        // no byte to mark.
        std::string bytes(size, '\0');
        if (size)
            bytes[0] = (char)mark;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a probe can open it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ProbeRun run(const fs::path &program, const std::vector<std::string> &args = {}) {
        ProgramRun ran = program_run(program.string(), args, (root / "work/sub").string());
        // EXPECT rather than ASSERT: gtest's fatal assertions need a function that returns void.
        EXPECT_EQ(ran.status, 0) << ran.errors;
        return {ran.out, ran.errors};
    }
    ProbeRun probe(const std::vector<std::string> &args = {}) {
        return run(root / ("bin/" + fs::path(LECTOV_TEST_FONT_PROBE).filename().string()), args);
    }

    fs::path root;
    std::string installed; // candidate 1
};

// The full report for a font marked 0x11: the second call gives the same pointer over a single
// mapping, closing drops that mapping, and a new search finds the font again.
const char *const FOUND_11 = "found 11 same 1 mappings 1\nclosed mappings 0\nagain 11\n";

TEST_F(DefaultFontTest, CandidatesKeepTheirOrder) {
    font_file(installed, 0x11);
    font_file(root / "work/unifont.bin", 0x22);
    font_file(root / "work/sub/unifont.bin", 0x33);
    ProbeRun r = probe();
    EXPECT_EQ(r.out, FOUND_11);
    EXPECT_EQ(r.err, "");

    // Taking away the winner each time must bring up the next candidate, 0x22 and then 0x33.
    fs::remove(installed);
    r = probe();
    EXPECT_EQ(r.out, "found 22 same 1 mappings 1\nclosed mappings 0\nagain 22\n");

    fs::remove(root / "work/unifont.bin");
    r = probe();
    EXPECT_EQ(r.out, "found 33 same 1 mappings 1\nclosed mappings 0\nagain 33\n");
    EXPECT_EQ(r.err, "");
}

// One candidate is too short and one is a single byte too long (2113536 + 1 = 2113537); both must
// be passed over for the third.
TEST_F(DefaultFontTest, RefusesAFontOfTheWrongSize) {
    font_file(installed, 0x11, 100);
    font_file(root / "work/unifont.bin", 0x22, CHARACTRON_FONT_SIZE + 1);
    font_file(root / "work/sub/unifont.bin", 0x33);
    ProbeRun r = probe();
    EXPECT_EQ(r.out, "found 33 same 1 mappings 1\nclosed mappings 0\nagain 33\n");
    const std::string &first = installed;
    // Both warnings come twice because the probe searches twice, at its first call and after
    // closing. The call in between returns the font already open and warns of nothing.
    EXPECT_EQ(r.err, "Font file " + first + " has 100 bytes, expected 2113536; ignored\n" +
                         "Font file ../unifont.bin has 2113537 bytes, expected 2113536; ignored\n" +
                         "Font file " + first + " has 100 bytes, expected 2113536; ignored\n" +
                         "Font file ../unifont.bin has 2113537 bytes, expected 2113536; ignored\n");
}

TEST_F(DefaultFontTest, MissingFontIsReportedAndSearchedAgain) {
    ProbeRun r = probe();
    EXPECT_EQ(r.out, "none\n");
    EXPECT_EQ(r.err, "Couldn't find or open unifont.bin\n");

    // The probe renames this file to unifont.bin in its working directory, making it candidate 3.
    // The failed first search must not be remembered; the message appears once because only that
    // search fails.
    font_file(root / "staged.bin", 0x44);
    r = probe({(root / "staged.bin").string()});
    EXPECT_EQ(r.out, "none\nfound 44 same 1 mappings 1\nclosed mappings 0\nagain 44\n");
    EXPECT_EQ(r.err, "Couldn't find or open unifont.bin\n");
}

// A program in the build tree's bin/ finds the build's font from any working
// directory.
TEST_F(DefaultFontTest, BuildTreeProgramFindsTheBuildFont) {
    ASSERT_EQ(build_font().size(), (size_t)CHARACTRON_FONT_SIZE) << LECTOV_TEST_FONT;
    // Two hex digits and the terminating null, in the form in which the probe prints the first
    // byte.
    char mark[3];
    std::snprintf(mark, sizeof mark, "%02x", build_font()[0]);
    // Runs the probe where it was built, not the copy under root, so that the search starts from
    // the build tree's bin/.
    ProbeRun r = run(LECTOV_TEST_FONT_PROBE);
    EXPECT_EQ(r.out, std::string("found ") + mark +
                         " same 1 mappings 1\nclosed mappings 0\nagain " + mark + "\n");
    EXPECT_EQ(r.err, "");
}

} // namespace
