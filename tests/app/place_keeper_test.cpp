#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/saved_places.h"
#include "app_support.h"

namespace {

/* One step of a reading: a page shown, or a look at whether a save is due. */
struct Step {
    enum { SHOW, DUE, POLL } what;
    Uint32 at;
    Sint32 offset; /* SHOW: the page's offset; DUE: 1 when a save is due */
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
    setenv("XDG_STATE_HOME", (dir.path + "/state").c_str(), 1);
    for (const KeeperCase &c : cases) {
        SCOPED_TRACE(c.name);
        PlaceKeeper keeper;
        keeper_begin(&keeper, book.c_str(), 0, 0, c.opened);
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
    std::string key = " " + std::filesystem::canonical(book).string() + "\n";
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    std::mt19937 random(20);
    PlaceKeeper keeper;
    keeper_begin(&keeper, book.c_str(), 0, PLACE_REFLOW_UNSET, 0);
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

} // namespace
