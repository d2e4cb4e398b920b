/* The program: start-up, the argument loop and shut-down. Everything but
 * main() lives in the lectov_app library so that tests can drive it
 * in-process. */
#ifndef APP_LECTOV_MAIN_H
#define APP_LECTOV_MAIN_H

#include "app/input/gamepads.h"
#include "app/settings/settings.h"
#include "app/window/window.h"
#include "text_engine/charactron.h"

/* What the program holds for the whole run. */
typedef struct Program {
    Settings settings;
    Window window;
    Gamepads pads;
    Charactron *ctx;
} Program;

/* SDL, the settings (the file, then the window's options on the command
 * line), the gamepads, the window and the engine. 0; -1 after a start-up
 * failure, told, with SDL shut down again. */
int lectov_start(Program *program, int argc, char **argv);
void lectov_arguments(Program *program, int argc, char **argv);
void lectov_finish(Program *program);
/* main() is lectov_main(). */
int lectov_main(int argc, char **argv);

#endif
