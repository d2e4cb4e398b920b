/*
 * Checks the library, the screen from which a reader picks a book, from the comparison of two
 * names up to whole sessions driven by queued keys. The first tests call the list functions
 * directly on lists built in memory or read from temporary folders. The later ones work through a
 * Library, which holds a folder's list and a list of recent books and tells its state in one
 * caption line, so many checks compare that caption. Fixtures point the state folder's environment
 * variable at a temporary folder before the library is begun, because the saved places are found
 * through it. The drawing tests compare the canvas byte for byte with the text engine's own
 * layout, and the last ones run the program's screen loop and then look at the window title, the
 * saved place and standard error.
 */
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/library/library_screen.h"
#include "app/screens/help_screen.h"
#include "app/reading/book_flow.h"
#include "app/screens/screen_loop.h"
#include "app/bindings/key_guide.h"
#include "app/library/library.h"
#include "app/places/saved_places.h"
#include "app_support.h"
#include "places_support.h"
#include "app_window.h"
#include "tests/support/system_test.h"
#include "text_engine/charactron_record.h"

namespace {

/* A path in the system's own separators, as the program writes paths it
 * makes: the same path on POSIX, backslashes on Windows. */
std::string native(const std::string &path) {
    return std::filesystem::path(path).make_preferred().string();
}

// The names are copied in list order, so that comparing the result with a vector checks content,
// order and count at once.
std::vector<std::string> names(const LibraryList &list) {
    std::vector<std::string> out;
    for (Sint32 i = 0; i < list.count; i++)
        out.push_back(library_name(&list, i));
    return out;
}

// Builds a list without a folder on disk, in the order given and unsorted. The caller must free it
// with library_list_free. Entries must not be empty, because the kind is read from the last
// character: "sub/" gives a folder, "a.txt" a book, and "../" is tested first since it ends in a
// slash as well.
LibraryList list_of(const std::vector<std::string> &entries) {
    LibraryList list;
    library_list_init(&list);
    for (const std::string &name : entries) {
        int kind = name == "../"        ? LIBRARY_PARENT
                   : name.back() == '/' ? LIBRARY_FOLDER
                                        : LIBRARY_BOOK;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot
        // stand in a function that returns a list. NULL means that the entry has no path of its
        // own.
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
    "\xC3\x89mile.txt", /* the next two the same folded, U+00C9 and U+00E9 */
    "\xC3\xA9mile.txt",
    "\xC3\xA9t\xC3\xA9.txt", /* U+00E9 after every ASCII letter */
    "\xCE\xA9 2.txt",        /* Greek capital omega, folded to small */
    "\xCF\x89 10.txt",
    "\xD0\xB2\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0 2.txt", /* "война 2", then "Война" */
    "\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0.txt",
    "\xE4\xB8\xAD.txt",     /* U+4E2D */
    "\xF0\x9F\x98\x80.txt", /* U+1F600 */
    "\xC3(.txt",            /* a lead byte without its continuation */
    "\xE9t\xE9.txt",        /* Latin-1 bytes, not UTF-8 */
    "\xFF.txt",
};

// Compares each name with each other in both directions and with itself, so a comparison that is
// right one way but not antisymmetric fails. The result must be exactly -1, 0 or 1, not merely of
// the right sign.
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
    // The seed is fixed, so a failing shuffle comes back on the next run of the same build.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; round++) {
        std::vector<std::string> shuffled = NATURAL;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        // std::sort is not stable, yet only one result is possible: no two different names in
        // NATURAL compare equal, as names that fold alike are still parted by their bytes.
        std::sort(shuffled.begin(), shuffled.end(), [](const std::string &a, const std::string &b) {
            return library_compare(a.c_str(), b.c_str()) < 0;
        });
        EXPECT_EQ(shuffled, NATURAL);
    }
}

// A byte that belongs to no well-formed character comes out alone as LIBRARY_STRAY plus its value,
// and reading goes on at the next byte. So F4 90 80 80, which would be U+110000, gives four
// strays, as do the overlong C0 80 and the surrogate ED A0 80 byte by byte, and C3 before "a"
// leaves the "a" whole. That last literal is in two pieces because "\xC3a" would be read as one
// longer hex escape.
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
        // library_next_char moves the pointer past what it read; it has to take at least one byte
        // even from malformed text, or this loop and others like it would not end.
        for (const char *at = c.text; *at;)
            got.push_back(library_next_char(&at));
        EXPECT_EQ(got, c.chars) << c.text;
    }
}

// The name alone decides here, so a bare ".txt" counts as a book. Leaving out names that begin
// with a dot is a separate rule of the folder listing, tested below.
TEST(LibraryFolder, BooksAreTxtFilesInAnyCase) {
    const struct {
        const char *name;
        int book;
    } cases[] = {{"a.txt", 1},  {"A.TXT", 1},  {"b.TxT", 1}, {".txt", 1}, {"txt", 0},
                 {"a.txt~", 0}, {"a.text", 0}, {"a_txt", 0}, {"a.tx", 0}, {"", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(library_is_book(c.name), c.book) << c.name;
}

// Gives each test an empty temporary folder and an initialised list. A test may fill the list
// again and again; what it holds at the end is freed in TearDown.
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
        // A failed ASSERT returns from this helper only: the test that called it goes on, though
        // it is marked as failed.
        ASSERT_TRUE(std::filesystem::create_directory(dir.path + "/" + name)) << name;
    }
    /* false where the system makes no symbolic links (Wine: ENOSYS). */
    bool link_to(const std::string &target, const std::string &name) {
        // With an error_code the filesystem calls report failure here instead of throwing, so a
        // system without links can be told from a real error.
        std::error_code error;
        // Windows has different links for folders and for files, so the target's kind picks the
        // call. A target that does not exist counts as a file, which is how the broken link is
        // made.
        if (std::filesystem::is_directory(target))
            std::filesystem::create_directory_symlink(target, dir.path + "/" + name, error);
        else
            std::filesystem::create_symlink(target, dir.path + "/" + name, error);
        // Only ENOSYS means that links are not to be had. Another error fails the test but still
        // returns true, so the links stay in the expected list.
        if (error.value() == ENOSYS)
            return false;
        EXPECT_FALSE(error) << name << ": " << error.message();
        return true;
    }
};

// Left out of the list are names beginning with a dot, names without the .txt ending, the broken
// link and the pipe, while links that lead somewhere are listed as what they lead to. A folder
// called "b.txt" stays a folder. "a/" comes before "a b/" although a space sorts before a slash,
// so folders are ordered as if their names had no slash.
TEST_F(LibraryFolderTest, ParentThenFoldersThenBooksEachInNaturalOrder) {
    for (const char *name : {"Sub 10", "sub 9", "a b", "a", ".hidden", "b.txt"})
        folder(name);
    /* Names in other scripts, and where a name is any bytes, one that is
     * not UTF-8 (Latin-1 "été"). */
    std::vector<std::string> books = {"Ch 10.txt",
                                      "ch 9.TXT",
                                      "notes.md",
                                      ".secret.txt",
                                      "x.txt.bak",
                                      "Z.txt",
                                      "\xC3\xA9t\xC3\xA9.txt",
                                      "\xE4\xB9\xA6.txt"};
    if (SYSTEM_NAMES_ARE_BYTES)
        books.push_back("\xE9t\xE9.txt");
    for (const std::string &name : books)
        dir.file(name, "text");
    // The chain stops at the first link that cannot be made, so either all three exist or the test
    // expects none. "broken.txt" is made but never expected, as its target is missing.
    bool links = link_to(dir.path + "/Z.txt", "linked.txt") &&
                 link_to(dir.path + "/sub 9", "linked folder") &&
                 link_to(dir.path + "/nowhere.txt", "broken.txt");
    // The pipe has a book's name but is no regular file, so it must not be listed. Where the
    // system has no pipes the test goes on without it.
    ASSERT_TRUE(make_fifo(dir.path + "/pipe.txt") == 0 || errno == ENOSYS);

    ASSERT_EQ(library_list_folder(&list, dir.path.c_str()), 0);
    std::vector<std::string> want = {"../", "a/", "a b/", "b.txt/"};
    if (links)
        want.push_back("linked folder/");
    for (const char *name : {"sub 9/", "Sub 10/", "ch 9.TXT", "Ch 10.txt"})
        want.push_back(name);
    if (links)
        want.push_back("linked.txt");
    for (const char *name : {"Z.txt", "\xC3\xA9t\xC3\xA9.txt", "\xE4\xB9\xA6.txt"})
        want.push_back(name);
    if (SYSTEM_NAMES_ARE_BYTES)
        want.push_back("\xE9t\xE9.txt");
    EXPECT_EQ(names(list), want);
    EXPECT_EQ(list.entries[0].kind, LIBRARY_PARENT);
    EXPECT_EQ(list.entries[1].kind, LIBRARY_FOLDER);
    // Index 7 is a book with or without links: with them it is "ch 9.TXT", after the parent and
    // six folders; without them "linked folder/" is missing and it is "Ch 10.txt".
    EXPECT_EQ(list.entries[7].kind, LIBRARY_BOOK);
    EXPECT_EQ(list.selected, 0);
    EXPECT_EQ(list.more, 0);
}

TEST_F(LibraryFolderTest, AnEmptyFolderHoldsTheParentAlone) {
    ASSERT_EQ(library_list_folder(&list, dir.path.c_str()), 0);
    EXPECT_EQ(names(list), std::vector<std::string>{"../"});
}

// The parent of the root would be the root itself, so no entry may lead up, neither first nor
// further down.
TEST_F(LibraryFolderTest, TheRootHasNoParent) {
    ASSERT_EQ(library_list_folder(&list, "/"), 0);
    ASSERT_GT(list.count, 0);
    EXPECT_NE(std::string(library_name(&list, 0)), "../");
    for (Sint32 i = 0; i < list.count; i++)
        EXPECT_EQ(list.entries[i].kind == LIBRARY_PARENT, 0) << library_name(&list, i);
}

// A listing that fails returns -1, leaves the reason in errno and empties the list, so entries of
// an earlier folder are not taken for those of the new one.
TEST_F(LibraryFolderTest, FoldersThatCannotBeReadFail) {
    std::string book = dir.file("a.txt", "text");
    const struct {
        std::string path;
        int error;
    } cases[] = {{dir.path + "/missing", ENOENT}, {book, ENOTDIR}};
    for (const auto &c : cases) {
        // An entry left from before: without it the count of 0 below would hold even if a failed
        // listing did not touch the list.
        ASSERT_EQ(library_list_add(&list, LIBRARY_BOOK, "old", 3, NULL), 0);
        // Cleared so that the value checked below comes from this call and not from the case
        // before.
        errno = 0;
        EXPECT_EQ(library_list_folder(&list, c.path.c_str()), -1) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
        EXPECT_EQ(list.count, 0);
    }
    /* A folder of mode 000, unless the user may read any folder. */
    std::string locked = dir.path + "/locked";
    folder("locked");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    std::error_code refused;
    // Tries the folder as the user who runs the test. Root reads it in spite of its mode, and then
    // there is no refusal to check.
    std::filesystem::directory_iterator probe(locked, refused);
    if (refused) {
        EXPECT_EQ(library_list_folder(&list, locked.c_str()), -1);
        EXPECT_EQ(errno, EACCES);
    }
    // Its owner gets the rights back, since removing the temporary folder with all it holds means
    // going into this one too.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

/* More entries than a list takes: the first LIBRARY_ENTRIES_MAX the system
 * gives, sorted, and the list says that there were more. The folder is the
 * build's own, removed when the test ends however it ends, and before it
 * begins what a run killed midway left; the files are made and removed as
 * fast as the system can (make_empty_files, remove_folder). */
TEST_F(LibraryFolderTest, AHundredThousandEntries) {
    const std::string folder = LECTOV_TEST_SCRATCH "/hundred-thousand-entries";
    // The destructor runs even when an ASSERT returns from the test early. It keeps only a
    // reference, so the folder's name must be declared before it and outlive it.
    struct Removed {
        const std::string &folder;
        ~Removed() {
            EXPECT_TRUE(remove_folder(folder)) << folder;
        }
    } removed{folder};
    ASSERT_TRUE(remove_folder(folder)) << "left by an earlier run: " << folder;
    ASSERT_TRUE(std::filesystem::create_directories(folder)) << folder;
    ASSERT_TRUE(make_empty_files(folder, 100000, ".txt")) << folder;
    ASSERT_EQ(library_list_folder(&list, folder.c_str()), 0);
    // One more than the limit, because "../" is added beyond the entries counted. The test needs
    // LIBRARY_ENTRIES_MAX to stay below the 100000 files made here.
    EXPECT_EQ(list.count, LIBRARY_ENTRIES_MAX + 1);
    EXPECT_EQ(list.more, 1);
    // Starts at 2 so that the first pair compared is entries 1 and 2: "../" stands first by rule
    // and not by the order of names. The strict comparison also shows that no name is listed
    // twice.
    for (Sint32 i = 2; i < list.count; i++)
        ASSERT_LT(library_compare(library_name(&list, i - 1), library_name(&list, i)), 0) << i;
}

TEST_F(LibraryFolderTest, AnEntryOpensItsPath) {
    list = list_of({"../", "sub/", "a.txt"});
    // An entry with a path of its own, as in the list of recent books. That path is used as it is,
    // whatever folder is passed, while the other entries are worked out from the folder.
    ASSERT_EQ(library_list_add(&list, LIBRARY_BOOK, "r.txt", 5, "/elsewhere/r.txt"), 0);
    /* A name in the folder is joined to it with the system's separator. */
    const std::string in_old = std::string("/books/old") + OS_SEPARATOR;
    // The parent entry takes the last part off the folder, so "/books/old" gives "/books" and
    // "/books" gives "/". Other names are joined to it without the folder's closing slash, and the
    // root gets no second separator: "/a.txt".
    const struct {
        const char *folder;
        Sint32 entry;
        std::string path;
    } cases[] = {{"/books/old", 0, "/books"},
                 {"/books/old", 1, in_old + "sub"},
                 {"/books/old", 2, in_old + "a.txt"},
                 {"/", 2, "/a.txt"},
                 {"/books", 0, "/"},
                 {"/books", 3, "/elsewhere/r.txt"}};
    for (const auto &c : cases) {
        char path[OS_PATH_MAX];
        ASSERT_EQ(library_entry_path(&list, c.entry, c.folder, path, sizeof path), 0);
        EXPECT_EQ(std::string(path), c.path);
    }
    // "/books/old" with its terminator takes 11 bytes and would fit in 12, but the joined
    // "/books/old/a.txt" needs 17. The call must fail and say so, not hand back a path cut short.
    char tiny[12];
    EXPECT_EQ(library_entry_path(&list, 2, "/books/old", tiny, sizeof tiny), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
}

// Entry i is called "i.txt", so an index in the table below is also the number in the name. The
// caller frees the list.
LibraryList numbered(int count) {
    std::vector<std::string> entries;
    for (int i = 0; i < count; i++)
        entries.push_back(std::to_string(i) + ".txt");
    return list_of(entries);
}

// The list is shown in whole screens, so the top is the selection rounded down to a multiple of
// the rows: 29 / 24 * 24 is 24 and 49 / 24 * 24 is 48. Steps beyond either end stop at the first
// or last entry. The largest steps matter because 10 + INT32_MAX does not fit in 32 bits, so a
// plain sum would overflow before it could be held to the range.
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
        // Sets the top as well as the selection, so each case starts from a screen that fits its
        // entry.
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

// The first letter looks from the entry after the selected one and wraps round; a longer prefix
// looks from the selected entry itself, which may still match. The same letter again steps on
// instead of making a prefix "aa". In "alz" from alpha/ (1), "a" goes on to Apple.txt (3), "al"
// wraps round to alpha/ (1), and "alz" matches nothing, so the selection stays at 1 and the result
// is 0.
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
        {"beyond ASCII in either case", 0, "\xC3\xA9", 7, 1},
    };
    for (const auto &c : cases) {
        LibraryList list = list_of(entries);
        LibraryTyping typing = {};
        library_select(&list, c.from, 24);
        Uint32 now = 5000;
        // No result of library_type that the table expects, so a case whose keys were never typed
        // cannot pass.
        int found = -1;
        for (const char *at = c.keys; *at;) {
            if (*at == '|') {
                // Counted on top of the 100 ms added after the last key, so the gap is surely
                // longer than the pause and the next letter begins a new prefix.
                now += LIBRARY_TYPING_PAUSE + 1;
                at++;
                continue;
            }
            // A key stands for a whole character, so the two bytes of U+00C9 are typed as one.
            Uint32 ch = library_next_char(&at);
            found = library_type(&list, &typing, ch, now, 24);
            now += 100;
        }
        EXPECT_EQ(list.selected, c.selected) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
        library_list_free(&list);
    }
}

// With no entry to come back to, a search that wraps round has to end at once, and the selection
// keeps the value 0 that an empty list has.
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

/* A name too long for its row keeps both ends, whole characters either
 * side of the ellipsis, the end a third of the row. */
TEST_F(LibraryNames, CutInTheMiddleKeepingBothEnds) {
    // The cases with 45 cells are meant as a full row of the grid, so a window of another width
    // would make their names misleading.
    ASSERT_EQ(ctx->columns, 45);
    const std::string wide = "\xE4\xB8\xAD"; /* U+4E2D, two cells */
    // head is the number of bytes kept at the start and tail the byte at which the kept end
    // begins; both are the whole length when nothing is cut. With 46 letters in 45 cells, 30 are
    // kept, the ellipsis takes one, and the end from byte 32 has 14. Where a wide character would
    // straddle the end of the head, the head stops at 29 and the end takes the spare cell, 15
    // letters from byte 37.
    const struct {
        const char *name;
        std::string text;
        int cells;
        size_t head, tail;
        int cut;
    } cases[] = {
        {"fits exactly", std::string(45, 'a'), 45, 45, 45, 0},
        {"one cell over", std::string(46, 'a'), 45, 30, 32, 1},
        {"wide, fits exactly", std::string(43, 'a') + wide, 45, 46, 46, 0},
        {"wide, one cell over", std::string(44, 'a') + wide, 45, 30, 32, 1},
        {"wide characters only", repeat(wide, 23), 45, 15 * 3, 16 * 3, 1},
        {"a wide character where the head ends", std::string(29, 'a') + wide + std::string(20, 'b'),
         45, 29, 37, 1},
        {"stray bytes take a cell each", std::string(44, 'a') + "\xE9\xE9", 45, 30, 32, 1},
        {"empty", "", 45, 0, 0, 0},
        {"a row of two cells", "abc", 2, 1, 3, 1},
    };
    for (const auto &c : cases) {
        // 99 is no expected value of the table, so a result that library_fit failed to set shows
        // up.
        size_t head = 99, tail = 99;
        EXPECT_EQ(library_fit(ctx, c.text.c_str(), c.cells, &head, &tail), c.cut) << c.name;
        EXPECT_EQ(head, c.head) << c.name;
        EXPECT_EQ(tail, c.tail) << c.name;
    }
    std::string book = "Leo Tolstoy - War and Peace (Louise and Aylmer Maude).txt";
    size_t head, tail;
    // The width is the argument's and not the grid's: 48 cells hold 32 letters, the ellipsis and
    // 15 more.
    ASSERT_EQ(library_fit(ctx, book.c_str(), 48, &head, &tail), 1);
    EXPECT_EQ(book.substr(0, head) + "\xE2\x80\xA6" + book.substr(tail),
              "Leo Tolstoy - War and Peace (Lou\xE2\x80\xA6lmer Maude).txt");
}

/* The cells of a row are the grid's: what charactron_putc takes, drawing or
 * not, and the grid is left as it was. */
TEST_F(LibraryNames, CellsAreThoseTheGridTakes) {
    const Uint32 samples[] = {'a',    0x1F,   0xE9,   0x2026,  0x4E2D,
                              0xFF01, 0xFFFD, 0xE000, 0x1F600, LIBRARY_STRAY + 0xE9};
    // Each sample is measured first and then really drawn, on a cleared grid so that cells taken
    // by the sample before do not count. Measuring must leave the column and the cells left as
    // they were, since the drawing that follows starts from them.
    for (Uint32 c : samples) {
        charactron_clear(ctx);
        Sint16 column = ctx->column;
        Sint8 left = ctx->cells_left;
        int cells = library_cells(ctx, c);
        EXPECT_EQ(ctx->column, column);
        EXPECT_EQ(ctx->cells_left, left);
        // A stray byte's value lies above the characters the grid can draw, so it is drawn as
        // U+FFFD, and its width must be that of U+FFFD.
        ASSERT_EQ(charactron_putc(ctx, c >= LIBRARY_STRAY ? 0xFFFD : (Sint32)c), 0);
        EXPECT_EQ(left - ctx->cells_left, cells) << std::hex << c;
    }
    // Fixed widths for one narrow and one wide character; the loop above only shows that measuring
    // and drawing agree.
    EXPECT_EQ(library_cells(ctx, 'a'), 1);
    EXPECT_EQ(library_cells(ctx, 0x4E2D), 2);
}

/* A place saved as the program saves it. */
int save_place(const std::string &file, const char *book, Sint32 offset) {
    Place place = {book, offset, PLACE_REFLOW_UNSET};
    return places_write(file.c_str(), &place, PLACES_WAIT_MS, NULL);
}

// For the list of recent books, which is read from the saved places and not from a folder.
class LibraryRecent : public ::testing::Test {
  protected:
    TempDir dir;
    LibraryList list;
    std::string positions;

    void SetUp() override {
        library_list_init(&list);
        // library_list_recent takes no path: it finds the file through this variable, so it must
        // be set before the list is read.
        set_environment(SYSTEM_STATE_HOME, (dir.path + "/state").c_str());
        // Where the program looks for the places under the state folder. SetUp makes none of these
        // folders, so the first save has to make them itself.
        positions = dir.path + "/state/lectov/positions";
    }
    void TearDown() override {
        library_list_free(&list);
        // The environment belongs to the whole process, so it is cleared lest a later test look
        // into a folder that is gone.
        set_environment(SYSTEM_STATE_HOME, nullptr);
    }
};

TEST_F(LibraryRecent, SavedPlacesNewestFirstThoseStillThere) {
    std::string a = dir.file("a.txt", "a"), gone = dir.file("gone.txt", "g");
    /* A name with what the places file escapes, where names can hold it
     * (Windows names hold neither a line break nor a backslash). */
    std::string odd_name = SYSTEM_NAMES_ARE_BYTES ? "odd\\n\nname.txt" : "odd name.txt";
    std::string odd = dir.file(odd_name, "o");
    ASSERT_EQ(save_place(positions, a.c_str(), 10), 0);
    ASSERT_EQ(save_place(positions, gone.c_str(), 20), 0);
    ASSERT_EQ(save_place(positions, odd.c_str(), 30), 0);
    // The book goes but its saved place stays in the file, so the listing has to look whether each
    // book is still there.
    unlink(gone.c_str());
    ASSERT_EQ(library_list_recent(&list), 0);
    EXPECT_EQ(names(list), (std::vector<std::string>{odd_name, "a.txt"}));
    ASSERT_EQ(list.count, 2);
    // The name is what the row shows; the full path is kept beside it, with the escapes of the
    // places file undone, and it is what opens the book.
    EXPECT_EQ(std::string(library_path(&list, 0)), odd);
    EXPECT_EQ(std::string(library_path(&list, 1)), a);
    EXPECT_EQ(list.entries[0].kind, LIBRARY_BOOK);
}

// Two books of one name are told apart by their folders; a book whose
// namesake is gone shows its name alone.
TEST_F(LibraryRecent, BooksOfOneNameShowTheirFolders) {
    ASSERT_TRUE(std::filesystem::create_directories(dir.path + "/Travel"));
    ASSERT_TRUE(std::filesystem::create_directories(dir.path + "/Work"));
    ASSERT_TRUE(std::filesystem::create_directories(dir.path + "/Old"));
    std::string travel = dir.file("Travel/notes.txt", "t"), work = dir.file("Work/notes.txt", "w");
    std::string a = dir.file("a.txt", "a"), old = dir.file("Old/a.txt", "o");
    // Saved in this order, so the list has the reverse: work, a, travel, with old dropped because
    // it is removed next.
    for (const std::string &book : {travel, a, work, old})
        ASSERT_EQ(save_place(positions, book.c_str(), 1), 0);
    // Namesakes are looked for among the books still there. With Old/a.txt gone, a.txt needs no
    // folder after its name, though the file still has both places.
    unlink(old.c_str());
    ASSERT_EQ(library_list_recent(&list), 0);
    EXPECT_EQ(names(list),
              (std::vector<std::string>{"notes.txt (Work)", "a.txt", "notes.txt (Travel)"}));
    EXPECT_EQ(std::string(library_path(&list, 0)), work);
    /* Folders of one name: as much of each folder as tells the books apart,
     * and no more for the book whose own folder already does. */
    for (const char *folder : {"A/Travel", "B/Travel", "C/Work"})
        ASSERT_TRUE(std::filesystem::create_directories(dir.path + "/" + folder));
    std::string first = dir.file("A/Travel/n.txt", "1"), second = dir.file("B/Travel/n.txt", "2");
    std::string third = dir.file("C/Work/n.txt", "3");
    // The newest first again: "Work" alone tells the third book apart, while the other two share
    // the folder name "Travel" and need one level more, "A/Travel" and "B/Travel".
    for (const std::string &book : {first, second, third})
        ASSERT_EQ(save_place(positions, book.c_str(), 1), 0);
    ASSERT_EQ(library_list_recent(&list), 0);
    std::vector<std::string> shown = names(list);
    // The books saved further up are still there and follow in the list; only the three newest are
    // of interest here.
    shown.resize(3);
    EXPECT_EQ(shown,
              (std::vector<std::string>{"n.txt (Work)", "n.txt (B/Travel)", "n.txt (A/Travel)"}));
}

// No place has been saved, so there is no file to read. That counts as an empty list and a
// success, not as an error.
TEST_F(LibraryRecent, NoPlacesNoBooks) {
    ASSERT_EQ(library_list_recent(&list), 0);
    EXPECT_EQ(list.count, 0);
}

TEST_F(LibraryRecent, DamagedLinesArePassedOver) {
    std::string a = dir.file("a.txt", "a");
    // This save also makes the state folder into which the damaged file is written below.
    ASSERT_EQ(save_place(positions, a.c_str(), 1), 0);
    std::string saved = as_saved(a);
    // The lines are, in order: one without an offset, one with a negative offset, one without a
    // path, one with a zero byte after the path, and a good one. The length 3 is given because a
    // string made from the literal alone would end at its zero byte. One bad line must not stop
    // the reading of those after it.
    std::string text = "garbage\n-5 " + saved + "\n7 \n" + std::string("3 ") + saved +
                       std::string("\0x\n", 3) + "12 " + saved + "\n";
    dir.file("state/lectov/positions", text);
    ASSERT_EQ(library_list_recent(&list), 0);
    EXPECT_EQ(names(list), std::vector<std::string>{"a.txt"});
}

} // namespace

namespace {

std::string caption_of(const Library &library) {
    char caption[1024];
    library_caption(&library, caption, sizeof caption);
    return caption;
}

/* The caption of a folder's list: its own name (after the system's last
 * separator), a dash, the entry. */
std::string shelf_caption(const std::string &folder, const std::string &entry) {
    return "Library: " + std::string(os_base_name(folder.c_str())) + " \xE2\x80\x94 " + entry;
}

/* A shelf of books and folders in a folder of its own, with the saved
 * places in a state folder of the test's own. */
class LibraryBrowse : public ::testing::Test {
  protected:
    TempDir dir;
    std::string shelf, positions;
    Library library;

    void SetUp() override {
        // Put into the system's separators once, so that it can be compared as a string with the
        // folder the library reports.
        shelf = native(dir.path + "/shelf");
        // Parents stand before their children, as create_directory makes one level at a time.
        for (const char *folder : {"shelf", "shelf/sub", "shelf/sub/deeper", "shelf/other"})
            ASSERT_TRUE(std::filesystem::create_directory(dir.path + "/" + folder));
        for (const char *book : {"shelf/a.txt", "shelf/b.txt", "shelf/sub/c.txt"})
            dir.file(book, "text");
        set_environment(SYSTEM_STATE_HOME, (dir.path + "/state").c_str());
        positions = dir.path + "/state/lectov/positions";
        // TearDown ends the library whether or not the test began it, so it must start as zeroes.
        // A test that begins it twice calls library_end in between, so that the first lists are
        // released.
        memset(&library, 0, sizeof library);
    }
    void TearDown() override {
        library_end(&library);
        set_environment(SYSTEM_STATE_HOME, nullptr);
    }
    // Leaves the trace that reading a book would leave: its place under its absolute path.
    // os_absolute_path allocates the string, so it is freed here. The last book passed is the one
    // "read last".
    void read_book(const std::string &path, Sint32 offset) {
        char *absolute = os_absolute_path(path.c_str());
        ASSERT_NE(absolute, nullptr) << path;
        ASSERT_EQ(save_place(positions, absolute, offset), 0);
        free(absolute);
    }
    // Selects by name in whichever list is shown, a folder's name with its slash. Call it after
    // library_begin, which sets the rows.
    void select(const char *name) {
        Sint32 at = library_find(library_shown(&library), name);
        ASSERT_GE(at, 0) << name;
        library_select(library_shown(&library), at, library.rows);
    }
};

// The folder asked for wins over that of the book read last, which is saved beforehand to prove
// it. The selection starts on the first book, past "../" and the folders, and the caption counts
// from 1: entry 3 is "[4/5]".
TEST_F(LibraryBrowse, TheFolderNamedComesFirst) {
    read_book(shelf + "/sub/c.txt", 5);
    ASSERT_EQ(library_begin(&library, shelf.c_str(), 24), 0);
    EXPECT_EQ(std::string(library.folder), shelf);
    EXPECT_EQ(names(library.shelf),
              (std::vector<std::string>{"../", "other/", "sub/", "a.txt", "b.txt"}));
    EXPECT_EQ(caption_of(library), "Library: shelf \xE2\x80\x94 a.txt [4/5]")
        << "the folder's first book";
}

TEST_F(LibraryBrowse, ElseTheFolderOfTheBookReadLastWithTheBookSelected) {
    read_book(shelf + "/a.txt", 1);
    read_book(shelf + "/sub/c.txt", 5);
    ASSERT_EQ(library_begin(&library, NULL, 24), 0);
    EXPECT_EQ(std::string(library.folder), native(shelf + "/sub"));
    EXPECT_EQ(caption_of(library), "Library: sub \xE2\x80\x94 c.txt [3/3]");
}

// With no folder named and the only book read gone, the current folder is what remains. It holds
// no books, so the selection falls on "../".
TEST_F(LibraryBrowse, ElseTheCurrentFolder) {
    WorkingDir here(shelf + "/other");
    read_book(shelf + "/sub/c.txt", 5);
    unlink((shelf + "/sub/c.txt").c_str()); /* a book gone is not read last */
    ASSERT_EQ(library_begin(&library, NULL, 24), 0);
    EXPECT_EQ(std::string(library.folder), native(shelf + "/other"));
    EXPECT_EQ(caption_of(library), "Library: other \xE2\x80\x94 ../ [1/1]");
}

// Going in selects the first book of the new folder, and going up selects the folder just left, so
// the reader finds the way back. Opening "../" and calling library_up must come to the same thing.
TEST_F(LibraryBrowse, IntoAFolderAndOutWithItSelected) {
    char book[OS_PATH_MAX];
    ASSERT_EQ(library_begin(&library, shelf.c_str(), 24), 0);
    select("sub/");
    ASSERT_EQ(library_open(&library, book, sizeof book), LIBRARY_MOVED);
    EXPECT_EQ(std::string(library.folder), native(shelf + "/sub"));
    EXPECT_EQ(names(library.shelf), (std::vector<std::string>{"../", "deeper/", "c.txt"}));
    EXPECT_EQ(caption_of(library), "Library: sub \xE2\x80\x94 c.txt [3/3]");
    select("../");
    ASSERT_EQ(library_open(&library, book, sizeof book), LIBRARY_MOVED);
    EXPECT_EQ(std::string(library.folder), shelf);
    EXPECT_EQ(caption_of(library), "Library: shelf \xE2\x80\x94 sub/ [3/5]");
    select("other/");
    ASSERT_EQ(library_open(&library, book, sizeof book), LIBRARY_MOVED);
    ASSERT_EQ(library_up(&library), LIBRARY_MOVED);
    EXPECT_EQ(caption_of(library), "Library: shelf \xE2\x80\x94 other/ [2/5]");
    select("sub/");
    ASSERT_EQ(library_open(&library, book, sizeof book), LIBRARY_MOVED);
    select("deeper/");
    ASSERT_EQ(library_open(&library, book, sizeof book), LIBRARY_MOVED);
    EXPECT_EQ(caption_of(library), "Library: deeper \xE2\x80\x94 ../ [1/1]")
        << "nothing but the way up";
}

TEST_F(LibraryBrowse, ABookIsChosenByItsPath) {
    char book[OS_PATH_MAX];
    ASSERT_EQ(library_begin(&library, shelf.c_str(), 24), 0);
    select("b.txt");
    ASSERT_EQ(library_open(&library, book, sizeof book), LIBRARY_BOOK_CHOSEN);
    EXPECT_EQ(std::string(book), native(shelf + "/b.txt"));
    // Too small for the path. The library stays where it is and gives the reason in the caption,
    // after the entry it concerns.
    char tiny[8];
    EXPECT_EQ(library_open(&library, tiny, sizeof tiny), LIBRARY_STAYED);
    EXPECT_EQ(caption_of(library),
              "Library: shelf \xE2\x80\x94 b.txt [5/5] can't open b.txt: File name too long");
}

// Having nowhere to go is no failure: the folder stays and no problem is set, so the caption has
// no message.
TEST_F(LibraryBrowse, TheRootHasNoWayUp) {
    ASSERT_EQ(library_begin(&library, "/", 24), 0);
    EXPECT_EQ(library_up(&library), LIBRARY_STAYED);
    EXPECT_EQ(std::string(library.folder), native(std::filesystem::canonical("/").string()));
    EXPECT_EQ(library.problem[0], '\0');
}

TEST_F(LibraryBrowse, RecentBooksNewestFirstOpenedByTheirPath) {
    char book[OS_PATH_MAX];
    ASSERT_EQ(library_begin(&library, shelf.c_str(), 24), 0);
    // The recent list is shown even when empty, with "[0/0]"; opening an entry from it must stay
    // put, as there is none to open.
    library_switch(&library);
    EXPECT_EQ(caption_of(library), "Recent: [0/0]");
    EXPECT_EQ(library_open(&library, book, sizeof book), LIBRARY_STAYED);
    library_end(&library);

    read_book(shelf + "/a.txt", 1);
    read_book(shelf + "/sub/c.txt", 5);
    ASSERT_EQ(library_begin(&library, shelf.c_str(), 24), 0);
    library_switch(&library);
    EXPECT_EQ(caption_of(library), "Recent: c.txt [1/2]");
    library_move(&library.recent, 1, 24);
    EXPECT_EQ(caption_of(library), "Recent: a.txt [2/2]");
    EXPECT_EQ(library_up(&library), LIBRARY_STAYED); /* no parent of a list of books */
    ASSERT_EQ(library_open(&library, book, sizeof book), LIBRARY_BOOK_CHOSEN);
    EXPECT_EQ(std::string(book), native(shelf + "/a.txt"));
    // Each list keeps its own selection: after the moves in the recent list, the folder is again
    // on the entry it was left on.
    library_switch(&library);
    EXPECT_EQ(caption_of(library), "Library: shelf \xE2\x80\x94 a.txt [4/5]");
}

// Coming back from a book reads the lists afresh and looks the book up by its path. An index would
// not do, since files may have come or gone and the book read moves to the head of the recent
// list.
TEST_F(LibraryBrowse, BackFromABookItIsSelected) {
    char book[OS_PATH_MAX];
    ASSERT_EQ(library_begin(&library, shelf.c_str(), 24), 0);
    select("b.txt");
    ASSERT_EQ(library_open(&library, book, sizeof book), LIBRARY_BOOK_CHOSEN);
    library_move(&library.shelf, -4, 24); /* as if the selection had moved */
    read_book(book, 10);
    // The new file sorts before b.txt, which is thereby the sixth entry instead of the fifth.
    dir.file("shelf/a2.txt", "a book that came meanwhile");
    library_back_from(&library, book);
    EXPECT_EQ(caption_of(library), "Library: shelf \xE2\x80\x94 b.txt [6/6]");
    library_switch(&library);
    EXPECT_EQ(caption_of(library), "Recent: b.txt [1/1]");

    /* From the recent list, the book read stays selected there. */
    read_book(shelf + "/sub/c.txt", 3);
    library_back_from(&library, book);
    // b.txt is the older of the two books, so one step down ends on it whichever was selected
    // before. Once read it is the newest, and the selection follows it to "[1/2]".
    library_move(&library.recent, 1, 24);
    ASSERT_EQ(library_open(&library, book, sizeof book), LIBRARY_BOOK_CHOSEN);
    read_book(book, 4);
    library_back_from(&library, book);
    EXPECT_EQ(caption_of(library), "Recent: b.txt [1/2]");
}

/* Run in a child without the rights of root, which reads every folder: the
 * child writes each caption after the library's own messages. */
TEST_F(LibraryBrowse, AFolderThatCannotBeRead) {
    if (!SYSTEM_HAS_MODE_BITS)
        GTEST_SKIP() << "Windows keeps no mode bits: a folder of mode 000 cannot be made";
    std::string locked = shelf + "/locked";
    namespace fs = std::filesystem;
    ASSERT_TRUE(fs::create_directory(locked));
    fs::permissions(locked, fs::perms::none);
    const fs::perms open_to_all = fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec;
    // The child may run as another user than the one who made the folders, so all but the locked
    // one are opened to everybody; otherwise the refusal could come from a folder above.
    fs::permissions(dir.path, open_to_all);
    for (const char *folder : {"", "/sub", "/sub/deeper", "/other"})
        fs::permissions(shelf + folder, open_to_all);
    ChildRun run = run_child(
        [&] {
            // If the rights of root cannot be given up the folder would be readable and the test
            // would mean nothing, so the child ends with a status that the check on 0 catches.
            if (leave_root() != 0)
                _exit(2);
            Library seen;
            char book[OS_PATH_MAX];
            // Written to standard error like the library's own messages, so that one stream shows
            // captions and messages in the order they came.
            auto caption = [&] { fprintf(stderr, "%s\n", caption_of(seen).c_str()); };
            library_begin(&seen, shelf.c_str(), 24);
            library_select(&seen.shelf, library_find(&seen.shelf, "locked/"), 24);
            fprintf(stderr, "%d\n", library_open(&seen, book, sizeof book));
            caption();
            library_end(&seen);
            /* Started in it: its way out alone, and the reason as long as it is shown. */
            library_begin(&seen, locked.c_str(), 24);
            caption();
            // "../" is the only entry, so the selection cannot move; the reason must outlast the
            // key all the same.
            library_move(&seen.shelf, 1, 24);
            caption();
            fprintf(stderr, "%d\n", library_open(&seen, book, sizeof book));
            caption();
            library_end(&seen);
            // _exit leaves without the exit handlers and destructors of the test program, which
            // are the parent's to run.
            _exit(0);
        },
        30);
    // Done before the checks, so that the folder can be cleaned up however they turn out.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors,
              "Couldn't read folder " + locked + ": Permission denied\n" +
                  std::to_string(LIBRARY_STAYED) + "\n" +
                  "Library: shelf \xE2\x80\x94 locked/ [2/6] can't read locked/: "
                  "Permission denied\n" +
                  "Couldn't read folder " + locked + ": Permission denied\n" +
                  "Library: locked \xE2\x80\x94 ../ [1/1] can't read locked/: Permission "
                  "denied\n" +
                  "Library: locked \xE2\x80\x94 ../ [1/1] can't read locked/: Permission "
                  "denied\n" +
                  std::to_string(LIBRARY_MOVED) + "\n" +
                  "Library: shelf \xE2\x80\x94 locked/ [2/6]\n");
}

TEST_F(LibraryBrowse, AFolderGoneWhileShown) {
    char book[OS_PATH_MAX];
    ASSERT_EQ(library_begin(&library, (shelf + "/sub/deeper").c_str(), 24), 0);
    ASSERT_EQ(rmdir((shelf + "/sub/deeper").c_str()), 0);
    // The list is read again on coming back, and the folder is gone, so the library goes up to the
    // nearest one it can read. The book passed is not in that folder, so the first book there is
    // selected, and the caption says which folder failed.
    library_back_from(&library, (shelf + "/a.txt").c_str());
    EXPECT_EQ(std::string(library.folder), native(shelf + "/sub"));
    EXPECT_EQ(
        caption_of(library),
        "Library: sub \xE2\x80\x94 c.txt [2/2] can't read deeper/: No such file or directory");

    /* Up past the folders gone to the nearest still there. */
    ASSERT_TRUE(std::filesystem::create_directory(shelf + "/other/x"));
    ASSERT_TRUE(std::filesystem::create_directory(shelf + "/other/x/y"));
    library_end(&library);
    ASSERT_EQ(library_begin(&library, (shelf + "/other/x/y").c_str(), 24), 0);
    // The inner folder first, as rmdir removes only an empty one.
    ASSERT_EQ(rmdir((shelf + "/other/x/y").c_str()), 0);
    ASSERT_EQ(rmdir((shelf + "/other/x").c_str()), 0);
    ASSERT_EQ(library_open(&library, book, sizeof book), LIBRARY_MOVED); /* "../" */
    EXPECT_EQ(std::string(library.folder), native(shelf + "/other"));
    // The message names "x/", the folder that "../" led to, and not "y/", the one that was shown.
    EXPECT_EQ(caption_of(library),
              "Library: other \xE2\x80\x94 ../ [1/1] can't read x/: No such file or directory");

    /* A book gone before it is opened is for the book's opening to report;
     * back in the library the list no longer holds it. */
    library_end(&library);
    ASSERT_EQ(library_begin(&library, shelf.c_str(), 24), 0);
    select("b.txt");
    ASSERT_EQ(library_open(&library, book, sizeof book), LIBRARY_BOOK_CHOSEN);
    unlink(book);
    library_back_from(&library, book);
    EXPECT_EQ(names(library.shelf), (std::vector<std::string>{"../", "other/", "sub/", "a.txt"}));
    EXPECT_EQ(caption_of(library), "Library: shelf \xE2\x80\x94 a.txt [4/4]");
}

TEST_F(LibraryBrowse, AFolderTooLargeToListWholeSaysSo) {
    ASSERT_EQ(library_begin(&library, shelf.c_str(), 24), 0);
    // Set by hand, since the caption only reads the flag; the listing that sets it is tested with
    // a hundred thousand files above.
    library.shelf.more = 1;
    EXPECT_EQ(caption_of(library), "Library: shelf \xE2\x80\x94 a.txt [4/5] (more not listed)");
    library_end(&library);
    /* A root has no name of its own: "/", or on Windows the drive's root
     * ("Z:\\" under Wine). */
    ASSERT_EQ(library_begin(&library, "/", 24), 0);
    std::string root = std::filesystem::current_path().root_path().string();
    // rfind from position 0 asks only whether the caption begins with this text, because the entry
    // after the dash depends on the machine.
    EXPECT_EQ(caption_of(library).rfind("Library: " + root + " \xE2\x80\x94 ", 0), 0u)
        << caption_of(library);
}

/* The library's canvas against the engine's own layout of the same names,
 * one a line: every row as the layout draws it, the selected row as the
 * layout draws it with ink and paper swapped. */
class LibraryDraw : public AppWindow {
  protected:
    TempDir dir;
    Library library;
    std::string other; /* what an empty list says of the other */

    void SetUp() override {
        AppWindow::SetUp();
        // A fatal failure in the base class returns from its SetUp only, so it is asked for here
        // before the window is used.
        if (HasFatalFailure())
            return;
        // This lies inside the folder that the tests list. They save no places, so it is never
        // made; a saved place would add "state/" to the names expected.
        set_environment(SYSTEM_STATE_HOME, (dir.path + "/state").c_str());
        memset(&library, 0, sizeof library);
    }
    void TearDown() override {
        library_end(&library);
        set_environment(SYSTEM_STATE_HOME, nullptr);
        AppWindow::TearDown();
    }
    std::vector<Uint8> canvas() {
        SDL_Surface *c = ctx->canvas;
        const Uint8 *pixels = (const Uint8 *)c->pixels;
        // A copy, because the next drawing goes to the same surface. Rows are pitch bytes apart,
        // so the offsets in expect_drawn must use the pitch and not the width.
        return std::vector<Uint8>(pixels, pixels + c->pitch * c->h);
    }
    std::vector<Uint8> laid_out(const std::string &text, SDL_Color ink, SDL_Color paper) {
        SDL_MemSpan span = {};
        // The span points into the string without copying it, so the text has to live until
        // layout_page returns.
        span.data = (Uint8 *)text.data();
        span.length = (Sint32)text.size();
        Sint32 start = 0;
        charactron_setcolor(ctx, 1, ink);
        charactron_setcolor(ctx, 0, paper);
        layout_page(ctx, &span, &start, NULL);
        return canvas();
    }
    /* lines: the names of the screen as the layout should show them. */
    void expect_drawn(const std::vector<std::string> &lines, int selected_row, SDL_Color ink,
                      SDL_Color paper) {
        std::string text;
        for (const std::string &line : lines)
            text += line + "\n";
        // The names are laid out twice, the second time with the two colours exchanged, and each
        // result is kept as a copy before library_draw overwrites the canvas.
        std::vector<Uint8> plain = laid_out(text, ink, paper);
        std::vector<Uint8> inverted = laid_out(text, paper, ink);
        // laid_out left the colours exchanged, so they are set back for the library's own drawing.
        charactron_setcolor(ctx, 1, ink);
        charactron_setcolor(ctx, 0, paper);
        library_draw(ctx, &library, other.c_str());
        std::vector<Uint8> got = canvas();
        // The bytes of one row of text: row 1 runs from row_bytes up to twice that. The selected
        // row is taken from the inverted copy and the others from the plain one; -1 means that no
        // row is selected.
        size_t row_bytes = (size_t)ctx->canvas->pitch * CHARACTRON_CELL_H;
        std::vector<Uint8> want = plain;
        if (selected_row >= 0)
            std::copy(inverted.begin() + selected_row * row_bytes,
                      inverted.begin() + (selected_row + 1) * row_bytes,
                      want.begin() + selected_row * row_bytes);
        EXPECT_TRUE(got == want) << "the canvas differs from the layout of the names";
    }
};

// 30 books and "../" make 31 entries: 24 on the first screen and 7 on the second. Entry 26 is
// therefore row 2 of the second screen, and entry 30 is row 6. The yellow and navy pairs show that
// a selected row exchanges the colours in use and not a fixed black and white.
TEST_F(LibraryDraw, RowsAsTheLayoutDrawsThemTheSelectedOneInverted) {
    const SDL_Color black = {0, 0, 0, 0}, white = {255, 255, 255, 0};
    const SDL_Color yellow = {255, 255, 0, 0}, navy = {0, 0, 128, 0};
    std::vector<std::string> all;
    for (int i = 0; i < 30; i++) {
        all.push_back("book " + std::to_string(i) + ".txt");
        dir.file(all.back(), "x");
    }
    std::sort(all.begin(), all.end(), [](const std::string &a, const std::string &b) {
        return library_compare(a.c_str(), b.c_str()) < 0;
    });
    all.insert(all.begin(), "../");
    ASSERT_EQ(library_begin(&library, dir.path.c_str(), ctx->rows), 0);
    ASSERT_EQ(names(library.shelf), all);
    std::vector<std::string> first(all.begin(), all.begin() + 24);
    std::vector<std::string> second(all.begin() + 24, all.end());

    expect_drawn(first, 1, black, white);
    library_select(&library.shelf, 5, ctx->rows);
    expect_drawn(first, 5, yellow, navy);
    library_select(&library.shelf, 26, ctx->rows); /* the second screen */
    expect_drawn(second, 2, black, white);
    library_select(&library.shelf, 30, ctx->rows);
    expect_drawn(second, 6, navy, yellow);
}

TEST_F(LibraryDraw, LongNamesCutWithAnEllipsis) {
    const SDL_Color black = {0, 0, 0, 0}, white = {255, 255, 255, 0};
    std::string long_name = std::string(50, 'n') + ".txt";
    dir.file(long_name, "x");
    dir.file("short.txt", "x");
    ASSERT_EQ(library_begin(&library, dir.path.c_str(), ctx->rows), 0);
    // The name has 54 letters for 45 cells: 30 at the start, the ellipsis, and 14 at the end, of
    // which the last four are ".txt".
    std::string cut = std::string(30, 'n') + "\xE2\x80\xA6" + std::string(10, 'n') + ".txt";
    expect_drawn({"../", cut, "short.txt"}, 1, black, white);
    library_select(&library.shelf, 2, ctx->rows);
    expect_drawn({"../", cut, "short.txt"}, 2, black, white);
}

/* An empty list says so on the page, and how to reach the other list. */
TEST_F(LibraryDraw, EmptyListsSaySo) {
    const SDL_Color black = {0, 0, 0, 0}, white = {255, 255, 255, 0};
    ASSERT_EQ(library_begin(&library, dir.path.c_str(), ctx->rows), 0);
    other = "Tab: the books read recently.";
    // The text stands below "../", which stays selected in row 0, and the lines are given as they
    // break in the window's width. The recent list has no entry at all, so there no row is
    // inverted.
    expect_drawn({"../", "", "No books here: .txt files and folders are", "listed.", "",
                  "Tab: the books read recently."},
                 0, black, white);
    library_switch(&library);
    other = "Tab: the folder.";
    expect_drawn({"No books read yet: a book you read is listed", "here, the last read first.", "",
                  "Tab: the folder."},
                 -1, black, white);
    // Without a hint the blank line before it goes too.
    other = "";
    expect_drawn({"No books read yet: a book you read is listed", "here, the last read first."}, -1,
                 black, white);
    library_switch(&library);
    dir.file("a.txt", "a");
    // Coming back reads the folder again, and with a book in it the message has to make way for
    // the list.
    library_back_from(&library, (dir.path + "/a.txt").c_str());
    expect_drawn({"../", "a.txt"}, 1, black, white);
}

} // namespace

namespace {

/* The library through the program's loop until it is left: VISIT_QUIT
 * when the reader quit the program, else VISIT_LEFT. */
int library_loop(Program *program, const char *named) {
    Screen *library = library_screen_open(program, named);
    if (library && screens_open(program, library) == 0)
        screens_run(program, NULL, NULL);
    // The flag is taken and then cleared, so that the same program can run the loop again in one
    // test. In the tests below an SDL_QUIT that reaches the library ends the loop without setting
    // it, while Ctrl+Q in a book sets it.
    int quit = program->quit;
    program->quit = 0;
    return quit ? VISIT_QUIT : VISIT_LEFT;
}

/* The library's loop in the program's window, driven by queued events. */
class LibraryLoop : public AppWindow {
  protected:
    // The state has a folder of its own here, because these tests do save places and the saved
    // file's folder would otherwise appear among the entries and change their count.
    TempDir dir, state;
    std::string book;

    void SetUp() override {
        AppWindow::SetUp();
        if (HasFatalFailure())
            return;
        set_environment(SYSTEM_STATE_HOME, state.path.c_str());
        ASSERT_TRUE(std::filesystem::create_directory(dir.path + "/sub"));
        // Each form feed begins a new page: Alpha starts at byte 0, Beta at 6 and Gamma at 11, in
        // 16 bytes altogether. The saved offsets checked below are these page starts.
        book = dir.file("a.txt", "Alpha\fBeta\fGamma");
    }
    void TearDown() override {
        set_environment(SYSTEM_STATE_HOME, nullptr);
        AppWindow::TearDown();
    }
    Sint32 saved() {
        return place_recall(book.c_str());
    }
};

TEST_F(LibraryLoop, ABookOpensWhereItWasLeftAndComesBackSelected) {
    ::testing::internal::CaptureStderr();
    // All events are queued before the loop starts. The selection begins on a.txt, the last of
    // three entries, so the two steps down leave it there. The first Escape closes the book and
    // the second, queued below, leaves the library.
    for (SDLKey key : {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_PAGEDOWN, SDLK_ESCAPE})
        push_key(key);
    push_key(SDLK_ESCAPE);
    EXPECT_EQ(library_loop(&program, dir.path.c_str()), VISIT_LEFT);
    EXPECT_EQ(window_title(), shelf_caption(dir.path, "a.txt [3/3]"));
    EXPECT_EQ(saved(), 6); /* page 2 */

    /* Opened again, at page 2: left at once, the place is still page 2's. */
    push_key(SDLK_END);
    // Right opens the selected entry as Return does; the second line about pages on standard error
    // shows that it did.
    push_key(SDLK_RIGHT);
    push_key(SDLK_ESCAPE);
    push_key(SDLK_TAB);
    push_event(SDL_QUIT);
    EXPECT_EQ(library_loop(&program, dir.path.c_str()), VISIT_LEFT);
    // Progress counts to the end of the page shown, while the saved place is its start: 11 of 16
    // bytes is 68.75, shown as 68, and the place stays 6.
    EXPECT_EQ(window_title(), "Recent: a.txt 68% [1/1]") << "read to page 2's end, 11 of 16 bytes";
    EXPECT_EQ(saved(), 6);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Book has 3 pages\nBook has 3 pages\n");
    // Every key was used up by the screen it was meant for; an event left over would go to the
    // next loop.
    EXPECT_EQ(queued_events(), 0);
}

TEST_F(LibraryLoop, QuittingInABookQuitsTheLibrary) {
    ::testing::internal::CaptureStderr();
    push_key(SDLK_END);
    push_key(SDLK_RETURN);
    push_key(SDLK_q, KMOD_LCTRL);
    // SDL keeps the modifiers apart from the event, so both say that Control is down. This state
    // is global and has to be reset after the loop for later tests.
    SDL_SetModState(KMOD_LCTRL);
    EXPECT_EQ(library_loop(&program, dir.path.c_str()), VISIT_QUIT);
    SDL_SetModState(KMOD_NONE);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(saved(), 0);
}

TEST_F(LibraryLoop, ABookThatCannotBeShownIsTold) {
    // An empty file is listed like another book, but there is nothing to show of it. Opening it
    // leads back to the library with the message in the caption.
    dir.file("b.txt", "");
    ::testing::internal::CaptureStderr();
    push_key(SDLK_END);
    push_key(SDLK_RETURN);
    push_event(SDL_QUIT);
    EXPECT_EQ(library_loop(&program, dir.path.c_str()), VISIT_LEFT);
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(window_title(), shelf_caption(dir.path, "b.txt [4/4] can't open b.txt")) << errors;
}

/* A book gone between the listing and the opening is told with the system's
 * reason, in the caption and on standard error. */
TEST_F(LibraryLoop, ABookThatVanishedSaysWhy) {
    std::string gone = dir.file("b.txt", "Beta");
    // Opened without running the loop, so that the file can be removed between the listing and the
    // key; a queue filled beforehand would leave no such moment.
    Screen *opened = library_screen_open(&program, dir.path.c_str());
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(screens_open(&program, opened), 0);
    LibraryScreen *screen = (LibraryScreen *)opened;
    library_select(&screen->library.shelf, screen->library.shelf.count - 1, screen->library.rows);
    ASSERT_EQ(caption_of(screen->library), shelf_caption(dir.path, "b.txt [4/4]"));
    ASSERT_EQ(unlink(gone.c_str()), 0);
    SDL_Event enter = {};
    enter.type = SDL_KEYDOWN;
    enter.key.keysym.sym = SDLK_RETURN;
    enter.key.keysym.unicode = '\r';
    ::testing::internal::CaptureStderr();
    screens_event(&program, &enter);
    std::string errors = ::testing::internal::GetCapturedStderr();
    std::string reason = system_text(SYSTEM_NO_SUCH_FILE);
    // The folder has been read again: b.txt is no longer listed and a.txt is selected as entry 3
    // of 3, yet the message still names the book that failed. Here the reason is strerror's text,
    // whereas standard error has the system's own.
    EXPECT_EQ(caption_of(screen->library),
              shelf_caption(dir.path, "a.txt [3/3] can't open b.txt: ") + strerror(ENOENT));
    EXPECT_NE(errors.find("Couldn't mmap " + native(gone)), std::string::npos) << errors;
    EXPECT_NE(errors.find(reason), std::string::npos) << errors;
    // No loop ran to close the screens, so the test closes them itself.
    screens_clear(&program);
}

TEST_F(LibraryLoop, HelpUntilTheNextKey) {
    push_key(SDLK_F1);
    push_key(SDLK_DOWN); /* returns, and moves nothing */
    push_event(SDL_QUIT);
    EXPECT_EQ(library_loop(&program, dir.path.c_str()), VISIT_LEFT);
    EXPECT_EQ(window_title(), shelf_caption(dir.path, "a.txt [3/3]"));

    /* The help of each screen is its own: the library's, and that of a book
     * read from it, whose Escape goes back to it. */
    Screen *opened = library_screen_open(&program, dir.path.c_str());
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(screens_open(&program, opened), 0);
    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    // A step with no text to look for only moves between screens: Escape closes the library's help
    // without leaving the library, and Return opens the selected book, whose help the last F1 must
    // show.
    const struct {
        SDLKey sym;
        Uint16 unicode;
        const char *told;
    } steps[] = {{SDLK_F1, 0, "select by name"},
                 {SDLK_ESCAPE, 27, nullptr},
                 {SDLK_RETURN, '\r', nullptr},
                 {SDLK_F1, 0, "back to the library"}};
    ::testing::internal::CaptureStderr();
    for (const auto &step : steps) {
        key.key.keysym.sym = step.sym;
        key.key.keysym.unicode = step.unicode;
        screens_event(&program, &key);
        if (!step.told)
            continue;
        Screen *top = screens_top(&program.screens);
        // Makes sure the top screen is a help screen before the cast below, which does not check.
        ASSERT_EQ(top->rows, SCREEN_HELP);
        HelpScreen *help = (HelpScreen *)top;
        std::string text;
        // All pages of the guide are joined, so the text is found on whichever page it stands.
        for (const std::string &page :
             guide_pages(&program.settings.bindings, &help->guide, help->group, 45, 24))
            text += page;
        EXPECT_NE(text.find(step.told), std::string::npos) << text;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Book has 3 pages\n");
    screens_clear(&program);
}

} // namespace
