/* The saved places: one line per book, newest first, odd paths, a file
 * replaced whole, damaged lines, the thousand kept, the settings riding with
 * a place, and where the file is. The faults of a POSIX system are in
 * saved_places_posix_test.cpp. */
#include <gtest/gtest.h>

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/places/saved_places.h"
#include "app_support.h"
#include "book/chapters.h"
#include "places_support.h"
#include "tests/support/system_test.h"

namespace {

int reflow_of(const std::string &file, const std::string &book) {
    Place place;
    EXPECT_EQ(places_read(file.c_str(), book.c_str(), &place), 1) << book;
    return place.reflow;
}

TEST(SavedPlaces, NewestFirstOneLinePerBook) {
    TempDir dir;
    std::string file = dir.path + "/state/lectov/positions";
    EXPECT_EQ(offset_of(file, "/books/a.txt"), -1);
    EXPECT_EQ(listed(file), std::vector<std::string>{});
    ASSERT_EQ(save(file, "/books/a.txt", 100), 0);
    ASSERT_EQ(save(file, "/books/b.txt", 200), 0);
    ASSERT_EQ(save(file, "/books/a.txt", 300), 0);
    EXPECT_EQ(read_all(file), "300 /books/a.txt\n200 /books/b.txt\n");
    EXPECT_EQ(offset_of(file, "/books/a.txt"), 300);
    EXPECT_EQ(offset_of(file, "/books/b.txt"), 200);
    EXPECT_EQ(offset_of(file, "/books/c.txt"), -1);
    EXPECT_EQ(listed(file),
              (std::vector<std::string>{"300 /books/a.txt -1", "200 /books/b.txt -1"}));
}

TEST(SavedPlaces, OddPathsComeBackAsTheyWere) {
    TempDir dir;
    std::string file = dir.path + "/positions";
    std::string longest = "/" + std::string(OS_PATH_MAX - 2, '\\');
    const std::string paths[] = {"/a b/c.txt",    "/line\nfeed.txt", "/back\\slash\\n.txt",
                                 "/\xFF\xFE.txt", "/12 34.txt",      "/carriage\r",
                                 longest};
    Sint32 offset = 1;
    for (const std::string &path : paths)
        ASSERT_EQ(save(file, path, offset++), 0) << path;
    offset = 1;
    for (const std::string &path : paths)
        EXPECT_EQ(offset_of(file, path), offset++) << path;
    EXPECT_EQ(offset_of(file, "/back\\slash\n.txt"), -1);
    Place *places;
    ASSERT_EQ(places_list(file.c_str(), &places), 7);
    EXPECT_EQ(places[0].book, longest);
    EXPECT_EQ(places[5].book, std::string("/line\nfeed.txt"));
    free(places);

    /* A path longer than any the system gives is refused, the file kept. */
    std::string before = read_all(file);
    Place place = {nullptr, 1, PLACE_REFLOW_UNSET};
    std::string too_long = longest + "x";
    place.book = too_long.c_str();
    int step = -1;
    EXPECT_EQ(places_write(file.c_str(), &place, 1000, &step), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(step, PLACES_STEP_WRITE);
    EXPECT_EQ(read_all(file), before);
}

/* The file is replaced by a rename: a link to the old one keeps the old
 * text, and nothing is left beside it but the lock. */
TEST(SavedPlaces, ReplacedWholeThroughARename) {
    TempDir dir;
    std::string file = dir.path + "/positions";
    std::string old = dir.path + "/old-link";
    ASSERT_EQ(save(file, "/a.txt", 1), 0);
    std::filesystem::create_hard_link(file, old);
    ASSERT_EQ(save(file, "/b.txt", 2), 0);
    EXPECT_EQ(read_all(old), "1 /a.txt\n");
    EXPECT_EQ(read_all(file), "2 /b.txt\n1 /a.txt\n");
    unlink(old.c_str());
    EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"positions", "positions.lock"}));
}

// A save killed between writing its temporary file and the rename leaves
// that file; the next save takes it away.
TEST(SavedPlaces, WhatAKilledSaveLeftGoesWithTheNext) {
    TempDir dir;
    std::string file = dir.path + "/positions";
    ASSERT_EQ(save(file, "/a.txt", 1), 0);
    std::ofstream(file + ".tmp.Qx81zT") << "2 /b.txt\n";
    ASSERT_EQ(save(file, "/c.txt", 3), 0);
    EXPECT_EQ(read_all(file), "3 /c.txt\n1 /a.txt\n");
    EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"positions", "positions.lock"}));
}

TEST(SavedPlaces, DamagedLinesArePassedOver) {
    TempDir dir;
    std::string overlong = "9 /" + std::string(PLACES_LINE_MAX, 'o');
    std::string damaged = std::string("garbage\n") + "-5 /negative.txt\n" + "12x /glued.txt\n" +
                          "99999999999 /too-far.txt\n" + "2147483648 /just-too-far.txt\n" +
                          "+6 /signed.txt\n" + " 6 /spaced.txt\n" + "7 \n" + "8\n" + "\n" +
                          std::string("3 /nul\0.txt\n", 12) + "4 /bad\\escape.txt\n" +
                          "5 /cut\\\n" + overlong + "\n" + "40 /good.txt\n" +
                          std::string(100000, 'z') + "\n" + "0041 /last.txt";
    std::string file = dir.file("positions", damaged);
    EXPECT_EQ(offset_of(file, "/good.txt"), 40);
    EXPECT_EQ(offset_of(file, "/last.txt"), 41);
    for (const char *path : {"/negative.txt", "/glued.txt", "/too-far.txt", "/just-too-far.txt",
                             "/signed.txt", "/spaced.txt", "", "/nul", "/bad\\escape.txt", "/cut"})
        EXPECT_EQ(offset_of(file, path), -1) << path;
    EXPECT_EQ(offset_of(file, overlong.substr(2)), -1);
    /* Passed over, but kept as they were at the next save: those before
     * any place first, the others after the place they follow. */
    ASSERT_EQ(save(file, "/new.txt", 5), 0);
    size_t good = damaged.find("40 /good.txt\n"), last = damaged.find("0041 /last.txt");
    EXPECT_TRUE(read_all(file) == damaged.substr(0, good) + "5 /new.txt\n" +
                                      damaged.substr(good, last - good) + "41 /last.txt\n")
        << read_all(file).substr(0, 400);
}

/* Lines a later version may write, which this one cannot read, ride with
 * the place they follow as its settings do; a place dropped takes them
 * along. Saved again, the file does not change. */
TEST(SavedPlaces, LinesThisVersionCannotReadStayWithTheirPlace) {
    TempDir dir;
    std::string file = dir.file("positions", "lectov-places 2\n"
                                             "1 /a\nreflow on\nBookmark 10 \"first\"\nnote x\n"
                                             "2 /b\n"
                                             "3 /c\n\t4 /tabbed\n"
                                             "1 /a\nOld duplicate\n"
                                             "5 /d\nno newline at the end");
    ASSERT_EQ(save(file, "/c", 30), 0);
    std::string once = "lectov-places 2\n"
                       "30 /c\n\t4 /tabbed\n"
                       "1 /a\nreflow on\nBookmark 10 \"first\"\nnote x\n"
                       "2 /b\n"
                       "5 /d\nno newline at the end\n";
    EXPECT_EQ(read_all(file), once);
    ASSERT_EQ(save(file, "/c", 30), 0);
    EXPECT_EQ(read_all(file), once);
    EXPECT_EQ(listed(file), (std::vector<std::string>{"30 /c -1", "1 /a 1", "2 /b -1", "5 /d -1"}));

    /* The oldest place beyond the thousand goes with its lines. */
    std::string text;
    for (int i = PLACES_KEPT; i >= 1; i--)
        text += std::to_string(i) + " /book" + std::to_string(i) + "\nLater " + std::to_string(i) +
                "\n";
    dir.file("positions", text);
    ASSERT_EQ(save(file, "/new", 0), 0);
    text = read_all(file);
    EXPECT_EQ(text.rfind("0 /new\n1000 /book1000\nLater 1000\n", 0), 0u);
    EXPECT_EQ(text.find("Later 1\n"), std::string::npos);
    EXPECT_NE(text.find("2 /book2\nLater 2\n"), std::string::npos);
}

/* Kept lines that would make the file larger than any this program reads
 * are dropped, as few as will do, and the save says how many. */
TEST(SavedPlaces, LinesThatWouldOverfillTheFileAreDroppedAndCounted) {
    TempDir dir;
    const size_t lines = 1000, size = (PLACES_FILE_MAX - 5) / lines;
    std::string line = "Later " + std::string(size - 7, 'x') + "\n";
    std::string text = "1 /a\n" + std::string(PLACES_FILE_MAX - 5 - lines * size, 'y') + line;
    for (size_t i = 1; i < lines; i++)
        text += line;
    ASSERT_EQ(text.size(), PLACES_FILE_MAX);
    std::string file = dir.file("positions", text);
    Place place = {"/new", 2, PLACE_REFLOW_UNSET};
    EXPECT_EQ(places_write(file.c_str(), &place, 1000, nullptr), 1);
    text = read_all(file);
    EXPECT_LE(text.size(), PLACES_FILE_MAX);
    EXPECT_EQ(text.rfind("2 /new\n1 /a\nyyy", 0), 0u);
    size_t kept = 0;
    for (size_t at = 0; (at = text.find("Later ", at)) != std::string::npos; at++)
        kept++;
    EXPECT_EQ(kept, lines - 1);
    EXPECT_EQ(offset_of(file, "/a"), 1);
}

TEST(SavedPlaces, OnlyTheLastThousandBooksAreKept) {
    TempDir dir;
    std::string file = dir.path + "/positions";
    std::string text;
    for (int i = PLACES_KEPT + 4; i >= 0; i--)
        text += std::to_string(i) + " /book" + std::to_string(i) + "\n";
    dir.file("positions", text);
    EXPECT_EQ(listed(file).size(), (size_t)PLACES_KEPT);
    ASSERT_EQ(save(file, "/new", 1), 0);
    text = read_all(file);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), PLACES_KEPT);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(offset_of(file, "/book" + std::to_string(i)), -1);
    EXPECT_EQ(offset_of(file, "/book6"), 6);
    EXPECT_EQ(offset_of(file, "/book1004"), 1004);
    /* A book already kept moves to the front without dropping another. */
    ASSERT_EQ(save(file, "/book6", 66), 0);
    EXPECT_EQ(offset_of(file, "/book7"), 7);
    EXPECT_EQ(read_all(file).rfind("66 /book6\n", 0), 0u);
    /* A book twice: its first place counts, the other is dropped. */
    dir.file("positions", "1 /a\n2 /b\n3 /a\nreflow on\n");
    EXPECT_EQ(listed(file), (std::vector<std::string>{"1 /a -1", "2 /b -1"}));
    ASSERT_EQ(save(file, "/b", 4), 0);
    EXPECT_EQ(read_all(file), "4 /b\n1 /a\n");
}

/* The reflow choice rides with the place; a save that knows none keeps the
 * one saved, and settings of later versions stay with their place. */
TEST(SavedPlaces, SettingsStayWithTheirPlace) {
    TempDir dir;
    std::string file = dir.path + "/positions";
    ASSERT_EQ(save(file, "/a.txt", 5, 1), 0);
    ASSERT_EQ(save(file, "/b.txt", 6, 0), 0);
    EXPECT_EQ(read_all(file), "6 /b.txt\nreflow off\n5 /a.txt\nreflow on\n");
    ASSERT_EQ(save(file, "/a.txt", 7), 0);
    EXPECT_EQ(reflow_of(file, "/a.txt"), 1);
    ASSERT_EQ(save(file, "/a.txt", 8, 0), 0);
    EXPECT_EQ(reflow_of(file, "/a.txt"), 0);
    EXPECT_EQ(reflow_of(file, "/b.txt"), 0);

    dir.file(
        "positions", "reflow on\n" /* before any place */
                     "1 /a\nbookmark 10 20\nreflow on\nreflow off\nreflow maybe\n"
                     "2 /b\nBig name\nreflow on\n" /* after a damaged line */
                     "3 /c\nnovalue\n"             /* after a damaged line too */
                     "4 /d\n" +
                         [] {
                             std::string many;
                             for (int i = 0; i < 20; i++)
                                 many += "note-" + std::to_string(i) + " x\n";
                             return many;
                         }());
    EXPECT_EQ(listed(file), (std::vector<std::string>{"1 /a 1", "2 /b -1", "3 /c -1", "4 /d -1"}));
    ASSERT_EQ(save(file, "/d", 40, 1), 0);
    ASSERT_EQ(save(file, "/a", 10), 0);
    std::string notes;
    for (int i = 0; i < PLACES_SETTINGS_MAX - 1; i++)
        notes += "note-" + std::to_string(i) + " x\n";
    EXPECT_EQ(read_all(file), "reflow on\n"
                              "10 /a\nreflow on\nbookmark 10 20\n"
                              "40 /d\nreflow on\n" +
                                  notes + "2 /b\nBig name\nreflow on\n3 /c\nnovalue\n");
}

/* A place that tells how far its book was read and the book's marks. */
Place told(const char *book, Sint32 offset, int percent, const char *chapter,
           const std::vector<Sint32> &marks, int known = PLACE_PROGRESS | PLACE_MARKS) {
    Place place = {book, offset, PLACE_REFLOW_UNSET};
    place.known = known;
    place.percent = percent;
    place.chapter = chapter;
    place.marks = marks.data();
    place.marks_count = (int)marks.size();
    return place;
}

/* "PERCENT|CHAPTER|MARK MARK..." of a book's place, or "" without one. */
std::string told_of(const std::string &file, const std::string &book) {
    Place place;
    PlaceTold held;
    if (places_read_told(file.c_str(), book.c_str(), &place, &held) != 1)
        return "";
    std::string out = std::to_string(place.percent) + "|" + place.chapter + "|";
    for (int i = 0; i < place.marks_count; i++)
        out += (i ? " " : "") + std::to_string(place.marks[i]);
    return out;
}

/* How far a book was read and its marks ride with its place as settings of
 * their own; a save that does not tell them keeps those saved, one that
 * tells them replaces them, marks in order and each once. */
TEST(SavedPlaces, ProgressAndMarksRideWithThePlace) {
    TempDir dir;
    std::string file = dir.path + "/positions";
    std::vector<Sint32> marks = {900, 30, 4000, 30};
    Place place = told("/a.txt", 30, 12, "CHAPTER II", marks);
    ASSERT_EQ(places_write(file.c_str(), &place, 1000, nullptr), 0);
    EXPECT_EQ(read_all(file), "30 /a.txt\npercent 12\nchapter CHAPTER II\nmarks 30 900 4000\n");
    EXPECT_EQ(told_of(file, "/a.txt"), "12|CHAPTER II|30 900 4000");
    Place alone;
    ASSERT_EQ(places_read(file.c_str(), "/a.txt", &alone), 1);
    EXPECT_EQ(alone.known, 0) << "a place read alone keeps none of it";
    EXPECT_STREQ(alone.chapter, "");

    ASSERT_EQ(save(file, "/a.txt", 40, 1), 0);
    EXPECT_EQ(told_of(file, "/a.txt"), "12|CHAPTER II|30 900 4000") << "kept by a save of none";
    place = told("/a.txt", 50, 20, "", {}, PLACE_PROGRESS);
    ASSERT_EQ(places_write(file.c_str(), &place, 1000, nullptr), 0);
    EXPECT_EQ(read_all(file), "50 /a.txt\nreflow on\npercent 20\nmarks 30 900 4000\n");
    place = told("/a.txt", 50, 20, "", {}, PLACE_MARKS);
    ASSERT_EQ(places_write(file.c_str(), &place, 1000, nullptr), 0);
    EXPECT_EQ(read_all(file), "50 /a.txt\nreflow on\npercent 20\n") << "the last mark taken off";

    /* What a hand or another program may have written: the first of each
     * counts, marks of several lines add up, a line that cannot be read is
     * passed over (and dropped when the place is written again). */
    std::string other = dir.file("other", "7 /b.txt\npercent 101\npercent 070\npercent 7\n"
                                          "percent 9\nchapter   Two  spaces\nchapter other\n"
                                          "marks 5 1 5\nmarks 2147483648\nmarks 3 x\nmarks 9\n");
    EXPECT_EQ(told_of(other, "/b.txt"), "7|  Two  spaces|5 1 5 9");
    ASSERT_EQ(save(other, "/b.txt", 8), 0);
    EXPECT_EQ(read_all(other), "8 /b.txt\npercent 7\nchapter   Two  spaces\nmarks 5 1 5 9\n");
}

/* A title is one line of a setting: what is no text becomes a space, the
 * white space at its ends goes, and one too long is cut where a character
 * starts. Marks beyond PLACE_MARKS_MAX are not kept. */
TEST(SavedPlaces, TitlesAndMarksAreKeptWithinTheLineBounds) {
    TempDir dir;
    std::string file = dir.path + "/positions";
    std::string cjk;
    for (int i = 0; i < 100; i++)
        cjk += "\xE7\xAC\xAC"; /* three bytes a character */
    struct {
        std::string title, saved;
    } cases[] = {
        {"  Line\nfeed\tand\rcarriage\x7F  ", "Line feed and carriage"},
        {" \t\n ", ""},
        {cjk, cjk.substr(0, (PLACES_SETTING_MAX - 8) / 3 * 3)},
    };
    for (const auto &c : cases) {
        Place place = told("/a.txt", 1, 50, c.title.c_str(), {}, PLACE_PROGRESS);
        ASSERT_EQ(places_write(file.c_str(), &place, 1000, nullptr), 0);
        EXPECT_EQ(told_of(file, "/a.txt"), "50|" + c.saved + "|") << c.title;
    }
    std::vector<Sint32> many;
    for (int i = 0; i < PLACE_MARKS_MAX + 10; i++)
        many.push_back(INT32_MAX - i);
    Place place = told("/a.txt", 1, 50, "", many, PLACE_MARKS);
    ASSERT_EQ(places_write(file.c_str(), &place, 1000, nullptr), 0);
    Place read;
    PlaceTold held;
    ASSERT_EQ(places_read_told(file.c_str(), "/a.txt", &read, &held), 1);
    ASSERT_EQ(read.marks_count, PLACE_MARKS_MAX);
    EXPECT_EQ(read.marks[0], INT32_MAX - PLACE_MARKS_MAX - 9) << "the first in order are kept";
    std::istringstream lines(read_all(file));
    int settings = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), (size_t)PLACES_SETTING_MAX) << line;
        settings += line[0] >= 'a' && line[0] <= 'z';
    }
    EXPECT_EQ(settings, 5) << "percent, the title kept, and three lines of ten-digit marks";
}

/* The most a place of this program holds (a path of the longest, its
 * layout, its progress with the longest title, the most marks of ten
 * digits) leaves room for two settings of later versions, and a thousand
 * such places stay within the file's bound: none of them is dropped. */
TEST(SavedPlaces, TheFullestPlacesStayWithinTheFileBound) {
    std::string title(CHAPTER_TITLE_MOST, 't');
    std::vector<Sint32> marks;
    for (int i = 0; i < PLACE_MARKS_MAX; i++)
        marks.push_back(2000000000 + i);
    std::string text, later, path;
    for (int i = 0; i < PLACES_SETTINGS_MAX; i++)
        later += "later-" + std::to_string(i) + " " + std::string(200, 'v') + "\n";
    /* Each place as a save writes it alone: the file holds them one after
     * the other. */
    Place place;
    for (int i = PLACES_KEPT - 1; i >= 0; i--) {
        path = "/" + std::to_string(i) + std::string(OS_PATH_MAX - 8, 'p');
        place = told(path.c_str(), INT32_MAX, 100, title.c_str(), marks);
        place.reflow = 1;
        size_t length;
        char *alone = places_merge("", 0, &place, &length, nullptr);
        ASSERT_NE(alone, nullptr);
        text.insert(0, std::string(alone, length) + (i == 0 ? later : ""));
        free(alone);
    }
    size_t length;
    int dropped = -1;
    char *merged = places_merge(text.data(), text.size(), &place, &length, &dropped);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(dropped, 0);
    text.assign(merged, length);
    free(merged);
    EXPECT_LE(text.size(), PLACES_FILE_MAX);
    Place *places;
    ASSERT_EQ(places_parse(text.data(), text.size(), &places), PLACES_KEPT);
    EXPECT_EQ(places[PLACES_KEPT - 1].marks_count, PLACE_MARKS_MAX);
    EXPECT_STREQ(places[PLACES_KEPT - 1].chapter, title.c_str());
    free(places);
    EXPECT_NE(text.find("later-1 "), std::string::npos) << "two later settings kept";
    EXPECT_EQ(text.find("later-2 "), std::string::npos) << "no room for a third";
}

/* The program's own settings are the lines before the first place: read
 * from there alone, replaced by name with the others kept, and kept first
 * by the saves of places. */
TEST(SavedPlaces, TheProgramsSettingsComeBeforeThePlaces) {
    TempDir dir;
    std::string file = dir.path + "/positions";
    std::string text = "Damaged\nwindow 800x600\nfont-size 2\n1 /a\nreflow on\nzoom 3\n";
    char value[16];
    EXPECT_EQ(places_program_setting(text.data(), text.size(), "window", value, sizeof value), 7);
    EXPECT_STREQ(value, "800x600");
    EXPECT_EQ(places_program_setting(text.data(), text.size(), "font-size", value, sizeof value),
              1);
    EXPECT_STREQ(value, "2");
    EXPECT_EQ(places_program_setting(text.data(), text.size(), "fullscreen", value, sizeof value),
              -1);
    EXPECT_EQ(places_program_setting(text.data(), text.size(), "zoom", value, sizeof value), -1)
        << "a place's own";
    EXPECT_EQ(places_program_setting(text.data(), text.size(), "window", value, 7), -1)
        << "too long for the value";

    size_t length;
    char *merged =
        places_merge_program(text.data(), text.size(), "window 1000x700\nfullscreen on\n", &length);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(std::string(merged, length), "Damaged\nfont-size 2\nwindow 1000x700\nfullscreen on\n"
                                           "1 /a\nreflow on\nzoom 3\n");
    dir.file("positions", std::string(merged, length));
    free(merged);
    ASSERT_EQ(save(file, "/b", 3), 0);
    EXPECT_EQ(read_all(file), "Damaged\nfont-size 2\nwindow 1000x700\nfullscreen on\n"
                              "3 /b\n1 /a\nreflow on\nzoom 3\n");
    EXPECT_EQ(listed(file), (std::vector<std::string>{"3 /b -1", "1 /a 1"}));
}

/* What the first version of the program reads in a file written now: every
 * place as it was, the settings passed over as damaged lines. */
TEST(SavedPlaces, TheFirstVersionReadsEveryPlaceOfANewFile) {
    TempDir dir;
    std::string file = dir.path + "/positions";
    ASSERT_EQ(save(file, "/a.txt", 5, 1), 0);
    ASSERT_EQ(save(file, "/b c.txt", 6, 0), 0);
    ASSERT_EQ(save(file, "/d.txt", 7), 0);
    std::vector<Sint32> marks = {10, 200, 2147483647};
    Place place = told("/e.txt", 8, 100, "12. The end", marks);
    ASSERT_EQ(places_write(file.c_str(), &place, 1000, nullptr), 0);
    std::istringstream lines(read_all(file));
    std::vector<std::string> read;
    for (std::string line; std::getline(lines, line);) {
        char *end;
        long offset = strtol(line.c_str(), &end, 10);
        if (end != line.c_str() && *end == ' ' && offset >= 0 && end[1] != '\0')
            read.push_back(std::to_string(offset) + " " + (end + 1));
    }
    EXPECT_EQ(read, (std::vector<std::string>{"8 /e.txt", "7 /d.txt", "6 /b c.txt", "5 /a.txt"}));
}

TEST(SavedPlaces, AnUnwritablePlaceFails) {
    TempDir dir;
    std::string blocker = dir.file("blocker", "a file, not a directory");
    int step = -1;
    Place place = {"/a.txt", 1, PLACE_REFLOW_UNSET};
    EXPECT_EQ(places_write((blocker + "/lectov/positions").c_str(), &place, 1000, &step), -1);
    EXPECT_EQ(step, PLACES_STEP_FOLDER);
    std::string fifo_lock = dir.path + "/fifo/positions";
    ASSERT_TRUE(std::filesystem::create_directory(dir.path + "/fifo"));
    if (make_fifo(fifo_lock + ".lock") == 0) {
        EXPECT_EQ(places_write(fifo_lock.c_str(), &place, 1000, &step), -1);
        EXPECT_EQ(step, PLACES_STEP_LOCK);
    } else {
        EXPECT_EQ(errno, ENOSYS) << "no FIFO made";
    }
    /* A folder the user may not write in, unless the user may write anywhere. */
    std::string locked = dir.path + "/locked";
    ASSERT_TRUE(std::filesystem::create_directory(locked));
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    if (!std::ofstream(locked + "/probe"))
        EXPECT_EQ(places_write((locked + "/positions").c_str(), &place, 1000, &step), -1);
}

/* A positions file that is a symbolic link (to a copy among the reader's
 * dotfiles, say) stays one: the new file is written beside the link's
 * target and renamed onto it, through a link to a link too, and (where the
 * system names the target of a link to nothing; Windows does not) onto a
 * target not made yet. */
TEST(SavedPlaces, ALinkedFileIsReplacedWhereTheLinkPoints) {
    namespace fs = std::filesystem;
    TempDir dir;
    fs::path dotfiles = fs::path(dir.path) / "dotfiles", state = fs::path(dir.path) / "state";
    fs::create_directories(dotfiles);
    fs::create_directories(state);
    const struct {
        const char *name;
        fs::path link;   /* what the link holds */
        fs::path target; /* the file it names in the end */
        bool made;       /* the target is there before the save */
    } cases[] = {
        {"relative", fs::path("..") / "dotfiles" / "positions", dotfiles / "positions", true},
        {"absolute", dotfiles / "positions", dotfiles / "positions", true},
        {"to a link", fs::path("..") / "dotfiles" / "link", dotfiles / "positions", true},
#ifndef _WIN32
        {"to nothing yet", dotfiles / "new", dotfiles / "new", false},
#endif
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code error;
        fs::remove_all(dotfiles);
        fs::create_directories(dotfiles);
        fs::remove(state / "positions", error);
        if (c.made)
            std::ofstream(c.target, std::ios::binary) << "1 /a.txt\n";
        fs::create_symlink("positions", dotfiles / "link", error);
        fs::create_symlink(c.link, state / "positions", error);
        if (error)
            GTEST_SKIP() << "the system makes no symbolic link here: " << error.message();
        std::string file = (state / "positions").string();
        ASSERT_EQ(save(file, "/b.txt", 2), 0);
        EXPECT_TRUE(fs::is_symlink(state / "positions"));
        EXPECT_EQ(fs::read_symlink(state / "positions"), c.link);
        EXPECT_EQ(read_all(c.target.string()), c.made ? "2 /b.txt\n1 /a.txt\n" : "2 /b.txt\n");
        EXPECT_EQ(offset_of(file, "/b.txt"), 2);
        std::vector<std::string> beside = {"link", c.target.filename().string()};
        std::sort(beside.begin(), beside.end());
        beside.erase(std::unique(beside.begin(), beside.end()), beside.end());
        EXPECT_EQ(entries(dotfiles.string()), beside);
        EXPECT_EQ(entries(state.string()),
                  (std::vector<std::string>{"positions", "positions.lock"}));
        /* What a killed save left beside the target goes with the next. */
        std::ofstream(c.target.string() + ".tmp.Qx81zT") << "3 /c.txt\n";
        ASSERT_EQ(save(file, "/d.txt", 4), 0);
        EXPECT_EQ(entries(dotfiles.string()), beside);
    }
}

/* A lock that is a folder is no file to lock: the save says so, and the
 * places are left as they were. */
TEST(SavedPlaces, ALockThatIsAFolderIsRefusedAsNoFile) {
    TempDir dir;
    std::string file = dir.file("positions", "1 /a.txt\n");
    ASSERT_TRUE(std::filesystem::create_directory(file + ".lock"));
    Place place = {"/b.txt", 2, PLACE_REFLOW_UNSET};
    int step = -1;
    errno = 0;
    EXPECT_EQ(places_write(file.c_str(), &place, 1000, &step), -1);
    EXPECT_EQ(step, PLACES_STEP_LOCK);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(read_all(file), "1 /a.txt\n");
}

/* The state directory's rules: XDG_STATE_HOME when absolute, else HOME. */
TEST(SavedPlaces, FileUnderTheStateDirectory) {
    if (std::string(SYSTEM_STATE_HOME) != "XDG_STATE_HOME")
        GTEST_SKIP() << "Windows has no XDG base directories: its state is under "
                     << SYSTEM_STATE_HOME << " alone (os_windows_test holds its rules)";
    struct {
        const char *state, *home, *file;
    } cases[] = {
        {"/st", "/home/r", "/st/lectov/positions"},
        {"", "/home/r", "/home/r/.local/state/lectov/positions"},
        {"relative", "/home/r", "/home/r/.local/state/lectov/positions"},
        {nullptr, "/home/r", "/home/r/.local/state/lectov/positions"},
        {nullptr, nullptr, nullptr},
        {"relative", "also-relative", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.state ? c.state : "(unset)") + " " +
                     (c.home ? c.home : "(unset)"));
        if (c.state)
            set_environment("XDG_STATE_HOME", c.state);
        else
            set_environment("XDG_STATE_HOME", nullptr);
        if (c.home)
            set_environment("HOME", c.home);
        else
            set_environment("HOME", nullptr);
        char file[PATH_MAX];
        int result = places_file(file, sizeof file);
        if (c.file) {
            ASSERT_EQ(result, 0);
            EXPECT_STREQ(file, c.file);
        } else {
            EXPECT_EQ(result, -1);
        }
    }
    char tiny[8];
    set_environment("XDG_STATE_HOME", "/st");
    EXPECT_EQ(places_file(tiny, sizeof tiny), -1);
}

} // namespace
