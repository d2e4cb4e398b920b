/* Where each book was left, kept across runs in one small file:
 *
 *     OFFSET PATH\n        newest first, at most PLACES_KEPT lines
 *
 * OFFSET is the decimal byte offset of the page shown, PATH the book's
 * absolute path with '\\' and line feeds written as "\\\\" and "\\n". The
 * file is replaced whole (os_replace_file), so a reader sees the old file or
 * the new one; lines that do not read as a place are
 * passed over. */
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/saved_places.h"

#include "platform/os.h"

/* The program's state file "positions" (os_state_file). */
int places_file(char *file, size_t size) {
    return os_state_file("positions", file, size);
}

static std::string places_escape(const char *path) {
    std::string out;
    for (const char *c = path; *c; c++) {
        if (*c == '\\')
            out += "\\\\";
        else if (*c == '\n')
            out += "\\n";
        else
            out += *c;
    }
    return out;
}

/* The offset of a line, with *path the path still escaped; -1 for a line
 * that is not a place. */
static Sint32 places_line(const std::string &line, std::string *path) {
    char *end;
    errno = 0;
    long offset = strtol(line.c_str(), &end, 10);
    if (end == line.c_str() || *end != ' ' || errno != 0 || offset < 0 || offset > INT32_MAX ||
        end[1] == '\0')
        return -1;
    *path = end + 1;
    return (Sint32)offset;
}

static void places_lines(const char *file, std::vector<std::string> *lines) {
    FILE *in = fopen(file, "rb");
    char *line = NULL;
    size_t capacity = 0;
    ssize_t got;

    if (!in)
        return;
    while ((got = getline(&line, &capacity, in)) > 0 && lines->size() < PLACES_KEPT) {
        std::string text(line, (size_t)got);
        std::string path;
        if (text.back() == '\n')
            text.pop_back();
        if (text.find('\0') == std::string::npos && places_line(text, &path) >= 0)
            lines->push_back(text);
    }
    free(line);
    fclose(in);
}

Sint32 places_read(const char *file, const char *book) {
    std::vector<std::string> lines;
    std::string key = places_escape(book), path;

    places_lines(file, &lines);
    for (const std::string &line : lines) {
        Sint32 offset = places_line(line, &path);
        if (path == key)
            return offset;
    }
    return -1;
}

static int places_replace(const char *file, const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return os_replace_file(file, text.data(), text.size());
}

/* The book's place goes first; the oldest beyond the bound are dropped. */
int places_write(const char *file, const char *book, Sint32 offset) {
    std::vector<std::string> old, lines;
    std::string key = places_escape(book), path;

    if (os_make_parents(file) != 0)
        return -1;
    places_lines(file, &old);
    lines.push_back(std::to_string(offset) + " " + key);
    for (const std::string &line : old) {
        if (lines.size() >= PLACES_KEPT)
            break;
        if (places_line(line, &path) >= 0 && path != key)
            lines.push_back(line);
    }
    return places_replace(file, lines);
}

Sint32 place_recall(const char *path) {
    char file[OS_PATH_MAX];
    char *book = os_absolute_path(path);
    Sint32 offset = -1;

    if (book && places_file(file, sizeof file) == 0)
        offset = places_read(file, book);
    free(book);
    return offset;
}

/* A place that cannot be kept is told once a run; reading goes on. */
void place_remember(const char *path, Sint32 offset) {
    static int told;
    char file[OS_PATH_MAX];
    char *book = os_absolute_path(path);

    if (!book)
        return;
    if (places_file(file, sizeof file) != 0) {
        if (!told++)
            fprintf(stderr, "Couldn't save the place: neither XDG_STATE_HOME nor HOME is set\n");
    } else if (places_write(file, book, offset) != 0) {
        if (!told++)
            fprintf(stderr, "Couldn't save the place in %s: %s\n", file, strerror(errno));
    }
    free(book);
}
