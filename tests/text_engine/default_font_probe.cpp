// default_font_probe [staged-font]: runs open_default_font as a program would
// and reports on stdout what it found, so that a test can run copies of it
// from directory trees of its own making.
//   found <first byte> same <0|1> mappings <n>   first call found a font
//   none                                         first call found nothing
// With staged-font given and nothing found, the file is moved to
// ./unifont.bin and the search repeated. Then the font is closed and opened
// again: "closed mappings <n>" and "again <first byte or none>".
#include <cstdio>
#include <cstring>

#include "tests/support/system_test.h"
#include "text_engine/charactron.h"

static int font_mappings(void) {
    return mapped_views_of("unifont.bin");
}

int main(int argc, char **argv) {
    const Uint8 *font = open_default_font();
    if (!font) {
        printf("none\n");
        if (argc < 2 || rename(argv[1], "unifont.bin") != 0)
            return 0;
        font = open_default_font();
        if (!font) {
            printf("none\n");
            return 0;
        }
    }
    const Uint8 *again = open_default_font();
    printf("found %02x same %d mappings %d\n", font[0], font == again, font_mappings());
    close_default_font();
    printf("closed mappings %d\n", font_mappings());
    font = open_default_font();
    if (font)
        printf("again %02x\n", font[0]);
    else
        printf("again none\n");
    return 0;
}
