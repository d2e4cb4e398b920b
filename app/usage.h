/* What the program prints about itself: the usage line with no argument,
 * and the text of --help and --version. */
#ifndef APP_USAGE_H
#define APP_USAGE_H

#include "app/command_line.h"

extern const char usage_line[];
/* REQUEST_HELP or REQUEST_VERSION, on standard output. */
void usage_print(int request);

#endif
