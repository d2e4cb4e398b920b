/* Helpers shared by the application tests: temporary files, queued events,
 * and what the window shows. */
#ifndef APP_SUPPORT_H
#define APP_SUPPORT_H

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

/* A fresh directory, removed with everything in it when the test ends. In
 * the process that run_child starts where there is no fork, the test's
 * directories are those of the test that started it, in the order made, and
 * that test removes them. */
struct TempDir {
    std::string path;
    bool borrowed = false;
    TempDir();
    ~TempDir();
    std::string file(const std::string &name, const std::string &content) const;
};

/* Changes the working directory for the life of the object. */
struct WorkingDir {
    std::string previous;
    explicit WorkingDir(const std::string &path);
    ~WorkingDir();
};

/* A child process's outcome: its exit status (-1 when it did not exit), and
 * its standard error. */
struct ChildRun {
    int status = -1;
    std::string errors;
};

/* Runs body in a child process (body ends it with _exit) with its standard
 * error read back; a child still running at the deadline (a viewer left
 * waiting, a loop) is killed. An alarm would not do: the program may run with
 * SIGALRM ignored. Windows cannot fork: there the test program runs again
 * as the child, that test alone, and the run_child call of the same number
 * runs body, the calls before it giving what they gave the parent. The
 * test's steps before it are run again in the child, on the same
 * directories (TempDir), and must give the same files. */
ChildRun run_child(const std::function<void()> &body, unsigned seconds);

/* The directories that TempDir made for the running test, in order, and
 * the name of the running test as --gtest_filter takes it. */
std::vector<std::string> test_directories();
std::string test_name();

/* The program at path run as a child in dir (under the emulator in a cross
 * build), with extra environment entries and the standard input and output
 * on the null device. */
ChildRun run_program(const std::string &program, const std::vector<std::string> &args,
                     const std::string &dir, const std::vector<std::string> &env = {},
                     unsigned seconds = 60);

/* Paragraphs of made-up words wrapped at 70 columns with a blank line
 * between them, as most plain-text books are. */
std::string hard_wrapped_book(int paragraphs);

/* How many file descriptors the process has open. */
size_t open_descriptors();

void push_key(SDLKey sym, SDLMod event_mod = KMOD_NONE);
void push_event(Uint8 type);
int queued_events();

std::string window_title();
std::string icon_title();
std::vector<Uint8> screen_pixels();
Uint32 screen_pixel(int x, int y);
/* "" when two screens show the same, else how many pixels differ and where. */
std::string screen_difference(const std::vector<Uint8> &got, const std::vector<Uint8> &want);

#endif
