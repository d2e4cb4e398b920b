#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/saved_places.h"
#include "app_support.h"

namespace {

std::string read_all(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> entries(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(SavedPlaces, NewestFirstOneLinePerBook) {
    TempDir dir;
    std::string file = dir.path + "/state/lectov/positions";
    EXPECT_EQ(places_read(file.c_str(), "/books/a.txt"), -1);
    ASSERT_EQ(places_write(file.c_str(), "/books/a.txt", 100), 0);
    ASSERT_EQ(places_write(file.c_str(), "/books/b.txt", 200), 0);
    ASSERT_EQ(places_write(file.c_str(), "/books/a.txt", 300), 0);
    EXPECT_EQ(read_all(file), "300 /books/a.txt\n200 /books/b.txt\n");
    EXPECT_EQ(places_read(file.c_str(), "/books/a.txt"), 300);
    EXPECT_EQ(places_read(file.c_str(), "/books/b.txt"), 200);
    EXPECT_EQ(places_read(file.c_str(), "/books/c.txt"), -1);
}

TEST(SavedPlaces, OddPathsComeBackAsTheyWere) {
    TempDir dir;
    std::string file = dir.path + "/positions";
    const char *const paths[] = {"/a b/c.txt", "/line\nfeed.txt", "/back\\slash\\n.txt",
                                 "/\xFF\xFE.txt", "/12 34.txt"};
    Sint32 offset = 1;
    for (const char *path : paths)
        ASSERT_EQ(places_write(file.c_str(), path, offset++), 0) << path;
    offset = 1;
    for (const char *path : paths)
        EXPECT_EQ(places_read(file.c_str(), path), offset++) << path;
    EXPECT_EQ(places_read(file.c_str(), "/back\\slash\n.txt"), -1);
}

/* The file is replaced by a rename: a link to the old one keeps the old
 * text, and no temporary file is left beside it. */
TEST(SavedPlaces, ReplacedWholeThroughARename) {
    TempDir dir;
    std::string file = dir.path + "/positions";
    std::string old = dir.path + "/old-link";
    ASSERT_EQ(places_write(file.c_str(), "/a.txt", 1), 0);
    ASSERT_EQ(link(file.c_str(), old.c_str()), 0);
    ASSERT_EQ(places_write(file.c_str(), "/b.txt", 2), 0);
    EXPECT_EQ(read_all(old), "1 /a.txt\n");
    EXPECT_EQ(read_all(file), "2 /b.txt\n1 /a.txt\n");
    unlink(old.c_str());
    EXPECT_EQ(entries(dir.path), std::vector<std::string>{"positions"});
}

TEST(SavedPlaces, DamagedLinesArePassedOver) {
    TempDir dir;
    std::string damaged = std::string("garbage\n") + "-5 /negative.txt\n" + "12x /glued.txt\n" +
                          "99999999999 /too-far.txt\n" + "7 \n" + "8\n" + "\n" +
                          std::string("3 /nul\0.txt\n", 12) + "40 /good.txt\n" +
                          std::string(100000, 'z') + "\n" + "41 /last.txt";
    std::string file = dir.file("positions", damaged);
    EXPECT_EQ(places_read(file.c_str(), "/good.txt"), 40);
    EXPECT_EQ(places_read(file.c_str(), "/last.txt"), 41);
    for (const char *path : {"/negative.txt", "/glued.txt", "/too-far.txt", "", "/nul"})
        EXPECT_EQ(places_read(file.c_str(), path), -1) << path;
    ASSERT_EQ(places_write(file.c_str(), "/new.txt", 5), 0);
    EXPECT_EQ(read_all(file), "5 /new.txt\n40 /good.txt\n41 /last.txt\n");
}

TEST(SavedPlaces, OnlyTheLastThousandBooksAreKept) {
    TempDir dir;
    std::string file = dir.path + "/positions";
    for (int i = 0; i < PLACES_KEPT + 5; i++)
        ASSERT_EQ(places_write(file.c_str(), ("/book" + std::to_string(i)).c_str(), i), 0);
    std::string text = read_all(file);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), PLACES_KEPT);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(places_read(file.c_str(), ("/book" + std::to_string(i)).c_str()), -1);
    EXPECT_EQ(places_read(file.c_str(), "/book5"), 5);
    EXPECT_EQ(places_read(file.c_str(), "/book1004"), 1004);
    /* A book already kept moves to the front without dropping another. */
    ASSERT_EQ(places_write(file.c_str(), "/book5", 55), 0);
    EXPECT_EQ(places_read(file.c_str(), "/book6"), 6);
    EXPECT_EQ(read_all(file).rfind("55 /book5\n", 0), 0u);
}

TEST(SavedPlaces, AnUnwritablePlaceFails) {
    TempDir dir;
    std::string blocker = dir.file("blocker", "a file, not a directory");
    EXPECT_EQ(places_write((blocker + "/lectov/positions").c_str(), "/a.txt", 1), -1);
    if (geteuid() != 0) {
        std::string locked = dir.path + "/locked";
        ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
        EXPECT_EQ(places_write((locked + "/positions").c_str(), "/a.txt", 1), -1);
    }
}

/* The state directory's rules: XDG_STATE_HOME when absolute, else HOME. */
TEST(SavedPlaces, FileUnderTheStateDirectory) {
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
            setenv("XDG_STATE_HOME", c.state, 1);
        else
            unsetenv("XDG_STATE_HOME");
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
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
    setenv("XDG_STATE_HOME", "/st", 1);
    EXPECT_EQ(places_file(tiny, sizeof tiny), -1);
}

} // namespace
