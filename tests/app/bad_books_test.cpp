/* Bad books on the command line: each is reported or shown, and the good
 * book after it still shows. The program's own start-up, argument loop and
 * shut-down run in a child process, with one window-close event queued for
 * every book that is expected to show: a book that shows when it should not
 * leaves the viewer waiting (the child is killed at a deadline), and one that does not
 * show when it should leaves its event in the queue. */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "app/lectov_main.h"
#include "app_support.h"
#include "tests/support/system_test.h"

namespace {

const off_t GIB = 0x40000000;

/* lectov_start, lectov_arguments and lectov_finish, as lectov_main runs
 * them; after the arguments the child adds one line telling the window title
 * and how many events are still queued. */
ChildRun run_books(const std::vector<std::string> &books, int shows, unsigned seconds) {
    return run_child(
        [&] {
            std::vector<char *> argv;
            argv.push_back(strdup("lectov"));
            for (const std::string &book : books)
                argv.push_back(strdup(book.c_str()));
            argv.push_back(nullptr);
            Program program;
            if (lectov_start(&program, (int)argv.size() - 1, argv.data()) != 0)
                _exit(1);
            for (int i = 0; i < shows; i++) {
                SDL_Event quit;
                memset(&quit, 0, sizeof quit);
                quit.type = SDL_QUIT;
                if (SDL_PushEvent(&quit) != 0)
                    _exit(2);
            }
            lectov_arguments(&program, (int)argv.size() - 1, argv.data());
            fprintf(stderr, "\n[title \"%s\", %d queued]\n", window_title().c_str(),
                    queued_events());
            lectov_finish(&program);
            _exit(0);
        },
        seconds);
}

/* The scanner warns once per character above U+FFFF on every pass. */
std::string without_warnings(const std::string &errors) {
    return std::regex_replace(errors, std::regex("WARNING octet=[0-9]+\n"), "");
}

const char GOOD_TEXT[] = "A good book after a bad one.\n";
const char SHOWN[] = "Book has [0-9]+ pages\n";
const char DECODED[] = "Book is in [-A-Z0-9]+, shown as UTF-8\nBook has [0-9]+ pages\n";
const char NOT_MAPPED[] = "(Couldn't mmap [^\n]* \\([^\n]*\\): [^\n]*|Couldn't read length of "
                          "file|Couldn't map into memory|Couldn't pageify text!)\n";

struct BadBook {
    const char *name;
    /* Makes the book in dir and returns its path; "" to skip. */
    std::function<std::string(const TempDir &dir)> make;
    bool shows;
    const char *message;           /* what the program says about it, a regular expression */
    unsigned seconds;              /* the child is killed after this long */
    const char *lacking = nullptr; /* what the system lacks when make skips */
};

std::string sparse_file(const TempDir &dir, off_t size, const std::string &head,
                        const std::string &tail, const char *name = "sparse.txt") {
    std::string path = dir.file(name, "");
    std::error_code error;
    std::filesystem::resize_file(path, (uintmax_t)size, error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_TRUE(write_file_at(path, 0, head));
    EXPECT_TRUE(write_file_at(path, (uint64_t)(size - (off_t)tail.size()), tail));
    return path;
}

std::string repeated(const std::string &piece, int times) {
    std::string text;
    for (int i = 0; i < times; i++)
        text += piece;
    return text;
}

const BadBook BAD_BOOKS[] = {
    {"program", [](const TempDir &) { return std::string(LECTOV_PROGRAM); }, true, SHOWN, 60},
    {"latin1",
     [](const TempDir &dir) {
         return dir.file("latin1.txt", repeated("Fran\xE7"
                                                "ais, na\xEF"
                                                "ve, caf\xE9 \xE0 la carte; "
                                                "\xA9 \xBD \xFF\xFE\n",
                                                200));
     },
     true, DECODED, 60},
    {"utf8_stress",
     [](const TempDir &) {
         std::string path = std::string(LECTOV_SHARED_BOOKS) + "/UTF-8-test.txt";
         return std::filesystem::exists(path) ? path : std::string();
     },
     true, SHOWN, 60, "no " LECTOV_SHARED_BOOKS "/UTF-8-test.txt"},
    /* As the man page and the README say: an empty file, or one whose copy
     * is empty, can't be mapped; a UTF-8 mark alone is nothing to show. */
    {"empty", [](const TempDir &dir) { return dir.file("empty.txt", ""); }, false,
     "Couldn't map into memory\n", 60},
    {"utf16_mark_only", [](const TempDir &dir) { return dir.file("mark16.txt", "\xFF\xFE"); },
     false, "Couldn't map into memory\n", 60},
    {"utf32_mark_only",
     [](const TempDir &dir) { return dir.file("mark32.txt", std::string("\0\0\xFE\xFF", 4)); },
     false, "Couldn't map into memory\n", 60},
    {"utf8_mark_only", [](const TempDir &dir) { return dir.file("mark8.txt", "\xEF\xBB\xBF"); },
     false, "Couldn't pageify text!\n", 60},
    {"only_dropped_characters",
     [](const TempDir &dir) {
         return dir.file("dropped.txt",
                         repeated("\xC2\xA0\xEF\xBB\xBF\xE2\x80\x8B\xE2\x80\x8D", 4096));
     },
     false, "Couldn't pageify text!\n", 60},
    {"fifo",
     [](const TempDir &dir) {
         std::string path = dir.path + "/pipe.txt";
         if (make_fifo(path) == 0)
             return path;
         EXPECT_EQ(errno, ENOSYS) << "no FIFO made";
         return std::string();
     },
     false, NOT_MAPPED, 60, "this system's folders hold no FIFOs (Windows)"},
    /* The largest book there is: all of it is paginated and its first page
     * drawn, NUL bytes (a hole in the file) included. */
    {"exactly_1_gib",
     [](const TempDir &dir) {
         return sparse_file(dir, GIB, "Chapter 1\n\nIt begins here.\n", "\nThe end.\n");
     },
     true, SHOWN, 600},
    /* Within the bound on disk, past it in UTF-8: its two letters grow by a
     * byte each. That is sure once they are converted, and said on a line
     * of its own, naming the book. */
    {"latin1_growing_past_1_gib",
     [](const TempDir &dir) {
         return sparse_file(dir, GIB, "Chapter 1\n\nIt begins h\xE9re, caf\xE9.\n", "\nThe end.\n",
                            "growing.txt");
     },
     false,
     "Memory model is too small to map this file: [^\n]*/growing\\.txt, converted from "
     "ISO-8859-1\n",
     60},
    {"one_byte_over_1_gib",
     [](const TempDir &dir) { return sparse_file(dir, GIB + 1, "Chapter 1\n", "\nThe end.\n"); },
     false, "Memory model is too small to map this file", 60},
};

class BadBookOnCommandLine : public ::testing::TestWithParam<BadBook> {};

TEST_P(BadBookOnCommandLine, IsReportedAndTheNextBookShows) {
    const BadBook &bad = GetParam();
    TempDir dir;
    std::string path = bad.make(dir);
    if (path.empty()) {
        ASSERT_NE(bad.lacking, nullptr) << "the case made no book";
        GTEST_SKIP() << bad.lacking;
    }
    std::string good = dir.file("good.txt", GOOD_TEXT);

    ChildRun run = run_books({path, good}, bad.shows ? 2 : 1, bad.seconds);
    ASSERT_EQ(run.status, 0) << "the child did not finish (a viewer left waiting?):\n"
                             << run.errors;
    std::string want = std::string("Display is \\(45,24\\)\n") + bad.message +
                       "Book has 1 pages\n\n\\[title \"good.txt \\[1/1\\]\", 0 queued\\]\n";
    EXPECT_TRUE(std::regex_match(without_warnings(run.errors), std::regex(want)))
        << "got:\n"
        << run.errors.substr(0, 2000) << "\nwanted:\n"
        << want;
}

INSTANTIATE_TEST_SUITE_P(BadBooks, BadBookOnCommandLine, ::testing::ValuesIn(BAD_BOOKS),
                         [](const ::testing::TestParamInfo<BadBook> &info) {
                             return std::string(info.param.name);
                         });

/* Every bad book that does not show, one after another on the real
 * program's command line: all reported, in order, and the result is 0. */
TEST(BadBooksProgram, AllReportedInOrderAndTheResultIsZero) {
    TempDir dir;
    std::vector<std::string> books;
    std::string want = "Display is \\(45,24\\)\n";
    for (const BadBook &bad : BAD_BOOKS) {
        if (bad.shows)
            continue;
        std::string path = bad.make(dir);
        if (path.empty()) /* a shared book that is not there */
            continue;
        books.push_back(path);
        want += bad.message;
    }
    ChildRun run = run_program(LECTOV_PROGRAM, books, dir.path);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(std::regex_match(run.errors, std::regex(want))) << "got:\n"
                                                                << run.errors << "\nwanted:\n"
                                                                << want;
}

/* A copy of the program in a tree of its own, with a font file of the wrong
 * size where the program looks first (font_beside_program), run from a
 * folder beside its own, where no other candidate exists. */
struct FontCase {
    const char *name;
    size_t size;
};

class WrongSizeFont : public ::testing::TestWithParam<FontCase> {};

TEST_P(WrongSizeFont, IsRefusedWithAMessageAndTheResultIsOne) {
    TempDir dir;
    std::filesystem::create_directories(dir.path + "/bin");
    /* The program finds its font through its own resolved path. */
    std::string bin = std::filesystem::canonical(dir.path + "/bin").string();
    std::string font = font_beside_program(bin);
    std::filesystem::create_directories(
        std::filesystem::path(font).lexically_normal().parent_path());
    std::string program =
        dir.path + "/bin/" + std::filesystem::path(LECTOV_PROGRAM).filename().string();
    std::filesystem::copy_file(LECTOV_PROGRAM, program);
    {
        /* The real font's first bytes, so that only the size is wrong. */
        std::ifstream real(LECTOV_BUILD_FONT, std::ios::binary);
        ASSERT_TRUE(real) << LECTOV_BUILD_FONT;
        std::vector<char> bytes(GetParam().size, '\xFF');
        real.read(bytes.data(), (std::streamsize)bytes.size());
        std::ofstream out(font, std::ios::binary);
        out.write(bytes.data(), (std::streamsize)bytes.size());
    }
    std::string book = dir.file("book.txt", GOOD_TEXT);

    std::filesystem::create_directories(dir.path + "/work");
    ChildRun run = run_program(program, {book}, dir.path + "/work");
    EXPECT_EQ(run.status, 1) << run.errors;
    std::string want = "Font file " + font + " has " + std::to_string(GetParam().size) +
                       " bytes, expected 2113536; ignored\n"
                       "Couldn't find or open unifont.bin\n"
                       "Couldn't open charactron with default font\n";
    EXPECT_EQ(run.errors, want);
}

const FontCase FONT_CASES[] = {
    {"only_the_tables", 16384},
    {"one_byte_short", 2113535},
    {"one_byte_long", 2113537},
    {"one_page", 4096},
};

INSTANTIATE_TEST_SUITE_P(Fonts, WrongSizeFont, ::testing::ValuesIn(FONT_CASES),
                         [](const ::testing::TestParamInfo<FontCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
