/* The text of the saved places file:
 *
 *     OFFSET PATH\n          a place, newest first, at most PLACES_KEPT
 *     NAME VALUE\n           its settings, none or a few: "reflow on|off"
 *
 * OFFSET is the decimal byte offset of the page shown, PATH the book's
 * absolute path with '\\' and line feeds written as "\\\\" and "\\n". A
 * setting's NAME starts with a lower-case letter, so no setting reads as a
 * place. A book's first place is its place; lines that read as neither, and
 * the settings after them, are passed over.
 *
 * A file of the first version holds place lines only, and reads as places
 * whose reflow choice is unset. A program of that version passes over the
 * setting lines as damaged, reads every place as before, and drops the
 * settings when it next saves: those books then open with the layout of the
 * command line. Settings this program does not know are kept with their
 * place for the programs that come after it. */
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/places/saved_places.h"

/* One place as the text holds it; path still written out. */
typedef struct PlaceEntry {
    std::string_view path;
    Sint32 offset;
    int reflow;
    std::string others; /* setting lines of other names, each with its '\n' */
    int kept;           /* lines in others */
} PlaceEntry;

/* 1..10 digits up to INT32_MAX, then one space. */
static int places_offset(std::string_view line, Sint32 *offset, size_t *used) {
    size_t at = 0;
    Sint64 value = 0;
    while (at < line.size() && at < 10 && line[at] >= '0' && line[at] <= '9')
        value = value * 10 + (line[at++] - '0');
    if (at == 0 || at >= line.size() || line[at] != ' ' || value > INT32_MAX)
        return -1;
    *offset = (Sint32)value;
    *used = at + 1;
    return 0;
}

/* The length of the path a written-out path stands for; -1 when it is not
 * one this program writes. */
static long places_path_length(std::string_view path) {
    long length = 0;
    for (size_t at = 0; at < path.size(); at++, length++) {
        if (path[at] == '\0')
            return -1;
        if (path[at] == '\\' && (++at == path.size() || (path[at] != '\\' && path[at] != 'n')))
            return -1;
    }
    return length == 0 || length >= OS_PATH_MAX ? -1 : length;
}

static int places_place_line(std::string_view line, PlaceEntry *entry) {
    size_t used;
    if (line.size() > PLACES_LINE_MAX || places_offset(line, &entry->offset, &used) != 0)
        return -1;
    entry->path = line.substr(used);
    return places_path_length(entry->path) < 0 ? -1 : 0;
}

/* The length of a setting's name, 0 when the line is not a setting. */
static size_t places_setting_name(std::string_view line) {
    size_t at = 0;
    if (line.size() > PLACES_SETTING_MAX || line.empty() || line[0] < 'a' || line[0] > 'z' ||
        line.find('\0') != std::string_view::npos)
        return 0;
    while (at < line.size() && ((line[at] >= 'a' && line[at] <= 'z') ||
                                (line[at] >= '0' && line[at] <= '9') || line[at] == '-'))
        at++;
    return at + 1 < line.size() && line[at] == ' ' ? at : 0;
}

/* One slot is kept for the reflow choice, so that a place never holds more
 * than PLACES_SETTINGS_MAX settings, whichever choice is saved with it. */
static void places_setting(std::string_view line, size_t name, PlaceEntry *entry) {
    std::string_view value = line.substr(name + 1);
    if (line.substr(0, name) == "reflow") {
        if (entry->reflow == PLACE_REFLOW_UNSET && (value == "on" || value == "off"))
            entry->reflow = value == "on";
    } else if (entry->kept < PLACES_SETTINGS_MAX - 1) {
        entry->others.append(line.data(), line.size());
        entry->others += '\n';
        entry->kept++;
    }
}

/* The places of text, the first of each book, at most PLACES_KEPT. */
static void places_scan(std::string_view text, std::vector<PlaceEntry> *entries) {
    std::unordered_set<std::string_view> seen;
    PlaceEntry *current = NULL;
    size_t at = 0;

    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        PlaceEntry entry = {std::string_view(), 0, PLACE_REFLOW_UNSET, std::string(), 0};
        size_t name;
        at = end + 1;
        if (places_place_line(line, &entry) == 0) {
            current = NULL;
            if (!seen.insert(entry.path).second)
                continue;
            if (entries->size() == PLACES_KEPT)
                break;
            entries->push_back(entry);
            current = &entries->back();
        } else if (current && (name = places_setting_name(line)) > 0) {
            places_setting(line, name, current);
        } else {
            current = NULL;
        }
    }
}

static size_t places_unescape(std::string_view path, char *out) {
    size_t used = 0;
    for (size_t at = 0; at < path.size(); at++) {
        char c = path[at];
        if (c == '\\')
            c = path[++at] == 'n' ? '\n' : '\\';
        out[used++] = c;
    }
    out[used] = '\0';
    return used;
}

/* One block: the records, then their paths. */
int places_parse(const char *text, size_t size, Place **places) {
    std::vector<PlaceEntry> entries;
    places_scan(std::string_view(text, size), &entries);
    *places = NULL;
    if (entries.empty())
        return 0;
    size_t bytes = entries.size() * sizeof(Place);
    for (const PlaceEntry &entry : entries)
        bytes += entry.path.size() + 1;
    Place *list = (Place *)malloc(bytes);
    if (!list) {
        errno = ENOMEM;
        return -1;
    }
    char *paths = (char *)(list + entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        list[i].book = paths;
        list[i].offset = entries[i].offset;
        list[i].reflow = entries[i].reflow;
        paths += places_unescape(entries[i].path, paths) + 1;
    }
    *places = list;
    return (int)entries.size();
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

static void places_append(std::string *out, std::string_view path, const PlaceEntry &entry) {
    *out += std::to_string(entry.offset);
    *out += ' ';
    out->append(path.data(), path.size());
    *out += '\n';
    if (entry.reflow != PLACE_REFLOW_UNSET)
        *out += entry.reflow ? "reflow on\n" : "reflow off\n";
    *out += entry.others;
}

char *places_merge(const char *text, size_t size, const Place *place, size_t *length) {
    std::vector<PlaceEntry> entries;
    std::string key = places_escape(place->book);
    PlaceEntry first = {std::string_view(), place->offset, place->reflow, std::string(), 0};

    if (place->offset < 0) {
        errno = EINVAL;
        return NULL;
    }
    if (key.empty() || std::to_string(place->offset).size() + 1 + key.size() > PLACES_LINE_MAX ||
        strlen(place->book) >= OS_PATH_MAX) {
        errno = key.empty() ? EINVAL : ENAMETOOLONG;
        return NULL;
    }
    places_scan(std::string_view(text, size), &entries);
    for (const PlaceEntry &entry : entries) {
        if (entry.path != key)
            continue;
        if (first.reflow == PLACE_REFLOW_UNSET)
            first.reflow = entry.reflow;
        first.others = entry.others;
    }
    std::string out;
    places_append(&out, key, first);
    int kept = 1;
    for (const PlaceEntry &entry : entries) {
        if (kept == PLACES_KEPT)
            break;
        if (entry.path == key)
            continue;
        places_append(&out, entry.path, entry);
        kept++;
    }
    char *merged = (char *)malloc(out.size() + 1);
    if (!merged) {
        errno = ENOMEM;
        return NULL;
    }
    memcpy(merged, out.c_str(), out.size() + 1);
    *length = out.size();
    return merged;
}
