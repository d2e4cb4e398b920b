/*
 * Gives the application tests their surroundings and their view of the result. Directory objects
 * set up a place on disk and undo it in their destructors; events are put into SDL's queue for the
 * viewer to take; captions and pixels are read back from the SDL window, which must be open before
 * single pixels or differences are asked for. Programs run through the same fork, pipe and
 * deadline as parts of a test, so both kinds of child report in one ChildRun.
 */
#include "app_support.h"

#include "tests/support/program_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lectov-app-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs a writable buffer ending in NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp failed";
    path = name.data();
}

TempDir::~TempDir() {
    // With an error code passed in, remove_all reports a failed removal there and does not throw
    // out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string TempDir::file(const std::string &name, const std::string &content) const {
    std::string full = path + "/" + name;
    std::ofstream out(full, std::ios::binary);
    out << content;
    return full;
}

WorkingDir::WorkingDir(const std::string &path) {
    // Saved before the change, so that objects nested in one another unwind to the directory each
    // one found.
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
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

void push_event(Uint8 type) {
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = type;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

int queued_events() {
    // Peeking leaves the events queued for the viewer. The answer stops at 64, the size of the
    // array.
    SDL_Event events[64];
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
    // Rows are copied at their full pitch, padding included, so an offset into the copy is y *
    // pitch plus x times the bytes per pixel.
    std::vector<Uint8> copy(pixels, pixels + (size_t)screen->pitch * screen->h);
    SDL_UnlockSurface(screen);
    return copy;
}

Uint32 screen_pixel(int x, int y) {
    SDL_Surface *screen = SDL_GetVideoSurface();
    // The pitch counts bytes, so the row is found before the cast; x then counts whole pixels. The
    // caller keeps x and y within the screen.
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
    // Shifting first makes one step equal 1 in any channel: with mask 0xF800 and shift 11, 0x7800
    // and 0x8000 become 15 and 16, which pass as near.
    int x = (int)((a & mask) >> shift), y = (int)((b & mask) >> shift);
    return abs(x - y) <= 1;
}

static bool near_pixel(const SDL_PixelFormat *f, Uint32 a, Uint32 b) {
    // Palette pixels are indices, and neighbouring indices may be quite different colours, so only
    // equal ones match.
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
            // First and last follow row order and are not the corners of a box: differences at
            // (9,0) and (2,1) give just those two, in that order.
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

static void read_child(pid_t child, int fd, unsigned seconds, ChildRun &run) {
    time_t deadline = time(nullptr) + seconds;
    char buffer[4096];
    for (;;) {
        struct pollfd wait_for = {fd, POLLIN, 0};
        int left = (int)(deadline - time(nullptr));
        // Given 60 seconds, a child that writes after 10 leaves poll 50000 ms for the next wait.
        // Silence until then and a poll error both end in the kill.
        if (left <= 0 || poll(&wait_for, 1, left * 1000) <= 0) {
            kill(child, SIGKILL);
            run.errors += "\n[killed after " + std::to_string(seconds) + " s]\n";
            break;
        }
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        run.errors.append(buffer, (size_t)got);
    }
    close(fd);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
}

ChildRun run_child(const std::function<void()> &body, unsigned seconds) {
    ChildRun run;
    int fds[2];
    if (pipe(fds) != 0) {
        run.errors = "pipe failed";
        return run;
    }
    pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        body();
        _exit(125);
    }
    // While this process held a write end, read would never see end of file and each child would
    // run into its deadline.
    close(fds[1]);
    read_child(child, fds[0], seconds, run);
    return run;
}

ChildRun run_program(const std::string &program, const std::vector<std::string> &args,
                     const std::string &dir, const std::vector<std::string> &env,
                     unsigned seconds) {
    return run_child(
        [&] {
            int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            if (chdir(dir.c_str()) != 0)
                _exit(126);
            // putenv keeps the pointer it is given, so each entry is a copy that is left
            // allocated.
            for (const std::string &entry : env)
                putenv(strdup(entry.c_str()));
            std::vector<char *> argv;
            for (const std::string &word : program_argv(program, args))
                argv.push_back(strdup(word.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        },
        seconds);
}

std::string hard_wrapped_book(int paragraphs) {
    std::string text;
    unsigned seed = 7;
    for (int p = 0; p < paragraphs; p++) {
        std::string line;
        for (int w = 0; w < 60 + p % 40; w++) {
            // The fixed seed makes the text the same on each call. With 32-bit unsigned arithmetic
            // the first step gives 3429651764, hence a word of 2 + 52332 % 9 = 8 letters, all f.
            seed = seed * 1103515245 + 12345;
            std::string word(2 + (seed >> 16) % 9, (char)('a' + (seed >> 8) % 26));
            // The 1 is the joining space: 61 characters and a word of 8 make exactly 70 and stay
            // on the line, while 62 would start a new one.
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

size_t open_descriptors() {
    size_t count = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        count++;
    }
    return count;
}
