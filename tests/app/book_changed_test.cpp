/* A book or the font cut short on disk while it is mapped: while the book is
 * paginated and while it is shown. A book is left with one line and the next
 * book shows; the font ends the program with one line and status 1. Each
 * case runs in a child process: a bus error there fails the case, not the
 * test program. */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>

#include "app/lectov_main.h"
#include "app/reading/book_flow.h"
#include "app/screens/screen_loop.h"
#include "app_screens.h"
#include "app_support.h"
#include "book/book_open.h"
#include "designed_viewer.h"
#include "tests/support/program_command.h"
#include "tests/support/system_test.h"
#include "text_engine/charactron_record.h"

namespace {

enum Cut { CUT_BOOK, CUT_FONT };
enum When { WHILE_PAGINATING, WHILE_SHOWING };

struct ChangedCase {
    const char *name;
    Cut cut;
    When when;
};

const ChangedCase CHANGED_CASES[] = {
    {"book_while_paginating", CUT_BOOK, WHILE_PAGINATING},
    {"book_while_showing", CUT_BOOK, WHILE_SHOWING},
    {"font_while_paginating", CUT_FONT, WHILE_PAGINATING},
    {"font_while_showing", CUT_FONT, WHILE_SHOWING},
};

struct Cutting {
    std::string path;
    off_t length;
    int done;
};

/* As an editor would, from outside the program (Windows itself refuses to
 * cut a mapped file short). */
void cut_now(Cutting *cutting) {
    if (!cutting->done && !cut_file_from_outside(cutting->path, (uint64_t)cutting->length))
        _exit(3);
    cutting->done = 1;
}

/* Called by pagination after its first quarter megabyte. */
int cut_at_first_poll(void *arg, Sint32, Sint32) {
    cut_now((Cutting *)arg);
    return 0;
}

void show(Charactron *ctx, Book *book, void *) {
    designed_view_book(ctx, book->pages, book->text, "long.txt");
}

/* The book at path through the program's loop, until it is left. */
void visit_book(Program *program, const char *path) {
    int outcome;
    Screen *screen = book_flow_open(program, path, 0, &outcome);
    if (screen && screens_open(program, screen) == 0)
        screens_run(program, NULL, NULL);
}

/* More than one poll step of text, so that pagination polls. */
std::string long_book() {
    std::string text;
    while (text.size() < (600u << 10))
        text += "Lines of a long book, which is paginated for a while.\n";
    return text;
}

class BookChanged : public ::testing::TestWithParam<ChangedCase> {};

TEST_P(BookChanged, LeavesTheBookOrEndsTheProgramWithoutASignal) {
    const ChangedCase &c = GetParam();
    /* qemu-user raises the bus fault again after the handler has mapped zero
     * pages over the vanished ones, so the repair is seen only on a real
     * kernel. */
    if (program_emulated() && c.cut == CUT_BOOK && c.when == WHILE_PAGINATING)
        GTEST_SKIP() << "under qemu-user a bus fault repaired by its handler is raised again";
    TempDir dir;
    std::string book = dir.file("long.txt", long_book());
    std::string good = dir.file("good.txt", "A good book after it.\n");
    std::string font = dir.path + "/unifont.bin";
    /* Copied again by the child that run_child starts where there is no fork. */
    std::filesystem::copy_file(LECTOV_BUILD_FONT, font,
                               std::filesystem::copy_options::overwrite_existing);
    /* Pagination measures with the font's tables and reads the book past
     * its first pages; the viewer draws from the glyph sheet and the book's
     * first page. */
    off_t length = c.cut == CUT_FONT ? (c.when == WHILE_SHOWING ? 16384 : 0)
                                     : (c.when == WHILE_SHOWING ? 0 : 4096);
    Cutting cutting = {c.cut == CUT_BOOK ? book : font, length, 0};

    ChildRun run = run_child(
        [&] {
            char name[] = "lectov";
            char *argv[] = {name, nullptr};
            Program program;
            if (lectov_start(&program, 1, argv) != 0)
                _exit(1);
            SDL_MemSpan *copy = SDL_mmap_mapfile(font.c_str(), SDL_MMAP_READ, SDL_MMAP_RANDOM);
            Charactron *engine = copy ? charactron_open(copy->data, NULL) : NULL;
            if (!engine)
                _exit(2);
            size_t descriptors = open_descriptors();
            Uint32 flags = engine->flags;
            Book opened;
            push_event(SDL_QUIT);
            if (c.when == WHILE_PAGINATING) {
                book_open(&opened, engine, book.c_str(), cut_at_first_poll, &cutting);
            } else if (book_open(&opened, engine, book.c_str(), NULL, NULL) == 0) {
                cut_now(&cutting);
                book_guarded_run(&opened, engine, show, NULL);
                book_close(&opened);
            }
            fprintf(stderr, "[%s descriptors, flags %s]\n",
                    open_descriptors() == descriptors ? "same" : "other",
                    engine->flags == flags ? "kept" : "changed");
            program.ctx = engine;
            visit_book(&program, good.c_str());
            fprintf(stderr, "[title \"%s\"]\n", window_title().c_str());
            _exit(0);
        },
        60);

    std::string want = "Display is \\(45,24\\)\nDisplay is \\(45,24\\)\n";
    if (c.when == WHILE_SHOWING)
        want += "Book has [0-9]+ pages\n";
    if (c.cut == CUT_FONT) {
        EXPECT_EQ(run.status, 1) << run.errors;
        want += "Font unifont\\.bin changed while open; ending\n";
    } else {
        EXPECT_EQ(run.status, 0) << run.errors;
        want += "Book [^\n]*/long\\.txt changed while open; left\n"
                "\\[same descriptors, flags kept\\]\nBook has 1 pages\n"
                "\\[title \"good\\.txt \\[1/1\\]\"\\]\n";
    }
    EXPECT_TRUE(std::regex_match(run.errors, std::regex(want))) << "got:\n"
                                                                << run.errors << "\nwanted:\n"
                                                                << want;
}

INSTANTIATE_TEST_SUITE_P(Cut, BookChanged, ::testing::ValuesIn(CHANGED_CASES),
                         [](const ::testing::TestParamInfo<ChangedCase> &info) {
                             return std::string(info.param.name);
                         });

/* A book rewritten in place while it is shown, at the same size or another,
 * is left at the next turn, before that page is drawn: the reader shows
 * page 1, then a timer rewrites the file and presses Page Down. */
struct Rewrite {
    const char *name;
    long grow;  /* bytes added; 0 for the same size */
    int change; /* 0: the turn happens, and nothing is rewritten */
};

struct Rewriting {
    std::string path;
    long grow;
    int change;
};

Uint32 rewrite_and_turn(Uint32, void *arg) {
    Rewriting *rewriting = (Rewriting *)arg;
    if (rewriting->change) {
        FILE *f = fopen(rewriting->path.c_str(), "r+b");
        if (!f)
            _exit(4);
        fputs("Rewritten ", f);
        fseek(f, 0, SEEK_END);
        for (long i = 0; i < rewriting->grow; i++)
            fputc('x', f);
        fclose(f);
        std::error_code ignored;
        std::filesystem::last_write_time(
            rewriting->path,
            std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5), ignored);
    }
    push_key(SDLK_PAGEDOWN);
    push_event(SDL_QUIT);
    return 0;
}

TEST(BookRewritten, IsLeftAtTheNextTurn) {
    const Rewrite cases[] = {
        {"same_size", 0, 1},
        {"grown", 4096, 1},
        {"untouched", 0, 0},
    };
    for (const Rewrite &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string text;
        for (int page = 1; page <= 3; page++)
            text += "Page " + std::to_string(page) + " of the book.\f";
        Rewriting rewriting = {dir.file("book.txt", text), c.grow, c.change};
        ChildRun run = run_child(
            [&] {
                char name[] = "lectov";
                char *argv[] = {name, nullptr};
                Program program;
                if (lectov_start(&program, 1, argv) != 0 || SDL_InitSubSystem(SDL_INIT_TIMER) != 0)
                    _exit(1);
                Book book;
                if (book_open(&book, program.ctx, rewriting.path.c_str(), NULL, NULL) != 0)
                    _exit(2);
                SDL_AddTimer(100, rewrite_and_turn, &rewriting);
                ShownBook reader;
                book_begin_on(&program, &reader, book.pages, book.text, book.path);
                book_screen_guard(&reader, &book);
                book_loop(&program, &reader);
                int result = book.changed ? -1 : 0;
                book_close(&book);
                fprintf(stderr, "[%d, title \"%s\"]\n", result, window_title().c_str());
                _exit(0);
            },
            60);
        ASSERT_EQ(run.status, 0) << run.errors;
        std::string want = "Display is (45,24)\nBook has 3 pages\n";
        if (c.change)
            want += "Book " + rewriting.path +
                    " changed while open; left\n[-1, title \"book.txt [1/3]\"]\n";
        else
            want += "[0, title \"book.txt [2/3]\"]\n";
        EXPECT_EQ(run.errors, want);
    }
}

} // namespace
