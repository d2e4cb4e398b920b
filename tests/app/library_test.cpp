#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/library.h"
#include "app/reader.h"
#include "app_support.h"
#include "app_window.h"

namespace {

std::vector<std::string> names(const LibraryList &list) {
    std::vector<std::string> out;
    for (Sint32 i = 0; i < list.count; i++)
        out.push_back(library_name(&list, i));
    return out;
}

LibraryList list_of(const std::vector<std::string> &entries) {
    LibraryList list;
    library_list_init(&list);
    for (const std::string &name : entries) {
        int kind = name == "../"        ? LIBRARY_PARENT
                   : name.back() == '/' ? LIBRARY_FOLDER
                                        : LIBRARY_BOOK;
        EXPECT_EQ(library_list_add(&list, kind, name.data(), name.size(), NULL), 0);
    }
    return list;
}

/* Each name before the next, in natural order. */
const std::vector<std::string> NATURAL = {
    "",
    " lead.txt",
    "01.txt", /* equal in value to 1.txt: then by bytes, "0" before "1" */
    "1.txt",
    "2.txt",
    "9.txt",
    "10.txt",
    "99999999999999999999.txt",
    "100000000000000000000.txt", /* past 64 bits */
    "a b.txt",
    "A.txt", /* the next three the same folded: then by bytes */
    "a.TXT",
    "a.txt",
    "ab.txt",
    "B.txt",
    "Ch 2.txt",
    "ch 9.txt",
    "Ch 10.txt",
    "CH 10a.txt",
    "ch 10b.txt",
    "x1y2.txt",
    "x01y3.txt",
    "x1y10.txt",
    "Z.txt",
    "z.txt",
    "\xC3\xA9t\xC3\xA9.txt", /* U+00E9 after every ASCII letter */
    "\xE4\xB8\xAD.txt",      /* U+4E2D */
    "\xF0\x9F\x98\x80.txt",  /* U+1F600 */
    "\xC3(.txt",             /* a lead byte without its continuation */
    "\xE9t\xE9.txt",         /* Latin-1 bytes, not UTF-8 */
    "\xFF.txt",
};

TEST(LibraryOrder, NamesInNaturalOrder) {
    for (size_t i = 0; i < NATURAL.size(); i++) {
        for (size_t j = 0; j < NATURAL.size(); j++) {
            int want = i < j ? -1 : i > j ? 1 : 0;
            EXPECT_EQ(library_compare(NATURAL[i].c_str(), NATURAL[j].c_str()), want)
                << "\"" << NATURAL[i] << "\" against \"" << NATURAL[j] << "\"";
        }
    }
}

TEST(LibraryOrder, SortingAnyShuffleGivesTheOrder) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20; round++) {
        std::vector<std::string> shuffled = NATURAL;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        std::sort(shuffled.begin(), shuffled.end(), [](const std::string &a, const std::string &b) {
            return library_compare(a.c_str(), b.c_str()) < 0;
        });
        EXPECT_EQ(shuffled, NATURAL);
    }
}

TEST(LibraryOrder, CharactersAsWellFormedUtf8) {
    const struct {
        const char *text;
        std::vector<Uint32> chars;
    } cases[] = {
        {"aZ", {'a', 'Z'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x80\xA6", {0x2026}},
        {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"\xF4\x90\x80\x80",
         {LIBRARY_STRAY + 0xF4, LIBRARY_STRAY + 0x90, LIBRARY_STRAY + 0x80, LIBRARY_STRAY + 0x80}},
        {"\xC0\x80", {LIBRARY_STRAY + 0xC0, LIBRARY_STRAY + 0x80}},
        {"\xED\xA0\x80", {LIBRARY_STRAY + 0xED, LIBRARY_STRAY + 0xA0, LIBRARY_STRAY + 0x80}},
        {"\xE2\x82", {LIBRARY_STRAY + 0xE2, LIBRARY_STRAY + 0x82}},
        {"\xC3"
         "a",
         {LIBRARY_STRAY + 0xC3, 'a'}},
    };
    for (const auto &c : cases) {
        std::vector<Uint32> got;
        for (const char *at = c.text; *at;)
            got.push_back(library_next_char(&at));
        EXPECT_EQ(got, c.chars) << c.text;
    }
}

TEST(LibraryFolder, BooksAreTxtFilesInAnyCase) {
    const struct {
        const char *name;
        int book;
    } cases[] = {{"a.txt", 1},  {"A.TXT", 1},  {"b.TxT", 1}, {".txt", 1}, {"txt", 0},
                 {"a.txt~", 0}, {"a.text", 0}, {"a_txt", 0}, {"a.tx", 0}, {"", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(library_is_book(c.name), c.book) << c.name;
}

class LibraryFolderTest : public ::testing::Test {
  protected:
    TempDir dir;
    LibraryList list;

    void SetUp() override {
        library_list_init(&list);
    }
    void TearDown() override {
        library_list_free(&list);
    }
    void folder(const std::string &name) {
        ASSERT_EQ(mkdir((dir.path + "/" + name).c_str(), 0700), 0) << name;
    }
    void link_to(const std::string &target, const std::string &name) {
        ASSERT_EQ(symlink(target.c_str(), (dir.path + "/" + name).c_str()), 0) << name;
    }
};

TEST_F(LibraryFolderTest, ParentThenFoldersThenBooksEachInNaturalOrder) {
    for (const char *name : {"Sub 10", "sub 9", "a b", "a", ".hidden", "b.txt"})
        folder(name);
    for (const char *name : {"Ch 10.txt", "ch 9.TXT", "notes.md", ".secret.txt", "x.txt.bak",
                             "Z.txt", "\xE9t\xE9.txt"})
        dir.file(name, "text");
    link_to(dir.path + "/Z.txt", "linked.txt");
    link_to(dir.path + "/sub 9", "linked folder");
    link_to(dir.path + "/nowhere.txt", "broken.txt");
    ASSERT_EQ(mkfifo((dir.path + "/pipe.txt").c_str(), 0600), 0);

    ASSERT_EQ(library_list_folder(&list, dir.path.c_str()), 0);
    EXPECT_EQ(names(list), (std::vector<std::string>{
                               "../", "a/", "a b/", "b.txt/", "linked folder/", "sub 9/", "Sub 10/",
                               "ch 9.TXT", "Ch 10.txt", "linked.txt", "Z.txt", "\xE9t\xE9.txt"}));
    EXPECT_EQ(list.entries[0].kind, LIBRARY_PARENT);
    EXPECT_EQ(list.entries[1].kind, LIBRARY_FOLDER);
    EXPECT_EQ(list.entries[7].kind, LIBRARY_BOOK);
    EXPECT_EQ(list.selected, 0);
    EXPECT_EQ(list.more, 0);
}

TEST_F(LibraryFolderTest, AnEmptyFolderHoldsTheParentAlone) {
    ASSERT_EQ(library_list_folder(&list, dir.path.c_str()), 0);
    EXPECT_EQ(names(list), std::vector<std::string>{"../"});
}

TEST_F(LibraryFolderTest, TheRootHasNoParent) {
    ASSERT_EQ(library_list_folder(&list, "/"), 0);
    ASSERT_GT(list.count, 0);
    EXPECT_NE(std::string(library_name(&list, 0)), "../");
    for (Sint32 i = 0; i < list.count; i++)
        EXPECT_EQ(list.entries[i].kind == LIBRARY_PARENT, 0) << library_name(&list, i);
}

TEST_F(LibraryFolderTest, FoldersThatCannotBeReadFail) {
    std::string book = dir.file("a.txt", "text");
    const struct {
        std::string path;
        int error;
    } cases[] = {{dir.path + "/missing", ENOENT}, {book, ENOTDIR}};
    for (const auto &c : cases) {
        ASSERT_EQ(library_list_add(&list, LIBRARY_BOOK, "old", 3, NULL), 0);
        errno = 0;
        EXPECT_EQ(library_list_folder(&list, c.path.c_str()), -1) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
        EXPECT_EQ(list.count, 0);
    }
    if (geteuid() != 0) {
        folder("locked");
        ASSERT_EQ(chmod((dir.path + "/locked").c_str(), 0), 0);
        EXPECT_EQ(library_list_folder(&list, (dir.path + "/locked").c_str()), -1);
        EXPECT_EQ(errno, EACCES);
        chmod((dir.path + "/locked").c_str(), 0700);
    }
}

/* More entries than a list takes: the first LIBRARY_ENTRIES_MAX the system
 * gives, sorted, and the list says that there were more. */
TEST_F(LibraryFolderTest, AHundredThousandEntries) {
    int folder = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    for (int i = 0; i < 100000; i++) {
        char name[16];
        snprintf(name, sizeof name, "%d.txt", i);
        int made = openat(folder, name, O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(made, 0) << name;
        close(made);
    }
    close(folder);
    ASSERT_EQ(library_list_folder(&list, dir.path.c_str()), 0);
    EXPECT_EQ(list.count, LIBRARY_ENTRIES_MAX + 1);
    EXPECT_EQ(list.more, 1);
    for (Sint32 i = 2; i < list.count; i++)
        ASSERT_LT(library_compare(library_name(&list, i - 1), library_name(&list, i)), 0) << i;
}

TEST_F(LibraryFolderTest, AnEntryOpensItsPath) {
    list = list_of({"../", "sub/", "a.txt"});
    ASSERT_EQ(library_list_add(&list, LIBRARY_BOOK, "r.txt", 5, "/elsewhere/r.txt"), 0);
    const struct {
        const char *folder;
        Sint32 entry;
        const char *path;
    } cases[] = {{"/books/old", 0, "/books"},
                 {"/books/old", 1, "/books/old/sub"},
                 {"/books/old", 2, "/books/old/a.txt"},
                 {"/", 2, "/a.txt"},
                 {"/books", 0, "/"},
                 {"/books", 3, "/elsewhere/r.txt"}};
    for (const auto &c : cases) {
        char path[OS_PATH_MAX];
        ASSERT_EQ(library_entry_path(&list, c.entry, c.folder, path, sizeof path), 0);
        EXPECT_STREQ(path, c.path);
    }
    char tiny[12];
    EXPECT_EQ(library_entry_path(&list, 2, "/books/old", tiny, sizeof tiny), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
}

LibraryList numbered(int count) {
    std::vector<std::string> entries;
    for (int i = 0; i < count; i++)
        entries.push_back(std::to_string(i) + ".txt");
    return list_of(entries);
}

TEST(LibraryMoving, TheSelectionStaysInTheListAndOnItsScreen) {
    const int rows = 24;
    const struct {
        const char *name;
        int count;
        Sint32 from;
        Sint32 step; /* 0: select the entry `to` names */
        Sint32 to;
        Sint32 selected, top;
    } cases[] = {
        {"down", 50, 0, 1, 0, 1, 0},
        {"down onto the next screen", 50, 23, 1, 0, 24, 24},
        {"up onto the screen before", 50, 24, -1, 0, 23, 0},
        {"a screen down", 50, 5, rows, 0, 29, 24},
        {"a screen down from the last screen", 50, 40, rows, 0, 49, 48},
        {"a screen up", 50, 30, -rows, 0, 6, 0},
        {"up at the top", 50, 0, -1, 0, 0, 0},
        {"down at the end", 50, 49, 1, 0, 49, 48},
        {"the largest steps", 50, 10, INT32_MAX, 0, 49, 48},
        {"the largest steps back", 50, 10, -INT32_MAX, 0, 0, 0},
        {"end", 50, 0, 0, 49, 49, 48},
        {"past the end", 50, 0, 0, 1000, 49, 48},
        {"home", 50, 49, 0, 0, 0, 0},
        {"one screen exactly", 24, 0, 0, 23, 23, 0},
        {"an empty list", 0, 0, 1, 0, 0, 0},
    };
    for (const auto &c : cases) {
        LibraryList list = numbered(c.count);
        library_select(&list, c.from, rows);
        if (c.step)
            library_move(&list, c.step, rows);
        else
            library_select(&list, c.to, rows);
        EXPECT_EQ(list.selected, c.selected) << c.name;
        EXPECT_EQ(list.top, c.top) << c.name;
        library_list_free(&list);
    }
}

TEST(LibraryTyping, LettersSelectTheNextEntryStartingWithThem) {
    const std::vector<std::string> entries = {
        "../",         "alpha/",     "beta/",     "Apple.txt",
        "apricot.txt", "banana.txt", "Berry.txt", "\xC3\x89t\xC3\xA9.txt"};
    const struct {
        const char *name;
        Sint32 from;
        const char *keys; /* one character each, typed 100 ms apart; '|' a pause */
        Sint32 selected;
        int found; /* for the last key */
    } cases[] = {
        {"a letter", 0, "a", 1, 1},
        {"in either case", 0, "B", 2, 1},
        {"the same letter again steps on", 0, "aaa", 4, 1},
        {"and wraps round", 0, "aaaa", 1, 1},
        {"a longer prefix", 0, "apr", 4, 1},
        {"the selected entry may still match", 2, "ap", 3, 1},
        {"a prefix found after the selection", 4, "ap", 3, 1},
        {"a pause starts again", 0, "ap|b", 5, 1},
        {"no entry: the selection stays", 2, "q", 2, 0},
        {"no entry for the longer prefix", 1, "alz", 1, 0},
        {"a folder's slash", 0, "beta/", 2, 1},
        {"the parent", 3, ".", 0, 1},
        {"beyond ASCII", 0, "\xC3\x89", 7, 1},
    };
    for (const auto &c : cases) {
        LibraryList list = list_of(entries);
        LibraryTyping typing = {};
        library_select(&list, c.from, 24);
        Uint32 now = 5000;
        int found = -1;
        for (const char *at = c.keys; *at;) {
            if (*at == '|') {
                now += LIBRARY_TYPING_PAUSE + 1;
                at++;
                continue;
            }
            Uint32 ch = library_next_char(&at);
            found = library_type(&list, &typing, ch, now, 24);
            now += 100;
        }
        EXPECT_EQ(list.selected, c.selected) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
        library_list_free(&list);
    }
}

TEST(LibraryTyping, AnEmptyListMatchesNothing) {
    LibraryList list;
    LibraryTyping typing = {};
    library_list_init(&list);
    EXPECT_EQ(library_type(&list, &typing, 'a', 0, 24), 0);
    EXPECT_EQ(list.selected, 0);
}

class LibraryNames : public AppWindow {};

std::string repeat(const std::string &unit, int count) {
    std::string out;
    for (int i = 0; i < count; i++)
        out += unit;
    return out;
}

TEST_F(LibraryNames, CutByCellsBesideAnEllipsis) {
    ASSERT_EQ(ctx->columns, 45);
    const std::string wide = "\xE4\xB8\xAD"; /* U+4E2D, two cells */
    const struct {
        const char *name;
        std::string text;
        size_t kept;
        int cut;
    } cases[] = {
        {"fits exactly", std::string(45, 'a'), 45, 0},
        {"one cell over", std::string(46, 'a'), 44, 1},
        {"wide, fits exactly", std::string(43, 'a') + wide, 46, 0},
        {"wide, one cell over", std::string(44, 'a') + wide, 44, 1},
        {"wide characters only", repeat(wide, 23), 22 * 3, 1},
        {"a wide character where the ellipsis goes", std::string(43, 'a') + wide + "b", 43, 1},
        {"stray bytes take a cell each", std::string(44, 'a') + "\xE9\xE9", 44, 1},
        {"empty", "", 0, 0},
    };
    for (const auto &c : cases) {
        int cut = -1;
        EXPECT_EQ(library_fit(ctx, c.text.c_str(), ctx->columns, &cut), c.kept) << c.name;
        EXPECT_EQ(cut, c.cut) << c.name;
    }
}

/* The cells of a row are the grid's: what charactron_putc takes, drawing or
 * not, and the grid is left as it was. */
TEST_F(LibraryNames, CellsAreThoseTheGridTakes) {
    const Uint32 samples[] = {'a',    0x1F,   0xE9,   0x2026,  0x4E2D,
                              0xFF01, 0xFFFD, 0xE000, 0x1F600, LIBRARY_STRAY + 0xE9};
    for (Uint32 c : samples) {
        charactron_clear(ctx);
        Sint16 column = ctx->column;
        Sint8 left = ctx->cells_left;
        int cells = library_cells(ctx, c);
        EXPECT_EQ(ctx->column, column);
        EXPECT_EQ(ctx->cells_left, left);
        ASSERT_EQ(charactron_putc(ctx, c >= LIBRARY_STRAY ? 0xFFFD : (Sint32)c), 0);
        EXPECT_EQ(left - ctx->cells_left, cells) << std::hex << c;
    }
    EXPECT_EQ(library_cells(ctx, 'a'), 1);
    EXPECT_EQ(library_cells(ctx, 0x4E2D), 2);
}

class LibraryRecent : public ::testing::Test {
  protected:
    TempDir dir;
    LibraryList list;
    std::string positions;

    void SetUp() override {
        library_list_init(&list);
        setenv("XDG_STATE_HOME", (dir.path + "/state").c_str(), 1);
        positions = dir.path + "/state/lectov/positions";
    }
    void TearDown() override {
        library_list_free(&list);
        unsetenv("XDG_STATE_HOME");
    }
};

TEST_F(LibraryRecent, SavedPlacesNewestFirstThoseStillThere) {
    std::string a = dir.file("a.txt", "a"), gone = dir.file("gone.txt", "g");
    std::string odd = dir.file("odd\\n\nname.txt", "o");
    ASSERT_EQ(places_write(positions.c_str(), a.c_str(), 10), 0);
    ASSERT_EQ(places_write(positions.c_str(), gone.c_str(), 20), 0);
    ASSERT_EQ(places_write(positions.c_str(), odd.c_str(), 30), 0);
    unlink(gone.c_str());
    ASSERT_EQ(library_list_recent(&list), 0);
    EXPECT_EQ(names(list), (std::vector<std::string>{"odd\\n\nname.txt", "a.txt"}));
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(std::string(library_path(&list, 0)), odd);
    EXPECT_EQ(std::string(library_path(&list, 1)), a);
    EXPECT_EQ(list.entries[0].kind, LIBRARY_BOOK);
}

TEST_F(LibraryRecent, NoPlacesNoBooks) {
    ASSERT_EQ(library_list_recent(&list), 0);
    EXPECT_EQ(list.count, 0);
}

TEST_F(LibraryRecent, DamagedLinesArePassedOver) {
    std::string a = dir.file("a.txt", "a");
    ASSERT_EQ(places_write(positions.c_str(), a.c_str(), 1), 0);
    std::string text = "garbage\n-5 " + a + "\n7 \n" + std::string("3 ") + a +
                       std::string("\0x\n", 3) + "12 " + a + "\n";
    dir.file("state/lectov/positions", text);
    ASSERT_EQ(library_list_recent(&list), 0);
    EXPECT_EQ(names(list), std::vector<std::string>{"a.txt"});
}

} // namespace
