#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "app/lectov_main.h"
#include "app/settings/command_line.h"
#include "app/places/saved_places.h"
#include "app/settings/usage.h"
#include "app_support.h"
#include "tests/support/system_test.h"
#include "text_engine/charactron_record.h"

namespace {

/* Three pages: each form feed after text ends a page. */
const char *const THREE_PAGES = "Alpha\fBeta\fGamma";

std::string null_pointer_text() {
    char text[32];
    snprintf(text, sizeof text, "%p", (void *)NULL);
    return text;
}

/* main's flow in-process: start-up, the events the user will give, the
 * argument loop with its diagnostics captured, and a look at the window and
 * engine before shut-down. */
class MainFlow : public ::testing::Test {
  protected:
    TempDir dir;
    Program program = {};
    Charactron *ctx = nullptr;
    std::string errors;
    std::vector<std::string> arguments;

    void start() {
        char name[] = "lectov";
        char *argv[] = {name, nullptr};
        ASSERT_EQ(lectov_start(&program, 1, argv), 0);
        ctx = program.ctx;
    }

    void SetUp() override {
        set_environment(SYSTEM_STATE_HOME, (dir.path + "/state").c_str());
        start();
    }

    void TearDown() override {
        if (ctx)
            lectov_finish(&program);
        set_environment(SYSTEM_STATE_HOME, nullptr);
    }

    /* A fresh engine in its default colours, as for a new run. */
    void restart() {
        lectov_finish(&program);
        ctx = nullptr;
        start();
    }

    void run(std::vector<std::string> args) {
        arguments = args;
        arguments.insert(arguments.begin(), "lectov");
        std::vector<char *> argv;
        for (std::string &a : arguments)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        ::testing::internal::CaptureStderr();
        lectov_arguments(&program, (int)arguments.size(), argv.data());
        errors = ::testing::internal::GetCapturedStderr();
    }

    std::string mmap_failure(const std::string &path) {
        return "Couldn't mmap " + path + " (" + null_pointer_text() + "): ";
    }
    /* The whole message for a book that is not there, the system's text as
     * it gives it (on Windows with a line break of its own). */
    std::string missing_book(const std::string &path) {
        return mmap_failure(path) + "Windows error: " + system_text(SYSTEM_NO_SUCH_FILE) + "\n";
    }

    Uint32 paper(Uint8 r, Uint8 g, Uint8 b) {
        return SDL_MapRGB(ctx->canvas->format, r, g, b);
    }

    SDL_Color ink() {
        return ctx->glyphs->format->palette->colors[0];
    }

    /* The screen's bottom right corner, where no text reaches. */
    Uint32 corner() {
        SDL_Surface *screen = SDL_GetVideoSurface();
        return screen_pixel(screen->w - 1, screen->h - 1);
    }

    Uint32 screen_rgb(Uint8 r, Uint8 g, Uint8 b) {
        return SDL_MapRGB(SDL_GetVideoSurface()->format, r, g, b);
    }
};

TEST_F(MainFlow, ShowsABookUntilEscape) {
    std::string book = dir.file("alpha.txt", THREE_PAGES);
    push_key(SDLK_PAGEDOWN);
    push_key(SDLK_ESCAPE);
    run({book});
    EXPECT_EQ(errors, "Book has 3 pages\n");
    EXPECT_EQ(window_title(), "alpha.txt [2/3]");
    EXPECT_EQ(icon_title(), "Lectov");
    /* The name is the path's own tail, not a copy. */
    EXPECT_EQ(base_name(arguments[1].c_str()), arguments[1].c_str() + dir.path.size() + 1);
    EXPECT_EQ(queued_events(), 0);
}

TEST_F(MainFlow, EachBookInTurnAndQuitEndsOnlyTheFirst) {
    std::string a = dir.file("a.txt", THREE_PAGES);
    std::string b = dir.file("b.txt", "one page");
    push_event(SDL_QUIT);
    push_key(SDLK_SPACE);
    push_key(SDLK_ESCAPE);
    run({a, b});
    EXPECT_EQ(errors, "Book has 3 pages\nBook has 1 pages\n");
    EXPECT_EQ(window_title(), "b.txt [1/1]");
}

/* Quitting leaves the book, its place saved, and the books after it. The
 * places are this test's own: other tests save theirs meanwhile. */
TEST_F(MainFlow, QuitEndsTheRun) {
    const char *state = getenv(SYSTEM_STATE_HOME);
    std::string previous = state ? state : "";
    set_environment(SYSTEM_STATE_HOME, (dir.path + "/state").c_str());
    std::string a = dir.file("a.txt", THREE_PAGES);
    std::string b = dir.file("b.txt", "one page");
    push_key(SDLK_SPACE);
    push_key(SDLK_q);
    SDL_SetModState(KMOD_LCTRL);
    run({a, b});
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(errors, "Book has 3 pages\n");
    EXPECT_EQ(window_title(), "a.txt [3/3]");
    EXPECT_EQ(queued_events(), 0);
    EXPECT_EQ(place_recall(a.c_str()), 11) << "the place of page 3";
    if (state)
        set_environment(SYSTEM_STATE_HOME, previous.c_str());
    else
        set_environment(SYSTEM_STATE_HOME, nullptr);
}

/* A book opened by name keeps the place it had while the reader has not
 * moved from the page it opened at: leaving it, going back to the place
 * with r, reflowing it or a find that finds nothing leave the place as it
 * was, to the byte. A move the reader makes replaces it with the page read
 * to, even one that comes back to the first page. */
TEST_F(MainFlow, ABookOpenedByNameKeepsItsPlaceUntilTheReaderMoves) {
    const Sint32 had = 8; /* within page 2 of a book with pages at 0, 6 and 11 */
    const struct {
        const char *name;
        std::vector<SDLKey> keys;
        Sint32 saved;
        int reflow;
    } cases[] = {
        {"left at once", {}, had, PLACE_REFLOW_UNSET},
        {"r, to the place saved", {SDLK_r}, had, PLACE_REFLOW_UNSET},
        {"reflowed where it opened", {SDLK_w}, had, 1},
        {"gone to the page shown", {SDLK_1, SDLK_RETURN}, had, PLACE_REFLOW_UNSET},
        {"a find that finds nothing", {SDLK_SLASH, SDLK_z, SDLK_RETURN}, had, PLACE_REFLOW_UNSET},
        {"a page turned", {SDLK_PAGEDOWN}, 6, PLACE_REFLOW_UNSET},
        {"turned and back", {SDLK_PAGEDOWN, SDLK_PAGEUP}, 0, PLACE_REFLOW_UNSET},
        {"a find", {SDLK_SLASH, SDLK_a, SDLK_m, SDLK_m, SDLK_RETURN}, 11, PLACE_REFLOW_UNSET},
        {"r, then a turn", {SDLK_r, SDLK_PAGEDOWN}, 11, PLACE_REFLOW_UNSET},
        {"gone to a page", {SDLK_3, SDLK_RETURN}, 11, PLACE_REFLOW_UNSET},
    };
    int made = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        /* A book of its own, whose place is had and no layout chosen. */
        std::string book = dir.file("book" + std::to_string(made++) + ".txt", THREE_PAGES);
        place_remember(book.c_str(), had);
        for (SDLKey key : c.keys)
            push_key(key);
        push_key(SDLK_ESCAPE);
        run({book});
        Place place;
        ASSERT_EQ(place_lookup(book.c_str(), &place), 1);
        EXPECT_EQ(place.offset, c.saved);
        EXPECT_EQ(place.reflow, c.reflow);
        EXPECT_EQ(queued_events(), 0);
    }
}

/* -resume opens the books after it where they were left, -noresume at
 * page 1 again; resume on in the file makes it the default. */
TEST_F(MainFlow, ResumeOpensTheBooksNamedWhereTheyWereLeft) {
    std::string book = dir.file("book.txt", THREE_PAGES);
    const struct {
        int resume; /* the file's */
        std::vector<std::string> args;
        const char *title;
    } cases[] = {
        {0, {book}, "book.txt [1/3]"},
        {0, {"-resume", book}, "book.txt [3/3]"},
        {1, {book}, "book.txt [3/3]"},
        {1, {"-noresume", book}, "book.txt [1/3]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        place_remember(book.c_str(), 11);
        program.settings.resume = c.resume;
        push_key(SDLK_ESCAPE);
        run(c.args);
        EXPECT_EQ(window_title(), c.title);
        EXPECT_EQ(queued_events(), 0);
    }
}

/* A book's reflow choice is saved with its place and comes back when it is
 * opened again; -reflow and -noreflow win over it; the default of the
 * settings applies to a book without a choice and is not saved as one. */
TEST_F(MainFlow, TheReflowChoiceComesBackWhenTheBookIsOpenedAgain) {
    const char *state = getenv(SYSTEM_STATE_HOME);
    std::string previous = state ? state : "";
    set_environment(SYSTEM_STATE_HOME, (dir.path + "/state").c_str());
    std::string book = dir.file("wrapped.txt", hard_wrapped_book(40));
    Place place;
    auto shown = [&](std::vector<std::string> args, std::vector<SDLKey> keys) {
        for (SDLKey key : keys)
            push_key(key);
        push_key(SDLK_ESCAPE);
        run(args);
        std::string title = window_title();
        return title.substr(title.find('/') + 1);
    };
    std::string designed = shown({book}, {});
    EXPECT_EQ(place_lookup(book.c_str(), &place), 1);
    EXPECT_EQ(place.reflow, PLACE_REFLOW_UNSET) << "the default is no choice";
    program.settings.reflow = 1; /* as the configuration file sets it */
    std::string reflowed = shown({book}, {});
    EXPECT_NE(reflowed, designed);
    program.settings.reflow = 0;
    EXPECT_EQ(shown({book}, {}), designed);
    struct {
        std::vector<std::string> args;
        std::vector<SDLKey> keys;
        const std::string &count;
        int saved;
    } runs[] = {
        {{book}, {SDLK_w}, reflowed, 1},        /* w chose it */
        {{book}, {}, reflowed, 1},              /* and it comes back */
        {{"-noreflow", book}, {}, designed, 0}, /* the command line wins */
        {{book}, {}, designed, 0},              /* and is saved */
        {{"-reflow", book}, {SDLK_w, SDLK_w}, reflowed, 1},
    };
    for (const auto &r : runs) {
        program.settings.reflow_chosen = 0;
        EXPECT_EQ(shown(r.args, r.keys), r.count);
        EXPECT_EQ(place_lookup(book.c_str(), &place), 1);
        EXPECT_EQ(place.reflow, r.saved);
    }
    if (state)
        set_environment(SYSTEM_STATE_HOME, previous.c_str());
    else
        set_environment(SYSTEM_STATE_HOME, nullptr);
}

TEST_F(MainFlow, FailingBooksAreReportedAndSkipped) {
    WorkingDir here(dir.path);
    std::string missing = dir.path + "/missing.txt";
    std::string book = dir.file("book.txt", THREE_PAGES);
    push_key(SDLK_ESCAPE);
    run({missing, book});
    EXPECT_EQ(errors, missing_book(missing) + "Book has 3 pages\n");
    EXPECT_EQ(window_title(), "book.txt [1/3]");
}

/* A folder named is shown as the library, which Escape leaves for the next
 * argument as it leaves a book. */
TEST_F(MainFlow, AFolderIsShownAsTheLibrary) {
    std::string book = dir.file("book.txt", THREE_PAGES);
    push_key(SDLK_DOWN);
    push_key(SDLK_ESCAPE);
    push_key(SDLK_ESCAPE);
    run({dir.path, book});
    EXPECT_EQ(errors, "Book has 3 pages\n");
    EXPECT_EQ(window_title(), "book.txt [1/3]");
    EXPECT_EQ(queued_events(), 0);
}

/* A book of nothing but a byte order mark maps but has no page. */
TEST_F(MainFlow, ABookWithoutPagesIsNotShown) {
    std::string bom = dir.file("bom.txt", "\xEF\xBB\xBF");
    std::string book = dir.file("book.txt", THREE_PAGES);
    push_key(SDLK_ESCAPE);
    run({bom, book});
    EXPECT_EQ(errors, "Couldn't pageify text!\nBook has 3 pages\n");
    EXPECT_EQ(window_title(), "book.txt [1/3]");
}

/* Whether the system maps an empty file at all is its own decision. */
TEST_F(MainFlow, AnEmptyBookIsNotShown) {
    std::string empty = dir.file("empty.txt", "");
    run({empty});
    EXPECT_TRUE(errors == "Couldn't map into memory\n" || errors == "Couldn't pageify text!\n")
        << errors;
}

/* Every path through the flow gives its file back. */
TEST_F(MainFlow, EveryBookIsClosed) {
    std::vector<std::string> books = {
        dir.file("book.txt", THREE_PAGES), dir.file("bom.txt", "\xEF\xBB\xBF"),
        dir.file("empty.txt", ""), dir.path, dir.path + "/missing.txt"};
    std::string big = dir.file("big.txt", "");
    if (truncate(big.c_str(), (off_t)SDL_mmap_maxchunk() + 1) == 0)
        books.push_back(big);
    size_t before = open_descriptors();
    push_key(SDLK_ESCAPE);
    push_key(SDLK_ESCAPE); /* the folder, shown as the library */
    run(books);
    EXPECT_EQ(open_descriptors(), before) << errors;
}

/* One byte over the bound is refused before anything is mapped; the message
 * has no line end of its own. */
TEST_F(MainFlow, ABookLongerThanTheBoundIsRefused) {
    std::string big = dir.file("big.txt", "");
    if (truncate(big.c_str(), (off_t)SDL_mmap_maxchunk() + 1) != 0)
        GTEST_SKIP() << "cannot make a sparse file of " << SDL_mmap_maxchunk() + 1 << " bytes";
    std::string book = dir.file("book.txt", THREE_PAGES);
    push_key(SDLK_ESCAPE);
    run({big, book});
    EXPECT_EQ(errors, "Memory model is too small to map this fileBook has 3 pages\n");
}

TEST_F(MainFlow, AnOptionInLastPlaceIsABook) {
    WorkingDir here(dir.path);
    for (const char *option : {"-fg", "-bg"}) {
        SCOPED_TRACE(option);
        run({option});
        EXPECT_EQ(errors, missing_book(option));
    }
}

TEST_F(MainFlow, AnOptionInLastPlaceOpensThatFile) {
    WorkingDir here(dir.path);
    dir.file("-bg", "paper");
    push_key(SDLK_ESCAPE);
    run({"-fg", "00ff00", "-bg"});
    EXPECT_EQ(errors, "Book has 1 pages\n");
    EXPECT_EQ(window_title(), "-bg [1/1]");
}

TEST_F(MainFlow, TheValueAfterAnOptionIsAlwaysAColour) {
    WorkingDir here(dir.path);
    run({"-fg", "-bg", "000000"});
    EXPECT_EQ(errors.rfind("Invalid color \"-bg\"\n-fg takes six hexadecimal digits, RRGGBB\n" +
                               mmap_failure("000000"),
                           0),
              0u)
        << errors;
}

struct ColorCase {
    const char *name;
    std::vector<std::string> args;
    std::string errors;
    SDL_Color ink;
    SDL_Color paper;
};

/* A value of anything but exactly six hexadecimal digits is reported and
 * applied to nothing, wherever it stands: the colour before it stays. The
 * line after the report says what the option takes. */
#define TAKES_FG "-fg takes six hexadecimal digits, RRGGBB\n"
#define TAKES_BG "-bg takes six hexadecimal digits, RRGGBB\n"
const ColorCase COLOR_CASES[] = {
    {"defaults", {}, "", {0, 0, 0, 0}, {255, 255, 255, 0}},
    {"ink and paper",
     {"-fg", "204060", "-bg", "FFEEDD"},
     "",
     {0x20, 0x40, 0x60, 0},
     {255, 238, 221, 0}},
    {"a later option wins", {"-bg", "000000", "-bg", "ff8000"}, "", {0, 0, 0, 0}, {255, 128, 0, 0}},
    {"trailing characters",
     {"-bg", "000000", "-bg", "ff8000zz"},
     "Invalid color \"ff8000zz\"\n" TAKES_BG,
     {0, 0, 0, 0},
     {0, 0, 0, 0}},
    {"invalid first paper",
     {"-bg", "zz"},
     "Invalid color \"zz\"\n" TAKES_BG,
     {0, 0, 0, 0},
     {255, 255, 255, 0}},
    {"half scanned first ink",
     {"-fg", "12zz"},
     "Invalid color \"12zz\"\n" TAKES_FG,
     {0, 0, 0, 0},
     {255, 255, 255, 0}},
    {"invalid paper after a valid ink",
     {"-fg", "ff0000", "-bg", "xyz"},
     "Invalid color \"xyz\"\n" TAKES_BG,
     {255, 0, 0, 0},
     {255, 255, 255, 0}},
    {"short value after a colour",
     {"-bg", "102030", "-fg", "ab"},
     "Invalid color \"ab\"\n" TAKES_FG,
     {0, 0, 0, 0},
     {0x10, 0x20, 0x30, 0}},
    {"signs and seven digits",
     {"-fg", "-1-1-1", "-bg", "1234567"},
     "Invalid color \"-1-1-1\"\n" TAKES_FG "Invalid color \"1234567\"\n" TAKES_BG,
     {0, 0, 0, 0},
     {255, 255, 255, 0}},
    {"spaces between the fields",
     {"-fg", "12 34 56"},
     "Invalid color \"12 34 56\"\n" TAKES_FG,
     {0, 0, 0, 0},
     {255, 255, 255, 0}},
    {"invalid before, valid after",
     {"-fg", "12zz", "-bg", "00ff00", "-fg", "#0000ff"},
     "Invalid color \"12zz\"\n" TAKES_FG
     "Invalid color \"#0000ff\"\n-fg takes the six digits without the '#': -fg 0000ff\n",
     {0, 0, 0, 0},
     {0, 255, 0, 0}},
};

TEST_F(MainFlow, ColourOptions) {
    WorkingDir here(dir.path);
    for (const ColorCase &c : COLOR_CASES) {
        SCOPED_TRACE(c.name);
        restart();
        ASSERT_NE(ctx, nullptr);
        push_key(SDLK_ESCAPE); /* no book named: the library, in those colours */
        run(c.args);
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(ink().r, c.ink.r);
        EXPECT_EQ(ink().g, c.ink.g);
        EXPECT_EQ(ink().b, c.ink.b);
        EXPECT_EQ(ctx->paper, paper(c.paper.r, c.paper.g, c.paper.b));
    }
}

/* An option is its name byte for byte; another argument that begins with a
 * dash is told as no option, and passed over, with the value it was given
 * when it misspells an option that takes one. */
TEST_F(MainFlow, OptionsAreMatchedExactly) {
    WorkingDir here(dir.path);
    /* No book named: the library is shown, and Escape leaves it. */
    push_key(SDLK_ESCAPE);
    run({"-FG", "ff0000"});
    EXPECT_EQ(errors, "Unknown option -FG; lectov -h lists them\n");
    EXPECT_EQ(ink().r, 0);
    run({"--Reflow", "ff0000"});
    EXPECT_EQ(errors, "Unknown option --Reflow; lectov -h lists them\n" + missing_book("ff0000"))
        << "-reflow takes no value: what follows is a book";
}

/* Kept for the books after them, the last one winning; the window's options
 * were taken at start-up and take their values with them here too. */
TEST_F(MainFlow, ReflowAndEncodingOptions) {
    WorkingDir here(dir.path);
    /* Options alone: the library is shown, and Escape leaves it. */
    push_key(SDLK_ESCAPE);
    run({"-reflow", "-encoding", "GB18030", "-scale", "2"});
    EXPECT_EQ(errors, "");
    EXPECT_EQ(program.settings.reflow, 1);
    EXPECT_STREQ(program.settings.encoding, "GB18030");
    push_key(SDLK_ESCAPE);
    run({"-noreflow", "-encoding", std::string(SETTINGS_ENCODING, 'x'), "-fullscreen"});
    EXPECT_EQ(errors, "Invalid encoding \"" + std::string(SETTINGS_ENCODING, 'x') +
                          "\"\nthe encoding's name is too long\n");
    EXPECT_EQ(program.settings.reflow, 0);
    EXPECT_STREQ(program.settings.encoding, "GB18030");
    run({"-encoding"});
    EXPECT_EQ(errors.rfind(mmap_failure("-encoding"), 0), 0u) << "a book, in last place";
}

/* -encoding names what the books after it are read in, until "auto" goes back
 * to detection: a short Latin-1 book is too short to be told by statistics. */
TEST_F(MainFlow, TheEncodingNamedReadsTheBooksAfterIt) {
    std::string book = dir.file("short.txt", "caf\xE9 cr\xE8me");
    push_key(SDLK_ESCAPE);
    push_key(SDLK_ESCAPE);
    push_key(SDLK_ESCAPE);
    run({"-encoding", "KOI8-R", book, "-encoding", "UTF-8", book, "-encoding", "auto", book});
    std::vector<std::string> lines;
    for (size_t at = 0, next; (next = errors.find('\n', at)) != std::string::npos; at = next + 1)
        lines.push_back(errors.substr(at, next - at));
    ASSERT_EQ(lines.size(), 5u) << errors;
    EXPECT_EQ(lines[0], "Book is in KOI8-R, shown as UTF-8");
    EXPECT_EQ(lines[1], "Book has 1 pages");
    EXPECT_EQ(lines[2], "Book has 1 pages") << "read as it is";
    EXPECT_EQ(lines[3].rfind("Book is in ", 0), 0u) << "detected again";
    EXPECT_NE(lines[3], "Book is in KOI8-R, shown as UTF-8");
    EXPECT_EQ(lines[4], "Book has 1 pages");
}

TEST_F(MainFlow, ColoursApplyToLaterBooksOnly) {
    std::string a = dir.file("a.txt", THREE_PAGES);
    push_key(SDLK_ESCAPE);
    run({a, "-bg", "000000"});
    EXPECT_EQ(corner(), screen_rgb(255, 255, 255));
    EXPECT_EQ(ctx->paper, paper(0, 0, 0));

    restart();
    ASSERT_NE(ctx, nullptr);
    std::string b = dir.file("b.txt", "one page");
    push_key(SDLK_ESCAPE);
    push_key(SDLK_ESCAPE);
    run({a, "-bg", "000000", b});
    EXPECT_EQ(errors, "Book has 3 pages\nBook has 1 pages\n");
    EXPECT_EQ(window_title(), "b.txt [1/1]");
    EXPECT_EQ(corner(), screen_rgb(0, 0, 0));
}

/* Without a book the library waits for the reader; closing the window ends
 * the run with 0, and no usage line is printed. */
TEST(LectovMain, NoArgumentsShowTheLibrary) {
    TempDir dir;
    WorkingDir here(dir.path);
    set_environment(SYSTEM_STATE_HOME, (dir.path + "/state").c_str());
    ChildRun out = run_child(
        [] {
            /* The event arrives once the window is up: queued from a thread
             * that waits for the video surface. */
            std::thread closer([] {
                while (!SDL_GetVideoSurface())
                    SDL_Delay(5);
                SDL_Delay(100);
                push_event(SDL_QUIT);
            });
            char name[] = "lectov";
            char *argv[] = {name, nullptr};
            int status = lectov_main(1, argv);
            closer.join();
            _exit(status == 0 && SDL_WasInit(SDL_INIT_EVERYTHING) == 0 ? 0 : 1);
        },
        60);
    set_environment(SYSTEM_STATE_HOME, nullptr);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.errors, "Display is (45,24)\n");
}

TEST(LectovMain, FailingBooksDoNotChangeTheResult) {
    TempDir dir;
    std::string missing = dir.path + "/missing.txt";
    char name[] = "lectov";
    char *argv[] = {name, &missing[0], nullptr};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(lectov_main(2, argv), 0);
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Couldn't mmap " + missing), std::string::npos) << errors;
}

} // namespace

namespace {

/* A real book: the last page is reached and the caption counts all pages. */
TEST_F(MainFlow, ARealBookToItsLastPage) {
    std::string book = std::string(LECTOV_SHARED_BOOKS) + "/war-and-peace.txt";
    if (!std::filesystem::exists(book))
        GTEST_SKIP() << book << " is not on this machine";
    push_key(SDLK_END);
    push_key(SDLK_ESCAPE);
    run({book});
    /* Its few accented letters are ISO-8859-1. */
    long pages = 0;
    ASSERT_EQ(sscanf(errors.c_str(), "Book is in ISO-8859-1, shown as UTF-8\nBook has %ld pages\n",
                     &pages),
              1)
        << errors;
    EXPECT_GT(pages, 1000);
    EXPECT_EQ(window_title(),
              "war-and-peace.txt [" + std::to_string(pages) + "/" + std::to_string(pages) + "]");
}

} // namespace
