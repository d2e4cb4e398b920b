/* --help and --version: the usage, the options from the table of settings
 * and the inputs from the table of bindings. */
#include "app/settings/usage.h"

#include <stdio.h>

#include <string>

#include "app/bindings/bindings.h"
#include "app/bindings/key_guide.h"
#include "app/settings/settings.h"
#include "platform/os.h"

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
    "\n";

/* After the options, around the settings file's name as the system places
 * it (OS_CONFIG_FILE_SHOWN). */
static const char usage_settings[] =
    "A book named like an option is given after --, which ends the options, or\n"
    "with its directory, as ./--help; other words beginning with - are no book.\n"
    "Settings and keys of your own go in ";
static const char usage_config[] = "\n"
                                   "(see lectov(1)); the command line wins over it.\n"
                                   "\n";

/* The options' heading for each scope; the requests are listed with the
 * window's. */
static const struct {
    int scope;
    const char *heading;
} USAGE_HEADINGS[] = {
    {SETTING_BOOKS, "Options for the books that follow them:"},
    {SETTING_WINDOW, "Options for the window, wherever they stand:"},
};

/* An option and its value in a column 15 wide after two spaces, then its
 * words; an option too wide for the column has them on the lines after. */
static std::string usage_option(const SettingRow *row) {
    std::string head = std::string("  ") + row->option;
    if (row->other)
        head += std::string(", ") + row->other;
    if (row->value)
        head += std::string(" ") + row->value;
    const size_t column = 17;
    std::string text = head + (head.size() < column ? std::string(column - head.size(), ' ')
                                                    : "\n" + std::string(column, ' '));
    for (const char *c = row->help; *c; c++)
        text += *c == '\n' ? "\n" + std::string(column, ' ') : std::string(1, *c);
    return text + "\n";
}

std::string usage_options(void) {
    int count;
    const SettingRow *rows = setting_rows(&count);
    std::string text;
    int scope = -1;
    for (int i = 0; i < count; i++) {
        const SettingRow *row = &rows[i];
        if (!row->option)
            continue;
        for (const auto &heading : USAGE_HEADINGS)
            if (heading.scope == row->scope && row->scope != scope)
                text += std::string(heading.heading) + "\n";
        scope = row->scope;
        text += usage_option(row);
    }
    return text;
}

static const char usage_tail[] = "Ctrl-C (SIGINT), SIGTERM and SIGHUP end the program.\n";

void usage_print(int request) {
    if (request == REQUEST_VERSION) {
        printf("lectov %s\n", LECTOV_VERSION);
    } else {
        Bindings table;
        bindings_default(&table);
        fputs(usage_head, stdout);
        fputs(usage_options().c_str(), stdout);
        fputs(usage_settings, stdout);
        fputs(OS_CONFIG_FILE_SHOWN, stdout);
        fputs(usage_config, stdout);
        fputs(guide_usage(&table).c_str(), stdout);
        fputs(usage_tail, stdout);
    }
    fflush(stdout);
}
