/*
 * Writes the answer to a help or version request on standard output. The version is a single line;
 * the help is put together from fixed text, the settings file's name as the platform gives it, and
 * a part that guide_usage makes from the default bindings. The options are written out by hand in
 * the fixed text, so a change to an option has to be made here too.
 */
#include "app/usage.h"

#include <stdio.h>

#include <string>

#include "app/bindings.h"
#include "app/key_guide.h"
#include "platform/os.h"

// The words of each option start after 17 characters; "-reflow, -noreflow" is too wide for that
// and has them on the next line. The text ends without a line feed because the settings file's
// name is printed right after it.
static const char usage_head[] =
    "Usage: lectov [-fg RRGGBB] [-bg RRGGBB] [OPTION]... book...\n"
    "       lectov [-fg RRGGBB] [-bg RRGGBB] [OPTION]... [folder]\n"
    "       lectov -h | --help | -V | --version\n"
    "\n"
    "Shows each plain-text book in turn, page by page, in one window. Books in\n"
    "UTF-16 or a legacy encoding (Latin-1, GBK, Big5, Shift_JIS, ...) are\n"
    "detected and converted. With no book named, or a folder named, shows the\n"
    "library: the folder's subfolders and books (files ending in .txt), or the\n"
    "books read recently; without a folder, that of the book read last. A book\n"
    "opened from it opens where it was left, and Escape comes back.\n"
    "\n"
    "Options for the books that follow them:\n"
    "  -fg RRGGBB     ink colour (six hex digits)\n"
    "  -bg RRGGBB     paper colour\n"
    "  -reflow, -noreflow\n"
    "                 paragraphs reflowed or lines as they are (w while reading)\n"
    "  -encoding NAME read the books as NAME (GBK, UTF-16LE, ...; auto: detect)\n"
    "Options for the window, wherever they stand:\n"
    "  -scale N       N times larger (1 to 8)\n"
    "  -fullscreen    the whole screen\n"
    "  -size WxH      a display of W x H pixels, with the grid that fills it\n"
    "  -status on|off the caption drawn in the window or not (by default where\n"
    "                 no title bar shows it: a framebuffer, the whole screen)\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "A book named like an option is given with its directory, as ./--help.\n"
    "Settings and keys of your own go in ";

/* After the settings file's name, as the system places it. */
static const char usage_config[] = "\n"
                                   "(see lectov(1)); the command line wins over it.\n"
                                   "\n";

static const char usage_tail[] = "Ctrl-C (SIGINT), SIGTERM and SIGHUP end the program.\n";

void usage_print(int request) {
    // Any request other than REQUEST_VERSION gets the help.
    if (request == REQUEST_VERSION) {
        printf("lectov %s\n", LECTOV_VERSION);
    } else {
        Bindings table;
        // A fresh table of defaults, so the help does not show keys the user has changed.
        bindings_default(&table);
        fputs(usage_head, stdout);
        fputs(OS_CONFIG_FILE_SHOWN, stdout);
        fputs(usage_config, stdout);
        fputs(guide_usage(&table).c_str(), stdout);
        fputs(usage_tail, stdout);
    }
    // Hands over what stdio still buffers, so the text is out before the caller goes on.
    fflush(stdout);
}
