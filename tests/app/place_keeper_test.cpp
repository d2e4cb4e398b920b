#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/lectov_main.h"
#include "app/reading/book_screen.h"
#include "app/places/saved_places.h"
#include "app_screens.h"
#include "app_support.h"
#include "places_support.h"
#include "tests/support/system_test.h"
#include "book/book_open.h"

namespace {

/* One step of a reading: a page shown, or a look at whether a save is due. */
struct Step {
    enum { SHOW, DUE, POLL } what;
    Uint32 at;
    Sint32 offset; /* SHOW: the page's offset; DUE: 1 when a save is due */
    // Steps that leave it out get 0, the layout in which the cases open the book.
    int reflow;    /* SHOW: its layout */
};

struct KeeperCase {
    const char *name;
    Uint32 opened;
    std::vector<Step> steps;
};

const Uint32 K = PLACE_KEEP_MS;

TEST(PlaceKeeper, SavesAPageThatStayed) {
    const KeeperCase cases[] = {
        {"the page opened at is not saved by time", 0, {{Step::DUE, 5 * K, 0}}},
        {"a page that stayed",
         0,
         {{Step::SHOW, 1000, 100}, {Step::DUE, 1000 + K - 1, 0}, {Step::DUE, 1000 + K, 1}}},
        {"a turn starts the time again",
         0,
         {{Step::SHOW, 1000, 100},
          {Step::SHOW, 9000, 200},
          {Step::DUE, 1000 + K, 0},
          {Step::DUE, 9000 + K, 1}}},
        {"a redraw of the page keeps its time",
         0,
         {{Step::SHOW, 1000, 100}, {Step::SHOW, 5000, 100}, {Step::DUE, 1000 + K, 1}}},
        {"back at the page opened at",
         0,
         {{Step::SHOW, 1000, 100}, {Step::SHOW, 2000, 0}, {Step::DUE, 2000 + K, 0}}},
        {"after a save, the next page once it has stayed",
         0,
         {{Step::SHOW, 1000, 100},
          {Step::POLL, 1000 + K, 0},
          {Step::DUE, 1000 + K, 0},
          {Step::SHOW, 12000, 200},
          {Step::DUE, 12000 + K - 1, 0},
          {Step::DUE, 12000 + K, 1}}},
        {"the page saved is not saved again",
         0,
         {{Step::SHOW, 1000, 100},
          {Step::POLL, 1000 + K, 0},
          {Step::SHOW, 12000, 200},
          {Step::SHOW, 13000, 100},
          {Step::DUE, 13000 + 3 * K, 0}}},
        {"the same page in the other layout",
         0,
         {{Step::SHOW, 1000, 0, 1}, {Step::DUE, 1000 + K - 1, 0}, {Step::DUE, 1000 + K, 1}}},
        {"the ticks wrap",
         0xFFFFF000u,
         {{Step::SHOW, 0xFFFFFF00u, 100},
          {Step::DUE, 0xFFFFFF00u + K - 1, 0},
          {Step::DUE, 0xFFFFFF00u + K, 1}}},
    };
    TempDir dir;
    std::string book = dir.file("book.txt", "a book");
    set_environment(SYSTEM_STATE_HOME, (dir.path + "/state").c_str());
    for (const KeeperCase &c : cases) {
        SCOPED_TRACE(c.name);
        PlaceKeeper keeper;
        keeper_begin(&keeper, book.c_str(), 0, 0, -1, c.opened);
        for (const Step &step : c.steps) {
            if (step.what == Step::SHOW)
                keeper_show(&keeper, step.offset, step.reflow, step.at);
            else if (step.what == Step::POLL)
                keeper_poll(&keeper, step.at);
            else
                EXPECT_EQ(keeper_due(&keeper, step.at), step.offset) << "at " << step.at;
        }
    }
}

std::string positions(const std::string &state) {
    // A file that does not exist reads as an empty string, which the tests take to mean that
    // nothing was saved.
    std::ifstream in(state + "/lectov/positions");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/* A reader turning pages at random, the keeper polled every 10 ms as the
 * reader's wait polls: each save holds a page that stayed PLACE_KEEP_MS, saves
 * come at most once every PLACE_KEEP_MS, and no page that stayed is missed. */
TEST(PlaceKeeper, SavesAtMostOnceEveryIntervalAndMissesNoPageThatStayed) {
    TempDir dir;
    std::string book = dir.file("book.txt", "a book");
    std::string state = dir.path + "/state";
    std::string key = " " + as_saved(std::filesystem::canonical(book).string()) + "\n";
    set_environment(SYSTEM_STATE_HOME, state.c_str());
    std::mt19937 random(20);
    PlaceKeeper keeper;
    keeper_begin(&keeper, book.c_str(), 0, PLACE_REFLOW_UNSET, -1, 0);
    Sint32 shown = 0, page = 0, kept = 0;
    Uint32 shown_at = 0, next_turn = 500, last_save = 0;
    int saves = 0;
    std::string before = positions(state);
    for (Uint32 now = 0; now < 30 * K; now += 10) {
        if (now >= next_turn) {
            page += random() % 3 == 0 ? -1 : 1;
            Sint32 offset = page * 1000;
            keeper_show(&keeper, offset, PLACE_REFLOW_UNSET, now);
            if (offset != shown)
                shown_at = now;
            shown = offset;
            next_turn = now + 10 + random() % (2 * K);
        }
        int due = keeper_due(&keeper, now);
        keeper_poll(&keeper, now);
        std::string after = positions(state);
        if (after == before) {
            EXPECT_FALSE(due) << "at " << now;
            EXPECT_FALSE(shown != kept && now - shown_at >= K) << "not saved, at " << now;
            continue;
        }
        saves++;
        EXPECT_TRUE(due) << "at " << now;
        EXPECT_EQ(after, std::to_string(shown) + key) << "at " << now;
        EXPECT_GE(now - shown_at, K) << "at " << now;
        if (saves > 1)
            EXPECT_GE(now - last_save, K) << "at " << now;
        last_save = now;
        kept = shown;
        before = after;
    }
    EXPECT_GT(saves, 5);
}

/* The place a save writes: while the reader has not moved from the page the
 * book opened at, the place it had (its layout as shown); once the reader
 * moved, the page shown. r back to the place saved is no move. Saves by
 * time and the save on leaving follow the one rule. */
TEST(PlaceKeeper, APlaceIsReplacedOnlyByWhereTheReaderReadTo) {
    TempDir dir;
    std::string book = dir.file("book.txt", "a book");
    set_environment(SYSTEM_STATE_HOME, (dir.path + "/state").c_str());
    auto saved = [&](const std::string &path) {
        Place place;
        return place_lookup(path.c_str(), &place) == 1
                   ? std::to_string(place.offset) + " reflow " + std::to_string(place.reflow)
                   : std::string("none");
    };
    PlaceKeeper keeper;
    keeper_begin(&keeper, book.c_str(), 0, PLACE_REFLOW_UNSET, 500, 0);
    EXPECT_EQ(keeper_place(&keeper).offset, 500);
    keeper_show(&keeper, 0, 1, 1000); /* reflowed on the page it opened at */
    keeper_poll(&keeper, 1000 + K);
    EXPECT_EQ(saved(book), "500 reflow 1");
    keeper_leave(&keeper, 0, 1);
    EXPECT_EQ(saved(book), "500 reflow 1");

    keeper_moved(&keeper);
    keeper_show(&keeper, 100, 1, 20000);
    EXPECT_EQ(keeper_place(&keeper).offset, 100);
    keeper_poll(&keeper, 20000 + K);
    EXPECT_EQ(saved(book), "100 reflow 1");

    keeper_returned(&keeper, 300); /* r: the place saved, on a page from 280 */
    keeper_show(&keeper, 280, 1, 40000);
    keeper_poll(&keeper, 40000 + K);
    EXPECT_EQ(saved(book), "300 reflow 1");
    keeper_leave(&keeper, 280, 1);
    EXPECT_EQ(saved(book), "300 reflow 1");
    keeper_moved(&keeper);
    keeper_leave(&keeper, 400, 0);
    EXPECT_EQ(saved(book), "400 reflow 0");

    /* A book without a place is saved where it is shown. */
    std::string other = dir.file("other.txt", "another book");
    keeper_begin(&keeper, other.c_str(), 7, PLACE_REFLOW_UNSET, -1, 0);
    EXPECT_EQ(keeper_place(&keeper).offset, 7);
    keeper_leave(&keeper, 7, PLACE_REFLOW_UNSET);
    EXPECT_EQ(saved(other), "7 reflow -1");
}

/* How far the book is read goes with the place it was told for: the place
 * the book had keeps the progress saved with it until the reader moves.
 * Marks are saved once known, when they have stayed PLACE_KEEP_MS or on
 * leaving; before they are known, those saved are kept. */
TEST(PlaceKeeper, ProgressGoesWithItsPlaceAndMarksAreSaved) {
    TempDir dir;
    std::string book = dir.file("book.txt", "a book");
    set_environment(SYSTEM_STATE_HOME, (dir.path + "/state").c_str());
    auto saved = [&]() {
        Place place;
        PlaceTold held;
        if (place_lookup_told(book.c_str(), &place, &held) != 1)
            return std::string("none");
        std::string out = std::to_string(place.offset) + " " + std::to_string(place.percent) +
                          "% " + place.chapter + " [";
        for (int i = 0; i < place.marks_count; i++)
            out += (i ? " " : "") + std::to_string(place.marks[i]);
        return out + "]";
    };
    const Sint32 first[] = {70, 90};
    Place place = {book.c_str(), 500, PLACE_REFLOW_UNSET};
    place.known = PLACE_PROGRESS | PLACE_MARKS;
    place.percent = 40;
    place.chapter = "CHAPTER IV";
    place.marks = first;
    place.marks_count = 2;
    place_save(&place);
    ASSERT_EQ(saved(), "500 40% CHAPTER IV [70 90]");

    PlaceKeeper keeper;
    keeper_begin(&keeper, book.c_str(), 0, PLACE_REFLOW_UNSET, 500, 0);
    keeper_show(&keeper, 0, PLACE_REFLOW_UNSET, 0);
    keeper_progress(&keeper, 1, "");
    keeper_leave(&keeper, 0, PLACE_REFLOW_UNSET);
    EXPECT_EQ(saved(), "500 40% CHAPTER IV [70 90]") << "not moved: the place and all it told";

    keeper_moved(&keeper);
    keeper_show(&keeper, 100, PLACE_REFLOW_UNSET, 1000);
    keeper_progress(&keeper, 5, "CHAPTER I");
    keeper_poll(&keeper, 1000 + K);
    EXPECT_EQ(saved(), "100 5% CHAPTER I [70 90]") << "the marks not known are kept";

    const Sint32 marks[] = {30, 100};
    keeper_use_marks(&keeper, marks, 2);
    keeper.marks.count = 1; /* the reader took the one at 100 off */
    keeper_marked(&keeper, 20000);
    EXPECT_EQ(keeper_due(&keeper, 20000 + K - 1), 0);
    EXPECT_EQ(keeper_due(&keeper, 20000 + K), 1);
    keeper_poll(&keeper, 20000 + K);
    EXPECT_EQ(saved(), "100 5% CHAPTER I [30]");
    EXPECT_EQ(keeper_due(&keeper, 60000), 0) << "saved once";
    keeper.marks.count = 0;
    keeper_marked(&keeper, 61000);
    keeper_leave(&keeper, 100, PLACE_REFLOW_UNSET);
    EXPECT_EQ(saved(), "100 5% CHAPTER I []") << "saved on leaving";
    set_environment(SYSTEM_STATE_HOME, nullptr);
}

/* A book rewritten in place while its page waits to be kept keeps its old
 * place: the reader's loop starts with a save due, on a book rewritten or
 * not, and a timer closes the window. */
/* The book read through the program's loop, with a save due at once. */
void keep_reading(Program *program, Book *book) {
    ShownBook reader;
    book_begin_on(program, &reader, book->pages, book->text, book->path);
    book_screen_guard(&reader, book);
    keeper_begin(&reader.keeper, book->path, -1, PLACE_REFLOW_UNSET, -1, 0);
    keeper_show(&reader.keeper, book->pages[2], PLACE_REFLOW_UNSET, SDL_GetTicks() - PLACE_KEEP_MS);
    reader.view.page = 2;
    reader.screen.redraw = 0; /* the first look is the wait's */
    book_loop(program, &reader);
}

// The quit event ends reader_loop, and returning 0 keeps the timer from firing again.
Uint32 close_window(Uint32, void *) {
    push_event(SDL_QUIT);
    return 0;
}

TEST(PlaceKeeper, ABookRewrittenInPlaceKeepsItsOldPlace) {
    for (int rewritten : {0, 1}) {
        SCOPED_TRACE(rewritten ? "rewritten" : "untouched");
        TempDir dir;
        std::string state = dir.path + "/state";
        std::string book = dir.file("book.txt", "Page 1.\fPage 2.\fPage 3.\f");
        ChildRun run = run_child(
            [&] {
                char name[] = "lectov";
                char *argv[] = {name, nullptr};
                Program program;
                set_environment(SYSTEM_STATE_HOME, state.c_str());
                if (lectov_start(&program, 1, argv) != 0 || SDL_InitSubSystem(SDL_INIT_TIMER) != 0)
                    _exit(1);
                Book opened;
                if (book_open(&opened, program.ctx, book.c_str(), NULL, NULL) != 0)
                    _exit(2);
                if (rewritten) {
                    std::ofstream(book) << "Another text altogether.";
                    std::error_code ignored;
                    std::filesystem::last_write_time(book,
                                                     std::filesystem::file_time_type::clock::now() +
                                                         std::chrono::seconds(5),
                                                     ignored);
                }
                SDL_AddTimer(300, close_window, nullptr);
                keep_reading(&program, &opened);
                book_close(&opened);
                _exit(0);
            },
            60);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(positions(state),
                  rewritten ? ""
                            : "8 " + as_saved(std::filesystem::canonical(book).string()) + "\n");
    }
}

} // namespace
