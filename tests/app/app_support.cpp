/*
 * Gives the application tests their temporary folders, queued SDL events and readings of the
 * window. Folders are kept in a list for the running test, and a TempDir's place in that list
 * decides which of the parent's folders it takes over in a child process, so the order of
 * construction matters. The screen helpers read the current video surface: screen_pixels copies
 * its bytes, and screen_difference compares two such copies using the format and pitch of the
 * surface open at that moment.
 */
#include "app_support.h"

#include "tests/support/system_test.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>

std::string test_name() {
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    return test ? std::string(test->test_suite_name()) + "." + test->name() : "";
}

/* The running test's directories; another test's are forgotten. */
static std::vector<std::string> &directories_of(const std::string &test) {
    static std::string owner;
    static std::vector<std::string> made;
    if (owner != test) {
        owner = test;
        made.clear();
    }
    return made;
}

std::vector<std::string> test_directories() {
    return directories_of(test_name());
}

/* LECTOV_TEST_DIRECTORIES, set by run_child for a child started anew: the
 * parent's directories, separated by '|'. */
static std::string borrowed_directory(size_t index) {
    const char *list = getenv("LECTOV_TEST_DIRECTORIES");
    if (!list || !*list)
        return "";
    std::string rest = list;
    // Drops one leading entry per step: from "a|b|c" with index 1, rest becomes "b|c" and the
    // return cuts it to "b".
    for (size_t i = 0; i < index && rest.find('|') != std::string::npos; i++)
        rest = rest.substr(rest.find('|') + 1);
    return rest.substr(0, rest.find('|'));
}

TempDir::TempDir() {
    std::vector<std::string> &made = directories_of(test_name());
    // The count of folders made so far is this one's index, so the child's third TempDir takes the
    // parent's third folder.
    path = borrowed_directory(made.size());
    /* One the parent has removed already (of a case before the child's) is
     * made again, and removed again with the case. */
    std::error_code ignored;
    borrowed = !path.empty() && std::filesystem::is_directory(path, ignored);
    if (!path.empty() && !borrowed)
        std::filesystem::create_directories(path, ignored);
    if (path.empty())
        path = make_temporary_folder("lectov-app-");
    if (path.empty())
        ADD_FAILURE() << "no temporary folder";
    // Recorded even when empty, so that the folders made later keep their places in the list.
    made.push_back(path);
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!borrowed)
        std::filesystem::remove_all(path, ignored);
}

std::string TempDir::file(const std::string &name, const std::string &content) const {
    std::string full = path + "/" + name;
    std::ofstream out(full, std::ios::binary);
    out << content;
    return full;
}

WorkingDir::WorkingDir(const std::string &path) {
    // Saved before the change, for the destructor to go back to. Declared after a TempDir, this
    // object is destroyed first, so the folder is no longer the working directory when it is
    // removed.
    previous = std::filesystem::current_path().string();
    std::filesystem::current_path(path);
}

WorkingDir::~WorkingDir() {
    std::filesystem::current_path(previous);
}

void push_key(SDLKey sym, SDLMod event_mod) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = event_mod;
    // A failed push ends only this helper, not the test that called it. The event's character
    // stays 0 from the memset.
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

void push_event(Uint8 type) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = type;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

int queued_events() {
    SDL_Event events[64];
    // Peeking leaves the events in the queue; the count stops at 64.
    return SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_ALLEVENTS);
}

std::string window_title() {
    char *title = nullptr;
    char *icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    return title ? title : "";
}

std::string icon_title() {
    char *title = nullptr;
    char *icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    return icon ? icon : "";
}

std::vector<Uint8> screen_pixels() {
    SDL_Surface *screen = SDL_GetVideoSurface();
    if (!screen)
        return {};
    SDL_LockSurface(screen);
    const Uint8 *pixels = (const Uint8 *)screen->pixels;
    // The pitch is a row's length in bytes, padding included, so the copy can be indexed just as
    // the surface is.
    std::vector<Uint8> copy(pixels, pixels + (size_t)screen->pitch * screen->h);
    SDL_UnlockSurface(screen);
    return copy;
}

Uint32 screen_pixel(int x, int y) {
    SDL_Surface *screen = SDL_GetVideoSurface();
    const Uint8 *row = (const Uint8 *)screen->pixels + (size_t)y * screen->pitch;
    switch (screen->format->BytesPerPixel) {
    case 2:
        return ((const Uint16 *)row)[x];
    case 4:
        return ((const Uint32 *)row)[x];
    default:
        return row[x];
    }
}

/* Presenting blends the scaled page onto the screen with its alpha of 255,
 * which SDL's generic blender rounds against what was there before; a
 * channel may so differ by one step of the screen's format. */
static bool near_channel(Uint32 a, Uint32 b, Uint32 mask, Uint8 shift) {
    int x = (int)((a & mask) >> shift), y = (int)((b & mask) >> shift);
    // In a 5-bit red channel with shift 11, 0x8000 gives 16 and 0x7800 gives 15, which still
    // counts as equal. The casts to int keep the difference from wrapping.
    return abs(x - y) <= 1;
}

static bool near_pixel(const SDL_PixelFormat *f, Uint32 a, Uint32 b) {
    // Palette indexes next to each other may be unrelated colours, so only the same index will do.
    if (f->palette)
        return a == b;
    return near_channel(a, b, f->Rmask, f->Rshift) && near_channel(a, b, f->Gmask, f->Gshift) &&
           near_channel(a, b, f->Bmask, f->Bshift);
}

static Uint32 pixel_at(const std::vector<Uint8> &pixels, size_t at, int bytes) {
    Uint32 value = 0;
    memcpy(&value, &pixels[at], (size_t)bytes);
    return value;
}

std::string screen_difference(const std::vector<Uint8> &got, const std::vector<Uint8> &want) {
    SDL_Surface *screen = SDL_GetVideoSurface();
    if (got.size() != want.size())
        return "screens of " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
               " bytes";
    int bytes = screen->format->BytesPerPixel;
    int count = 0, first_x = -1, first_y = -1, last_x = -1, last_y = -1;
    for (int y = 0; y < screen->h; y++) {
        for (int x = 0; x < screen->w; x++) {
            size_t at = (size_t)y * screen->pitch + (size_t)x * bytes;
            if (near_pixel(screen->format, pixel_at(got, at, bytes), pixel_at(want, at, bytes)))
                continue;
            // Rows are scanned from the top and each from the left, so first and last are in
            // reading order, not corners of a bounding box.
            if (count++ == 0) {
                first_x = x;
                first_y = y;
            }
            last_x = x;
            last_y = y;
        }
    }
    if (count == 0)
        return "";
    return std::to_string(count) + " pixels differ, first at (" + std::to_string(first_x) + "," +
           std::to_string(first_y) + "), last at (" + std::to_string(last_x) + "," +
           std::to_string(last_y) + ")";
}

std::string hard_wrapped_book(int paragraphs) {
    std::string text;
    unsigned seed = 7;
    for (int p = 0; p < paragraphs; p++) {
        std::string line;
        for (int w = 0; w < 60 + p % 40; w++) {
            // A fixed seed and wrapping unsigned arithmetic give the same text on each run. With
            // 32 bits the first seed is 3429651764, which makes a word of 8 letters "f".
            seed = seed * 1103515245 + 12345;
            std::string word(2 + (seed >> 16) % 9, (char)('a' + (seed >> 8) % 26));
            // The 1 is the joining space: a line of 62 takes a word of 7 (70 columns), but a word
            // of 8 starts a new line.
            if (!line.empty() && line.size() + 1 + word.size() > 70) {
                text += line + "\n";
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        text += line + "\n\n";
    }
    return text;
}
