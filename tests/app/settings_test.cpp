/* The configuration file: each setting, bad lines told once with the rest
 * applied, a missing file, and the command line over the file. */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "app/settings/command_line.h"
#include "app/lectov_main.h"
#include "app/settings/settings.h"
#include "app/settings/usage.h"
#include "app_support.h"
#include "book/chapters.h"
#include "tests/support/system_test.h"
#include "text_engine/charactron_record.h"

namespace {

// The input is zeroed before its kind, code and modifiers are filled in, so the remaining fields
// compare as zero in a lookup. Without the second argument the key is one pressed without Ctrl.
Input key(int code, int modifiers = 0) {
    Input input = {};
    input.kind = INPUT_KEY;
    input.code = code;
    input.modifiers = modifiers;
    return input;
}

// Goes through bindings_find, the lookup by screen and input, so a test sees the outcome of a bind
// line together with the default bindings it left alone.
int action_of(const Settings &s, int screen, Input input) {
    return bindings_find(&s.bindings, screen, &input);
}

// One line of the file with the exact message it must give and a check on the settings after it.
// The expected return value is not stored: EachLine derives it from whether the message is empty.
struct LineCase {
    const char *line;
    const char *why; /* "" for a good line */
    std::function<bool(const Settings &)> holds;
};

// Compares the whole record byte by byte, padding and the chapters pointer included. It therefore
// needs settings_default to leave the same bytes in any two records, and a test using it must not
// hang anything on the record.
bool defaults(const Settings &s) {
    Settings d;
    settings_default(&d);
    return memcmp(&s, &d, sizeof s) == 0;
}

// The bad lines are paired with defaults, which proves that a refused line changes nothing at all,
// not merely that its own setting kept its value. The order of the rows is free, as EachLine gives
// each a fresh record.
const LineCase LINE_CASES[] = {
    {"", "", defaults},
    {"   \t  ", "", defaults},
    {"# a comment", "", defaults},
    {"  # bind x quit", "", defaults},
    {"scale 3", "", [](const Settings &s) { return s.scale == 3; }},
    {"  scale\t 8  \r", "", [](const Settings &s) { return s.scale == 8; }},
    {"scale 9", "scale takes a whole number from 1 to 8", defaults},
    {"scale 0", "scale takes a whole number from 1 to 8", defaults},
    {"scale 2x", "scale takes a whole number from 1 to 8", defaults},
    {"scale", "scale takes one value", defaults},
    {"scale 2 3", "scale takes one value", defaults},
    {"fullscreen on", "", [](const Settings &s) { return s.fullscreen == 1; }},
    {"fullscreen yes", "fullscreen takes on or off", defaults},
    {"reflow on", "", [](const Settings &s) { return s.reflow == 1; }},
    {"reflow off", "", [](const Settings &s) { return s.reflow == 0; }},
    {"status on", "", [](const Settings &s) { return s.status == STATUS_ON; }},
    {"status off", "", [](const Settings &s) { return s.status == STATUS_OFF; }},
    {"status auto", "status takes on or off", defaults},
    {"size 320x240", "",
     [](const Settings &s) { return s.display.width == 320 && s.display.height == 240; }},
    {"size 320X240", "", [](const Settings &s) { return s.display.width == 320; }},
    {"size 4x4", "size takes WxH in pixels, from 11x11 to 8192x4096", defaults},
    {"size 320", "size takes WxH in pixels, from 11x11 to 8192x4096", defaults},
    {"size 11x11", "", [](const Settings &s) { return s.display.width == 11; }},
    {"size 8192x4096", "", [](const Settings &s) { return s.display.width == 8192; }},
    {"size 10x11", "size takes WxH in pixels, from 11x11 to 8192x4096", defaults},
    {"size 8193x11", "size takes WxH in pixels, from 11x11 to 8192x4096", defaults},
    {"size 11x4097", "size takes WxH in pixels, from 11x11 to 8192x4096", defaults},
    {"ink ff8000", "",
     [](const Settings &s) {
         // The digits go in pairs: ff is 255, 80 is 128, 00 is 0. Setting the ink must leave
         // paper_set clear, since each colour has a flag of its own.
         return s.ink_set && s.ink.r == 255 && s.ink.g == 128 && s.ink.b == 0 && !s.paper_set;
     }},
    {"paper 000080", "", [](const Settings &s) { return s.paper_set && s.paper.b == 128; }},
    {"ink ff8000zz", "ink takes six hexadecimal digits, RRGGBB", defaults},
    {"paper #000080", "paper takes the six digits without the '#': paper 000080", defaults},
    {"paper #0080", "paper takes six hexadecimal digits, RRGGBB", defaults},
    {"encoding GB18030", "", [](const Settings &s) { return strcmp(s.encoding, "GB18030") == 0; }},
    {"encoding NOSUCH-ENC",
     "encoding takes a name the system's converter knows (GBK, UTF-16LE, ...), not "
     "\"NOSUCH-ENC\"",
     defaults},
    {"encoding auto", "", defaults},
    {"encoding", "encoding takes one value", defaults},
    {"bind x next-page", "",
     [](const Settings &s) { return action_of(s, SCREEN_BOOK, key('x')) == ACTION_NEXT_PAGE; }},
    {"bind page down last-page", "",
     [](const Settings &s) {
         // The key's name may hold a blank, so the action is the last word and the words between
         // are the key. The line replaces the plain key alone: Ctrl with Page Down keeps its
         // default, forward ten.
         return action_of(s, SCREEN_BOOK, key(SDLK_PAGEDOWN)) == ACTION_LAST_PAGE &&
                action_of(s, SCREEN_BOOK, key(SDLK_PAGEDOWN, INPUT_CTRL)) == ACTION_FORWARD_TEN;
     }},
    {"bind ctrl+f find", "",
     [](const Settings &s) {
         // The modifier is part of what is bound, so f without Ctrl still has no action on the
         // book's screen.
         return action_of(s, SCREEN_BOOK, key('f', INPUT_CTRL)) == ACTION_FIND &&
                action_of(s, SCREEN_BOOK, key('f')) == ACTION_NONE;
     }},
    {"bind N find-again", "",
     [](const Settings &s) { return action_of(s, SCREEN_BOOK, key('N')) == ACTION_FIND_AGAIN; }},
    {"bind f12 fullscreen", "",
     [](const Settings &s) {
         // Asked for on the prompt, to show that fullscreen is bound there too and not just on a
         // book's screen.
         return action_of(s, SCREEN_PROMPT, key(SDLK_F12)) == ACTION_FULLSCREEN;
     }},
    {"bind tab accept", "",
     [](const Settings &s) { return action_of(s, SCREEN_PROMPT, key(SDLK_TAB)) == ACTION_ACCEPT; }},
    {"bind joy-button 2 help", "",
     [](const Settings &s) {
         // The number in the line is the button's code as it stands: "joy-button 2" is found by
         // code 2, with no shift by one.
         Input pad = {INPUT_JOY_BUTTON, 2, 0, 0};
         return action_of(s, SCREEN_BOOK, pad) == ACTION_HELP;
     }},
    {"bind joy-hat up first-page", "",
     [](const Settings &s) {
         // A hat's direction is written as a word and looked up by SDL's own value for it, so "up"
         // has to become SDL_HAT_UP.
         Input hat = {INPUT_JOY_HAT, SDL_HAT_UP, 0, 0};
         return action_of(s, SCREEN_BOOK, hat) == ACTION_FIRST_PAGE;
     }},
    {"bind d select-next", "",
     [](const Settings &s) {
         // The line names no screen, so the action decides where the key works: select-next
         // belongs to the lists, here the library and the contents, and leaves d without an action
         // in a book.
         return action_of(s, SCREEN_LIBRARY, key('d')) == ACTION_SELECT_NEXT &&
                action_of(s, SCREEN_CONTENTS, key('d')) == ACTION_SELECT_NEXT &&
                action_of(s, SCREEN_BOOK, key('d')) == ACTION_NONE;
     }},
    {"bind return go-there", "",
     [](const Settings &s) {
         // One key may do different things on different screens. Binding Return to go-there takes
         // effect in the contents, while the library still opens a book with it.
         return action_of(s, SCREEN_CONTENTS, key(SDLK_RETURN)) == ACTION_GO_THERE &&
                action_of(s, SCREEN_LIBRARY, key(SDLK_RETURN)) == ACTION_OPEN;
     }},
    {"resume on", "", [](const Settings &s) { return s.resume == 1; }},
    {"resume maybe", "resume takes on or off", defaults},
    {"bind ctrl+B first-page", "",
     [](const Settings &s) {
         // With Ctrl the letter's case is dropped, so ctrl+B is found as a small b with Ctrl.
         // Without Ctrl the case counts, as the line binding N shows.
         return action_of(s, SCREEN_BOOK, key('b', INPUT_CTRL)) == ACTION_FIRST_PAGE;
     }},
    {"bind shift+x next-page",
     "shift+x: only Ctrl is read with a key (ctrl+KEY); a key with Shift is named by what it "
     "types, as N or ?",
     defaults},
    {"bind alt+x next-page",
     "alt+x: only Ctrl is read with a key (ctrl+KEY); a key with Shift is named by what it "
     "types, as N or ?",
     defaults},
    {"bind caps lock next-page",
     "caps lock: a lock key is told only every other press, and cannot be bound", defaults},
    {"bind numlock next-page",
     "numlock: a lock key is told only every other press, and cannot be bound", defaults},
    {"bind x jump", "no action is named \"jump\"", defaults},
    {"bind xyzzy next-page", "no key is named \"xyzzy\"", defaults},
    {"bind joy-hat north next-page", "no key is named \"joy-hat north\"", defaults},
    {"bind next-page", "bind takes a key and an action", defaults},
    {"bind", "bind takes a key and an action", defaults},
    {"colour 000000", "no setting is named \"colour\"", defaults},
    {"Scale 2", "no setting is named \"Scale\"", defaults},
};

/* Key names are SDL's, which it has once video is up. */
class SettingsTest : public ::testing::Test {
  protected:
    // A failed assertion here makes gtest pass over the test's body, so no test looks up a key
    // name without video.
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    // gtest calls this even when SetUp failed. Each test starts SDL anew, so no state of the video
    // carries over to the next.
    void TearDown() override {
        SDL_Quit();
    }
};

// A fresh record for each row keeps a setting made by one line from hiding what the next one does.
TEST_F(SettingsTest, EachLine) {
    for (const LineCase &c : LINE_CASES) {
        SCOPED_TRACE(std::string("\"") + c.line + "\"");
        Settings settings;
        settings_default(&settings);
        // Starts empty, so that a good line, which has nothing to say, compares equal to the empty
        // message of its row.
        char why[256] = "";
        // The result follows from the row's message: "scale 3" has none and must return 0, "scale
        // 9" has one and must return -1.
        EXPECT_EQ(settings_line(&settings, c.line, why, sizeof why), c.why[0] ? -1 : 0);
        EXPECT_STREQ(why, c.why);
        EXPECT_TRUE(c.holds(settings));
    }
}

// Runs a whole text through the reader as if it were the file and returns what went to stderr. The
// count is optional, for the tests that look at the messages alone.
std::string told(Settings *settings, const std::string &text, SettingsTold *counted = nullptr) {
    ::testing::internal::CaptureStderr();
    // The length is passed along with the data, so a NUL byte in the text does not end it; the
    // test of bad lines depends on that. The name given here is the one each message begins with.
    settings_text(settings, text.data(), text.size(), "lectov.conf", counted);
    return ::testing::internal::GetCapturedStderr();
}

/* Each bad line once, by its number; every good line applies, before and
 * after the bad ones, the last of two settings winning. */
TEST_F(SettingsTest, BadLinesAreToldOnceAndTheRestApplies) {
    Settings settings;
    settings_default(&settings);
    // The line with the NUL is built with its length, 18: 13 characters of "fullscreen on", the
    // NUL, "off" and the line feed. Without the length the string would end at the NUL and the
    // line would look like a good one.
    std::string text = "# lectov\n"
                       "scale 2\n"
                       "scale nine\n"
                       "bind q quit\n"
                       "\n"
                       "ink 12345\n"
                       "paper fff8e0\r\n"
                       "scale 3\n"
                       "turbo on\n" +
                       std::string(600, 'x') + "\n" + std::string("fullscreen on\0off\n", 18) +
                       "status off";
    EXPECT_EQ(told(&settings, text), "lectov.conf:3: scale takes a whole number from 1 to 8\n"
                                     "lectov.conf:6: ink takes six hexadecimal digits, RRGGBB\n"
                                     "lectov.conf:9: no setting is named \"turbo\"\n"
                                     "lectov.conf:10: the line is too long\n"
                                     "lectov.conf:11: the line holds a NUL byte\n");
    EXPECT_EQ(settings.scale, 3);
    // Quit is looked up under SCREEN_ANY, the rows that belong to no single screen.
    EXPECT_EQ(action_of(settings, SCREEN_ANY, key('q')), ACTION_QUIT);
    EXPECT_FALSE(settings.ink_set);
    EXPECT_TRUE(settings.paper_set);
    // The middle pair of fff8e0. That line ends in a carriage return and a line feed, so this also
    // shows that the return is not taken for part of the value.
    EXPECT_EQ(settings.paper.g, 0xF8);
    // A line with a NUL is refused whole. Were it read up to the NUL, it would say "fullscreen on"
    // and this would be 1.
    EXPECT_EQ(settings.fullscreen, 0);
    EXPECT_EQ(settings.status, STATUS_OFF) << "a last line without a line feed";
}

/* chapter lines: each pattern the rest of its line as written (its blanks
 * count), a bad one told by its line, the others used for the books. */
TEST_F(SettingsTest, ChapterPatternsAreTheLinesAsWritten) {
    // The patterns read from the text are held by settings.chapters, and the test has to free them
    // on each way out, the skip included.
    Settings settings;
    settings_default(&settings);
    std::string said = told(&settings, "chapter ^Letter  [0-9]+$\n"
                                       "chapter (\n"
                                       "chapter\n"
                                       "\tchapter \t^Note\t[IVX]+$ \r\n");
    // A pattern as plain as this one can fail only where there is no support for regular
    // expressions, and then the messages above say nothing about the lines themselves. The test is
    // skipped with the reason the probe gave.
    char error[256];
    ChapterPatterns *probe = chapter_patterns_new();
    if (chapter_patterns_add(probe, "^a$", error, sizeof error) != 0) {
        chapter_patterns_free(probe);
        chapter_patterns_free(settings.chapters);
        GTEST_SKIP() << "no regular expressions here: " << error;
    }
    chapter_patterns_free(probe);
    // Only the start of the message is compared, because what follows is the reason given for the
    // bad pattern, whose wording is not fixed here.
    EXPECT_EQ(said.rfind("lectov.conf:2: \"(\" is no pattern: ", 0), 0u) << said;
    EXPECT_NE(said.find("lectov.conf:3: chapter takes one value\n"), std::string::npos) << said;
    ASSERT_NE(settings.chapters, nullptr);
    // Of the four lines the unclosed bracket and the one without a value are left out, which
    // leaves two.
    EXPECT_EQ(chapter_patterns_count(settings.chapters), 2);
    // "Letter 2" has one space where the pattern has two, and "Letters" has neither the spaces nor
    // the number, so both are decoys. "Note", a tab and "IV" can match only if the tab in the
    // pattern survived.
    std::string text = "Letters\n\nLetter  1\n\n" + std::string(400, 'a') + "\n\nLetter 2\n\n" +
                       std::string(400, 'b') + "\n\nNote\tIV\n\n" + std::string(400, 'c') +
                       "\n\nLetter  3\n\n" + std::string(400, 'd') + "\n";
    // The span points into the string itself without a copy, so the text must stay unchanged until
    // the last title has been read from it.
    SDL_MemSpan span = {};
    span.data = (Uint8 *)&text[0];
    span.length = (Sint32)text.size();
    Chapters chapters;
    ASSERT_EQ(chapters_find(&span, settings.chapters, &chapters), 0);
    std::vector<std::string> titles;
    // If the patterns found nothing and the book was divided by percent instead, the list stays
    // empty and the comparison below fails, rather than matching titles made up from percentages.
    for (Sint32 i = 0; i < chapters.count && !chapters.by_percent; i++) {
        char title[CHAPTER_TITLE_MOST + 1];
        chapters_title(&chapters, i, &span, title, sizeof title);
        titles.push_back(title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Letter  1", "Note\tIV", "Letter  3"}))
        << "one space is not two";
    chapters_free(&chapters);
    chapter_patterns_free(settings.chapters);
}

/* What an editor may leave in the file: a byte-order mark before the first
 * line is passed over; the file's text in a message shows its control
 * characters, a mark elsewhere and stray bytes escaped; a line longer than
 * any setting, even one longer than 64 KiB, is told as that line and the
 * others apply; a comment is one however long. The messages are counted and
 * the first kept, for the status line. */
TEST_F(SettingsTest, WhatAnEditorLeavesInTheFile) {
    Settings settings;
    settings_default(&settings);
    SettingsTold counted = {};
    // The lines as numbered: 1 the ink after the mark, 2 the escape character, 3 a mark out of
    // place, 4 the long line, 5 the long comment, 6 the scale, 7 a control character as a key, 8 a
    // stray byte as an encoding.
    std::string text = "\xEF\xBB\xBFink 102030\n"
                       "paper\x1b[31m fff8e0\n"
                       "\xEF\xBB\xBFscale 2\n" +
                       std::string(70000, 'x') + "\n#" + std::string(70000, '-') +
                       "\nscale 4\n"
                       "bind \xC2\x85 quit\n"
                       "encoding \xFF\n";
    EXPECT_EQ(told(&settings, text, &counted),
              "lectov.conf:2: no setting is named \"paper\\x1b[31m\"\n"
              "lectov.conf:3: no setting is named \"\\ufeffscale\"\n"
              "lectov.conf:4: the line is too long\n"
              "lectov.conf:7: no key is named \"\\u0085\"\n"
              "lectov.conf:8: encoding takes a name the system's converter knows (GBK, UTF-16LE, "
              "...), not \"\\xff\"\n");
    EXPECT_TRUE(settings.ink_set) << "the first line, after the mark";
    EXPECT_EQ(settings.ink.r, 0x10);
    EXPECT_EQ(settings.scale, 4) << "the lines after the long ones";
    EXPECT_EQ(counted.count, 5);
    EXPECT_STREQ(counted.first, "lectov.conf:2: no setting is named \"paper\\x1b[31m\"");

    const struct {
        const char *text, *shown;
    } escapes[] = {
        {"plain", "plain"},
        {"t\u00eate", "t\u00eate"},
        {"a\tb", "a\\x09b"},
        {"\x7f", "\\x7f"},
        {"\xC2\x9F", "\\u009f"},
        {"\xC0\xAF", "\\xc0\\xaf"},
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},
    };
    for (const auto &c : escapes) {
        char shown[64];
        settings_escape(c.text, shown, sizeof shown);
        EXPECT_STREQ(shown, c.shown);
    }
    // The two letters, the four characters of \x01 and the closing NUL would need 7 bytes. With 6
    // the escape does not fit, so the result stops after "ab" instead of ending in a piece of it.
    char small[6];
    settings_escape("ab\x01", small, sizeof small);
    EXPECT_STREQ(small, "ab") << "an escape is kept whole or left out";
}

/* The user's file, found through the settings folder of the system (SYSTEM_CONFIG_HOME), is only
 * read. */
class ConfigFile : public SettingsTest {
  protected:
    // gtest builds a new fixture for each test, so each has a folder of its own and sees no file
    // left by another.
    TempDir dir;
    std::string previous;
    // Kept apart from the value, since a variable that was unset and one set to nothing both leave
    // previous empty, yet have to be put back differently.
    bool had = false;

    // Saves the variable before pointing it at the temporary folder. The lectov folder is made but
    // no file in it, so a test that reads at once meets the case of a missing file.
    void SetUp() override {
        SettingsTest::SetUp();
        const char *value = getenv(SYSTEM_CONFIG_HOME);
        had = value != nullptr;
        previous = value ? value : "";
        set_environment(SYSTEM_CONFIG_HOME, dir.path.c_str());
        std::filesystem::create_directory(dir.path + "/lectov");
    }
    // The environment belongs to the whole process, so without this the tests that run later would
    // look for their settings in this test's folder.
    void TearDown() override {
        if (had)
            set_environment(SYSTEM_CONFIG_HOME, previous.c_str());
        else
            set_environment(SYSTEM_CONFIG_HOME, nullptr);
        SettingsTest::TearDown();
    }
    std::string path() {
        return dir.path + "/lectov/lectov.conf";
    }
    // What the latest read counted. It is not cleared between reads: the tests expect a count of 1
    // after each of two reads in a row, so settings_read has to start it afresh.
    SettingsTold counted;
    // Begins from the defaults on each call, so what is in the record afterwards comes from the
    // file as it is now and not from an earlier read.
    std::string read(Settings *settings) {
        settings_default(settings);
        ::testing::internal::CaptureStderr();
        settings_read(settings, &counted);
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(ConfigFile, MissingTooLargeOrNotAFile) {
    Settings settings;
    EXPECT_EQ(read(&settings), "") << "no file is no error";
    EXPECT_TRUE(defaults(settings));

    dir.file("lectov/lectov.conf", "scale 4\nsize 320x240\n");
    // The time and size are taken before and after the read, to show that reading does not write
    // the file back.
    struct stat before;
    ASSERT_EQ(stat(path().c_str(), &before), 0);
    EXPECT_EQ(read(&settings), "");
    EXPECT_EQ(settings.scale, 4);
    EXPECT_EQ(settings.display.width, 320);
    struct stat after;
    ASSERT_EQ(stat(path().c_str(), &after), 0);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    EXPECT_EQ(after.st_size, before.st_size);

    /* A line of 64 KiB and more is that line's fault alone. */
    dir.file("lectov/lectov.conf", "scale 3\n" + std::string(70 << 10, 'x') + "\nsize 160x128\n");
    // The long line has 70 * 1024 = 71680 bytes, more than 64 KiB. The settings on both sides of
    // it must apply, and the line after it must not be taken for its tail.
    EXPECT_EQ(read(&settings), "lectov.conf:2: the line is too long\n");
    EXPECT_EQ(settings.scale, 3);
    EXPECT_EQ(settings.display.width, 160);
    EXPECT_EQ(counted.count, 1);
    EXPECT_STREQ(counted.first, "lectov.conf:2: the line is too long");

    // One byte over the limit. The bytes are all '#', so if the file were read it would be a
    // single comment and give no message; the one expected can come only from the size.
    dir.file("lectov/lectov.conf", std::string(SETTINGS_FILE_MAX + 1, '#'));
    EXPECT_EQ(read(&settings), "lectov.conf: larger than " + std::to_string(SETTINGS_FILE_MAX) +
                                   " bytes; not read\n");
    EXPECT_TRUE(defaults(settings));
    EXPECT_EQ(counted.count, 1);

    // The file has to go first, as a folder cannot be made where a file of that name stands. The
    // path then exists but is not a regular file, which is told, unlike a path that is missing.
    unlink(path().c_str());
    std::filesystem::create_directory(path());
    EXPECT_EQ(read(&settings), "lectov.conf: not a regular file; not read\n");
    EXPECT_STREQ(counted.first, "lectov.conf: not a regular file; not read");
}

/* The window's options on the command line over the file's, wherever they
 * stand; a bad value on the command line is told and leaves the file's. */
TEST_F(ConfigFile, TheCommandLineWins) {
    dir.file("lectov/lectov.conf", "scale 2\nsize 320x240\nstatus off\nfullscreen on\n");
    // The last three rows leave the file's scale: after "--" nothing is an option, "-fg" takes
    // "-scale" as its own value, and a "-scale" at the very end has no value to read. None of
    // these is told at this step.
    const struct {
        std::vector<std::string> args;
        int scale, width, status;
        std::string told;
    } cases[] = {
        {{}, 2, 320, STATUS_OFF, ""},
        {{"-scale", "3"}, 3, 320, STATUS_OFF, ""},
        {{"a.txt", "-size", "160x128", "b.txt"}, 2, 160, STATUS_OFF, ""},
        {{"-status", "on", "-scale", "1"}, 1, 320, STATUS_ON, ""},
        {{"-scale", "9"},
         2,
         320,
         STATUS_OFF,
         "Invalid scale \"9\"\n-scale takes a whole number from 1 to 8\n"},
        {{"-size", "10x10", "-status", "maybe"},
         2,
         320,
         STATUS_OFF,
         "Invalid size \"10x10\"\n-size takes WxH in pixels, from 11x11 to 8192x4096\n"
         "Invalid status \"maybe\"\n-status takes on or off\n"},
        {{"--", "-scale", "3"}, 2, 320, STATUS_OFF, ""},
        {{"-fg", "-scale", "3"}, 2, 320, STATUS_OFF, ""},
        {{"a.txt", "-scale"}, 2, 320, STATUS_OFF, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Settings settings;
        // The file is read again for each case, because command_line_window writes over the record
        // and one case's options would otherwise show in the next.
        read(&settings);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "lectov");
        // The pointers lead into the strings of args, so args must not grow or change once they
        // are taken; the program's name is put in front before that.
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        ::testing::internal::CaptureStderr();
        command_line_window(&settings, (int)args.size(), argv.data());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.told);
        EXPECT_EQ(settings.scale, c.scale);
        EXPECT_EQ(settings.display.width, c.width);
        EXPECT_EQ(settings.status, c.status);
        // No case has an option for full screen, so the file's value must come through whatever
        // else was changed or refused.
        EXPECT_EQ(settings.fullscreen, 1);
    }
}

/* Through start-up: the file's colours hold from the first book, an option
 * of the command line changes them for the books after it, and its keys
 * and window are the program's. */
TEST_F(ConfigFile, StartUpAppliesTheFile) {
    // The fixture has already started SDL; it is shut down so that lectov_start brings it up by
    // itself.
    SDL_Quit();
    dir.file("lectov/lectov.conf", "ink 102030\npaper f0e0d0\nbind x last-page\nscale 2\n");
    /* A book not there, so that the arguments show no library. */
    std::vector<std::string> args = {"lectov", "-bg", "000000", "missing.txt"};
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr); /* argv[argc], as main has it */
    // The closing null pointer is in the vector but does not count as an argument, so four
    // arguments make argc 4 and argv[4] null.
    int argc = (int)argv.size() - 1;
    Program program;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(lectov_start(&program, argc, argv.data()), 0);
    // This is all that may be written to stderr, so it shows as well that no line of the file was
    // refused.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Display is (45,24)\n");
    SDL_Color ink = program.ctx->glyphs->format->palette->colors[0];
    EXPECT_EQ(ink.r, 0x10);
    EXPECT_EQ(ink.b, 0x30);
    // The paper is kept as a pixel value of the canvas, not as a colour, so the expected one is
    // mapped through the same format.
    EXPECT_EQ(program.ctx->paper, SDL_MapRGB(program.ctx->canvas->format, 0xF0, 0xE0, 0xD0));
    EXPECT_EQ(SDL_GetVideoSurface()->w, 2 * DISPLAY_WIDTH);
    EXPECT_EQ(action_of(program.settings, SCREEN_BOOK, key('x')), ACTION_LAST_PAGE);
    // Options that concern books take effect here and not in lectov_start: the paper checked above
    // was still the file's, although "-bg" was on the command line all along.
    lectov_arguments(&program, argc, argv.data());
    EXPECT_EQ(program.ctx->paper, SDL_MapRGB(program.ctx->canvas->format, 0, 0, 0));
    lectov_finish(&program);
}

/* Each setting that the file and the command line both have is read by its
 * one reader from either: the same record from a good value; nothing
 * changed by a bad one, which the file tells as the line's fault and the
 * command line as "Invalid WHAT". */
TEST_F(SettingsTest, TheFileAndTheCommandLineReadAlike) {
    const std::string long_name(SETTINGS_ENCODING, 'x');
    const struct {
        const char *name;
        std::string good, bad;
    } cases[] = {
        {"ink", "ff8000", "ff80"},
        {"paper", "000080", "#000080"},
        {"encoding", "GB18030", long_name},
        {"scale", "3", "9"},
        {"size", "320x240", "4x4"},
        {"status", "off", "auto"},
        {"font-size", "2", "9"},
    };
    int count;
    // A guard for the list above: a row with a name, an option and a value of one word must have a
    // case, so a setting added to the table fails here until it gets one. Rows whose value has a
    // blank in it are passed over.
    const SettingRow *rows = setting_rows(&count);
    for (int i = 0; i < count; i++) {
        if (!rows[i].name || !rows[i].option || !rows[i].value || strchr(rows[i].value, ' '))
            continue;
        bool listed = false;
        for (const auto &c : cases)
            listed = listed || strcmp(c.name, rows[i].name) == 0;
        EXPECT_TRUE(listed) << rows[i].name << " has no case here";
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SettingRow *row = setting_named(c.name);
        ASSERT_NE(row, nullptr);
        // Pointers are compared, so the name in the file and the option on the command line must
        // lead to the very same row, not to two that look alike.
        ASSERT_EQ(setting_option(row->option), row);
        for (bool good : {true, false}) {
            const std::string &value = good ? c.good : c.bad;
            Settings from_file, from_line;
            settings_default(&from_file);
            settings_default(&from_line);
            char why[256] = "";
            std::string line = std::string(c.name) + " " + value;
            EXPECT_EQ(settings_line(&from_file, line.c_str(), why, sizeof why), good ? 0 : -1);
            // Copies, because argv takes pointers to writable characters and the row's and the
            // case's own strings are constant.
            std::string option = row->option, given = value;
            char name[] = "lectov";
            char *argv[] = {name, &option[0], &given[0], nullptr};
            ::testing::internal::CaptureStderr();
            EXPECT_EQ(command_line_read(&from_line, 3, argv, 1), good ? 0 : -1);
            // The expected message is made from the file's by putting the option for the name at
            // its start: "scale takes a whole number" becomes "-scale takes a whole number". For a
            // good value the text is not used.
            std::string takes = why;
            takes.replace(0, strlen(c.name), row->option);
            // The name may come up again in an example, as in "paper takes the six digits without
            // the '#': paper 000080". The search includes the blanks around it, so the replacement
            // starts one character further on and keeps them.
            size_t again = takes.find(std::string(" ") + c.name + " ");
            if (again != std::string::npos)
                takes.replace(again + 1, strlen(c.name), row->option);
            EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                      good ? ""
                           : std::string("Invalid ") + row->what + " \"" + value + "\"\n" +
                                 (strncmp(why, c.name, strlen(c.name)) == 0 ? takes : why) + "\n")
                << "the line after it says what the option takes, as the file's does";
            // Both records began as defaults, so equal bytes mean the two ways changed the same
            // fields to the same values, flags included.
            EXPECT_EQ(memcmp(&from_file, &from_line, sizeof from_file), 0);
            // For this to hold, the good value of each case must differ from the default;
            // otherwise the record would look untouched though the value was read.
            EXPECT_EQ(defaults(from_file), !good);
        }
    }
    /* The options without a value say on, or off for their other name. */
    Settings settings;
    settings_default(&settings);
    std::string on = "-fullscreen", reflow = "-reflow", noreflow = "-noreflow";
    char name[] = "lectov";
    char *argv[] = {name, &on[0], &reflow[0], &noreflow[0], nullptr};
    // The last argument is the place in argv to read, and one option is read per call. That lets
    // the test look at -reflow before -noreflow undoes it.
    EXPECT_EQ(command_line_read(&settings, 4, argv, 1), 0);
    EXPECT_EQ(settings.fullscreen, 1);
    EXPECT_EQ(command_line_read(&settings, 4, argv, 2), 0);
    EXPECT_EQ(settings.reflow, 1);
    EXPECT_EQ(settings.reflow_chosen, 1) << "the command line chose it, over saved places";
    EXPECT_EQ(command_line_read(&settings, 4, argv, 3), 0);
    EXPECT_EQ(settings.reflow, 0);
}

// Read as binary, so line ends stay as they are in the file. A file that cannot be opened gives an
// empty string, which the caller notices when it does not find the heading.
std::string source_file(const std::string &name) {
    std::ifstream in(std::string(LECTOV_SOURCE_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// In a manual page a bare '-' may be set as a hyphen, so an option's dashes are written with a
// backslash: -font-size becomes \-font\-size.
std::string troff(const char *text) {
    std::string out;
    for (const char *c = text; *c; c++) {
        if (*c == '-')
            out += '\\';
        out += *c;
    }
    return out;
}

/* An option's head in the manual: its names in bold, a value to fill in in
 * italics, a value of choices as written. */
std::string manual_head(const SettingRow &row) {
    // The macro sets its first argument in bold, so between two names the font goes to roman for
    // the comma and back to bold for the second name.
    std::string names = troff(row.option);
    if (row.other)
        names += "\\fR, \\fB" + troff(row.other);
    if (!row.value)
        return ".B " + names;
    // A '|' in the value marks a choice of words, set in roman by .BR; other values are names to
    // fill in, set in italics by .BI. These macros join their arguments without a space, so the
    // space before the value stands inside the quotes.
    return std::string(strchr(row.value, '|') ? ".BR " : ".BI ") + names + " \" " + row.value +
           "\"";
}

/* The manual's options are the table's, in its order; --help is written
 * from the table. */
TEST(SettingRows, TheManualListsTheOptions) {
    std::string page = source_file("app/lectov.1");
    size_t start = page.find("\n.SH OPTIONS\n");
    ASSERT_NE(start, std::string::npos);
    // The search starts one character on, or it would find the OPTIONS heading itself. If no
    // section follows, the rest of the page is taken.
    size_t end = page.find("\n.SH ", start + 1);
    std::stringstream section(page.substr(start, end - start));
    std::vector<std::string> heads, want;
    // In the manual an option's head is the line right after .TP, so the loop carries the previous
    // line along and collects those that follow one.
    for (std::string line, last; std::getline(section, line); last = line)
        if (last == ".TP")
            heads.push_back(line);
    int count;
    const SettingRow *rows = setting_rows(&count);
    std::string listed;
    for (int i = 0; i < count; i++) {
        if (!rows[i].option)
            continue;
        want.push_back(manual_head(rows[i]));
        listed += want.back() + "\n";
    }
    // The lists are compared in order, so an option in the wrong place fails like a missing one.
    // The message prints the heads as the table gives them, ready to be put into the manual.
    EXPECT_EQ(heads, want) << "app/lectov.1 should list the options, as the table has them:\n"
                           << listed;
    std::string usage = usage_options();
    for (int i = 0; i < count; i++)
        if (rows[i].option)
            EXPECT_NE(usage.find(std::string("  ") + rows[i].option), std::string::npos)
                << rows[i].option;
}

} // namespace
