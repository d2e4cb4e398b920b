/* What the program prints about itself: the text of --help and --version. */
#ifndef APP_USAGE_H
#define APP_USAGE_H

#include "app/settings/command_line.h"

#include <string>

/* REQUEST_HELP or REQUEST_VERSION, on standard output. */
void usage_print(int request);

/* --help's options, the table of settings written out. */
std::string usage_options(void);

#endif
