#include <stdio.h>
#include <string.h>

#include "app/reader.h"

const char usage_line[] =
    "Usage: lectov [-fg RRGGBB] [-bg RRGGBB] book... (lectov --help for more)\n";

static const char usage_text[] =
    "Usage: lectov [-fg RRGGBB] [-bg RRGGBB] book...\n"
    "       lectov [-fg RRGGBB] [-bg RRGGBB] [folder]\n"
    "       lectov --help | --version\n"
    "\n"
    "Shows each plain-text book in turn, page by page, in one window. Books in\n"
    "UTF-16 or a legacy encoding (Latin-1, GBK, Big5, Shift_JIS, ...) are\n"
    "detected and converted. With no book named, or a folder named, shows the\n"
    "library: the folder's subfolders and books (files ending in .txt), or the\n"
    "books read recently; without a folder, that of the book read last.\n"
    "\n"
    "Options:\n"
    "  -fg RRGGBB   ink colour of the books that follow (six hex digits)\n"
    "  -bg RRGGBB   paper colour of the books that follow\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "A book named like an option is given with its directory, as ./--help.\n"
    "\n"
    "Keys:\n"
    "  Space, Right, Page Down     next page (with Ctrl: ten pages)\n"
    "  Backspace, Left, Page Up    previous page (with Ctrl: ten pages)\n"
    "  Home, End                   first page, last page\n"
    "  /  then text and Enter      find the text\n"
    "  n                           find the same text again\n"
    "  digits, then Enter          go to that page\n"
    "  r                           return to where the book was left last time\n"
    "  ?, F1                       help page (any key returns)\n"
    "  Escape, closing the window  leave the book for the next one\n"
    "Pointer: a press in the left third of the window turns back, elsewhere\n"
    "forward; the wheel turns back and forward; Ctrl makes it ten pages.\n"
    "\n"
    "Library keys:\n"
    "  Up, Down                    the entry before, after\n"
    "  Page Up, Page Down          a screen of entries back, on\n"
    "  Home, End                   first entry, last entry\n"
    "  Enter, Right                open the folder, or the book where it was left\n"
    "  Backspace, Left             the folder above\n"
    "  Tab                         the folder, or the books read recently\n"
    "  letters                     the next entry whose name starts with them\n"
    "  ?, F1                       help page (any key returns)\n"
    "  Escape, closing the window  quit (or go on with the next book named)\n"
    "A tap on an entry opens it; the wheel moves. Escape in a book comes back.\n"
    "Ctrl-C (SIGINT), SIGTERM and SIGHUP end the program.\n";

/* Walked as the argument loop walks it, so that the value of a colour
 * option is never taken for a request. */
int command_line_request(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        if (i < argc - 1 && (strcmp(argv[i], "-fg") == 0 || strcmp(argv[i], "-bg") == 0))
            i++;
        else if (strcmp(argv[i], "--help") == 0)
            return REQUEST_HELP;
        else if (strcmp(argv[i], "--version") == 0)
            return REQUEST_VERSION;
    }
    return REQUEST_NONE;
}

void usage_print(int request) {
    if (request == REQUEST_VERSION)
        printf("lectov %s\n", LECTOV_VERSION);
    else
        fputs(usage_text, stdout);
    fflush(stdout);
}
