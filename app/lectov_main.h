/* The program: start-up, the arguments walked by the loop of screens as it
 * asks for the next one to show, and shut-down. Everything but main()
 * lives in the lectov_app library so that tests can drive it in-process.
 *
 * app/ in folders, each using only those above it in this list:
 *   places/    the saved places file: where each book was left
 *   bindings/  the actions, the table from inputs to actions, its guides
 *   find/      finding text in a book's bytes
 *   settings/  the table of settings: lectov.conf, the command line, --help
 *   window/    the window, its caption, the frame scaled, the icon
 *   input/     SDL events as inputs; the gamepads
 *   screens/   the Program record, the stack of screens and its one loop,
 *              the help page and the prompts
 *   reading/   a book's screen, the page viewer, opening a book into it
 *   library/   the library's lists and its screen; a book's contents, shown
 *              as its lists are
 *   lectov_main.cpp, main.cpp   start-up and the arguments
 * tools/check-layers (a test) holds the includes to that order, and finds
 * no circle among the files.
 *
 * To add a screen: app/screens/screen.h. An action: app/bindings/actions.h.
 * A setting: app/settings/settings.h. */
#ifndef APP_LECTOV_MAIN_H
#define APP_LECTOV_MAIN_H

#include "app/screens/program.h"

/* SDL, the settings (the file, then the window's options on the command
 * line), the gamepads, the window and the engine. 0; -1 after a start-up
 * failure, told, with SDL shut down again. */
int lectov_start(Program *program, int argc, char **argv);
/* The arguments in turn, through the loop, after what they get wrong is
 * told (command_line_check): options read as they come, each book or folder
 * named shown until it is left; with none named, the library. */
void lectov_arguments(Program *program, int argc, char **argv);
void lectov_finish(Program *program);
/* main() is lectov_main(). */
int lectov_main(int argc, char **argv);

#endif
