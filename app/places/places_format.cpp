/* The text of the saved places file:
 *
 *     OFFSET PATH\n          a place, newest first, at most PLACES_KEPT
 *     NAME VALUE\n           its settings, none or a few:
 *         reflow on|off          the book's layout
 *         percent P              read to the end of the page shown, 0 to 100
 *         chapter TITLE          the chapter there, as the book titles it
 *         marks OFFSET...        the marked pages, ascending, on as many
 *                                lines as they take (three at the most)
 *
 * OFFSET is the decimal byte offset of the page shown, PATH the book's
 * absolute path with '\\' and line feeds written as "\\\\" and "\\n". A
 * setting's NAME starts with a lower-case letter, so no setting reads as a
 * place. A book's first place is its place; lines that read as neither, and
 * the settings after them, are passed over.
 *
 * What this program writes, later ones may extend in two ways: settings of
 * new names (a place's bookmarks, say), which this one keeps with their
 * place as they are, and lines it cannot read at all, which it keeps as
 * they were too: those before the first place stay first, and those after
 * a place ride with it, up to the next place, wherever it moves. They go
 * only with their place, when it is dropped (the second place of a book,
 * the oldest beyond PLACES_KEPT), or when keeping them would make the file
 * larger than PLACES_FILE_MAX; then as few as will do go, from the end, and
 * the merge counts them. A place keeps at most PLACES_SETTINGS_MAX settings:
 * its own first, then those of other names as long as there is room.
 *
 * Lines "NAME VALUE" before the first place are the program's own settings,
 * for no book: the window as the reader left it ("window 1000x700",
 * "font-size 3", "fullscreen off"). A version that knows none keeps them
 * first, as lines it cannot read.
 *
 * A file of the first version holds place lines only, and reads as places
 * whose reflow choice is unset. A program of that version passes over the
 * setting lines as damaged, reads every place as before, and drops the
 * settings when it next saves: those books then open with the layout of the
 * command line. */
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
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
    int known; /* PLACE_PROGRESS, PLACE_MARKS */
    int percent;
    std::string chapter;
    std::vector<Sint32> marks;
    std::string others;     /* setting lines of other names, each with its '\n' */
    int kept;               /* lines in others */
    std::string_view lines; /* what follows that cannot be read, up to the next place */
} PlaceEntry;

/* The text as the merge reads it: the places, and what comes before the
 * first of them that cannot be read. */
typedef struct PlacesText {
    std::vector<PlaceEntry> entries;
    std::string_view head;
} PlacesText;

/* A place that tells nothing but where it is. */
static PlaceEntry places_entry(Sint32 offset, int reflow) {
    PlaceEntry entry;
    entry.offset = offset;
    entry.reflow = reflow;
    entry.known = 0;
    entry.percent = -1;
    entry.kept = 0;
    return entry;
}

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

/* A decimal number of 1 to 10 digits, without a leading zero, up to most;
 * -1 for other text. */
static Sint64 places_number(std::string_view text, Sint64 most) {
    Sint64 value = 0;
    if (text.empty() || text.size() > 10 || (text[0] == '0' && text.size() > 1))
        return -1;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value <= most ? value : -1;
}

/* "marks 10 2048 ...": the offsets, one space apart, added to the place's up
 * to PLACE_MARKS_MAX; a line that is not so adds none. */
static void places_marks(std::string_view value, PlaceEntry *entry) {
    std::vector<Sint32> marks;
    size_t at = 0;
    while (at <= value.size()) {
        size_t end = value.find(' ', at);
        if (end == std::string_view::npos)
            end = value.size();
        Sint64 offset = places_number(value.substr(at, end - at), INT32_MAX);
        if (offset < 0)
            return;
        marks.push_back((Sint32)offset);
        at = end + 1;
    }
    entry->known |= PLACE_MARKS;
    for (Sint32 offset : marks)
        if (entry->marks.size() < PLACE_MARKS_MAX)
            entry->marks.push_back(offset);
}

/* This program's own settings; the first of each name counts. */
static int places_own_setting(std::string_view name, std::string_view value, PlaceEntry *entry) {
    if (name == "reflow") {
        if (entry->reflow == PLACE_REFLOW_UNSET && (value == "on" || value == "off"))
            entry->reflow = value == "on";
    } else if (name == "percent") {
        Sint64 percent = places_number(value, 100);
        if (entry->percent < 0 && percent >= 0) {
            entry->percent = (int)percent;
            entry->known |= PLACE_PROGRESS;
        }
    } else if (name == "chapter") {
        if (entry->chapter.empty()) {
            entry->chapter = std::string(value);
            entry->known |= PLACE_PROGRESS;
        }
    } else if (name == "marks") {
        places_marks(value, entry);
    } else {
        return 0;
    }
    return 1;
}

/* One slot is kept for the reflow choice, so that a place never holds more
 * than PLACES_SETTINGS_MAX settings, whichever choice is saved with it; the
 * other settings of this program take theirs when the place is written. */
static void places_setting(std::string_view line, size_t name, PlaceEntry *entry) {
    std::string_view value = line.substr(name + 1);
    if (!places_own_setting(line.substr(0, name), value, entry) &&
        entry->kept < PLACES_SETTINGS_MAX - 1) {
        entry->others.append(line.data(), line.size());
        entry->others += '\n';
        entry->kept++;
    }
}

/* The lines that cannot be read go with the place before them, or before
 * the first place with the head; those of a place dropped go with it. */
enum { PLACES_OWNER_HEAD = -1, PLACES_OWNER_DROPPED = -2 };

/* A run of whole lines of text grown by the line from at to end; the run,
 * when there is one, ends at at. */
static std::string_view places_grow(std::string_view text, std::string_view run, size_t at,
                                    size_t end) {
    size_t from = run.empty() ? at : (size_t)(run.data() - text.data());
    return text.substr(from, end - from);
}

/* The places of text, the first of each book, at most PLACES_KEPT, and the
 * lines that cannot be read, each run with what it follows. */
static void places_scan(std::string_view text, PlacesText *scanned) {
    std::vector<PlaceEntry> *entries = &scanned->entries;
    std::unordered_set<std::string_view> seen;
    PlaceEntry *current = NULL;    /* taking settings */
    int owner = PLACES_OWNER_HEAD; /* or the index of the entry */
    size_t at = 0;

    scanned->head = std::string_view();
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        PlaceEntry entry = places_entry(0, PLACE_REFLOW_UNSET);
        size_t name, start = at;
        at = end + 1;
        end = at < text.size() ? at : text.size();
        if (places_place_line(line, &entry) == 0) {
            current = NULL;
            owner = PLACES_OWNER_DROPPED;
            if (!seen.insert(entry.path).second)
                continue;
            if (entries->size() == PLACES_KEPT)
                break;
            entries->push_back(entry);
            current = &entries->back();
            owner = (int)entries->size() - 1;
        } else if (current && (name = places_setting_name(line)) > 0) {
            places_setting(line, name, current);
        } else {
            current = NULL;
            if (owner == PLACES_OWNER_HEAD)
                scanned->head = places_grow(text, scanned->head, start, end);
            else if (owner >= 0)
                (*entries)[owner].lines = places_grow(text, (*entries)[owner].lines, start, end);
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

/* One block: the records, then every place's marks, then the paths and the
 * chapters' titles. */
int places_parse(const char *text, size_t size, Place **places) {
    PlacesText scanned;
    places_scan(std::string_view(text, size), &scanned);
    const std::vector<PlaceEntry> &entries = scanned.entries;
    *places = NULL;
    if (entries.empty())
        return 0;
    size_t marks = 0, bytes = entries.size() * sizeof(Place);
    for (const PlaceEntry &entry : entries) {
        marks += entry.marks.size();
        bytes += entry.path.size() + 1 + entry.chapter.size() + 1;
    }
    bytes += marks * sizeof(Sint32);
    Place *list = (Place *)malloc(bytes);
    if (!list) {
        errno = ENOMEM;
        return -1;
    }
    Sint32 *mark = (Sint32 *)(list + entries.size());
    char *strings = (char *)(mark + marks);
    for (size_t i = 0; i < entries.size(); i++) {
        const PlaceEntry &entry = entries[i];
        Place *place = &list[i];
        place->book = strings;
        place->offset = entry.offset;
        place->reflow = entry.reflow;
        strings += places_unescape(entry.path, strings) + 1;
        place->known = entry.known;
        place->percent = entry.percent;
        place->chapter = strings;
        memcpy(strings, entry.chapter.c_str(), entry.chapter.size() + 1);
        strings += entry.chapter.size() + 1;
        place->marks = mark;
        place->marks_count = (int)entry.marks.size();
        std::copy(entry.marks.begin(), entry.marks.end(), mark);
        mark += entry.marks.size();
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

/* Lines kept as they were, the last ended as the others are. */
static void places_append_lines(std::string *out, std::string_view lines) {
    out->append(lines.data(), lines.size());
    if (!lines.empty() && lines.back() != '\n')
        *out += '\n';
}

static size_t places_lines_size(std::string_view lines) {
    return lines.size() + (!lines.empty() && lines.back() != '\n');
}

/* The marks as setting lines, as many to a line as it holds: "marks 10 2048\n". */
static int places_append_marks(std::string *out, const std::vector<Sint32> &marks) {
    std::string line;
    int lines = 0;
    for (Sint32 mark : marks) {
        std::string offset = std::to_string(mark);
        if (!line.empty() && line.size() + 1 + offset.size() > PLACES_SETTING_MAX) {
            *out += line + '\n';
            lines++;
            line.clear();
        }
        line += (line.empty() ? "marks " : " ") + offset;
    }
    if (!line.empty()) {
        *out += line + '\n';
        lines++;
    }
    return lines;
}

/* The place's own settings, then the others that the room left holds. */
static void places_append(std::string *out, std::string_view path, const PlaceEntry &entry) {
    int own = 0;
    *out += std::to_string(entry.offset);
    *out += ' ';
    out->append(path.data(), path.size());
    *out += '\n';
    if (entry.reflow != PLACE_REFLOW_UNSET)
        *out += entry.reflow ? "reflow on\n" : "reflow off\n";
    if (entry.percent >= 0) {
        *out += "percent " + std::to_string(entry.percent) + '\n';
        own++;
    }
    if (!entry.chapter.empty()) {
        *out += "chapter " + entry.chapter + '\n';
        own++;
    }
    own += places_append_marks(out, entry.marks);
    std::string_view others = entry.others;
    for (int kept = own; kept < PLACES_SETTINGS_MAX - 1 && !others.empty(); kept++) {
        size_t end = others.find('\n') + 1;
        out->append(others.data(), end);
        others.remove_prefix(end);
    }
    places_append_lines(out, entry.lines);
}

/* The last line of lines (not empty) taken off: the bytes the text loses. */
static size_t places_drop_line(std::string_view *lines) {
    std::string_view body = *lines;
    if (body.back() == '\n')
        body.remove_suffix(1);
    size_t start = body.rfind('\n');
    start = start == std::string_view::npos ? 0 : start + 1;
    size_t before = places_lines_size(*lines);
    *lines = lines->substr(0, start);
    return before - places_lines_size(*lines);
}

/* The lines that cannot be read, as few as will do from the end, dropped
 * until the text is no larger than PLACES_FILE_MAX: their count. */
static int places_fit(size_t size, std::vector<PlaceEntry> *kept, std::string_view *head) {
    int dropped = 0;
    for (size_t i = kept->size(); size > PLACES_FILE_MAX && i-- > 0;)
        while (size > PLACES_FILE_MAX && !(*kept)[i].lines.empty()) {
            size -= places_drop_line(&(*kept)[i].lines);
            dropped++;
        }
    while (size > PLACES_FILE_MAX && !head->empty()) {
        size -= places_drop_line(head);
        dropped++;
    }
    return dropped;
}

static std::string places_text(std::string_view head, const std::vector<PlaceEntry> &kept) {
    std::string out;
    places_append_lines(&out, head);
    for (const PlaceEntry &entry : kept)
        places_append(&out, entry.path, entry);
    return out;
}

/* A title as a setting's value: on one line, white space at its ends
 * trimmed, within the line's bound (cut at a character's start). */
static std::string places_title(const char *title) {
    std::string value(title);
    for (char &c : value)
        if ((unsigned char)c < 0x20 || c == 0x7F)
            c = ' ';
    size_t most = PLACES_SETTING_MAX - strlen("chapter ");
    if (value.size() > most) {
        while (most > 0 && ((unsigned char)value[most] & 0xC0) == 0x80)
            most--;
        value.resize(most);
    }
    size_t start = value.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::string();
    return value.substr(start, value.find_last_not_of(' ') + 1 - start);
}

/* What the place saved tells beside where it is: its progress, and its
 * marks in order, each once, at most PLACE_MARKS_MAX. */
static void places_told(const Place *place, PlaceEntry *entry) {
    entry->known = place->known & (PLACE_PROGRESS | PLACE_MARKS);
    if (place->known & PLACE_PROGRESS) {
        entry->percent = place->percent >= 0 && place->percent <= 100 ? place->percent : -1;
        entry->chapter = place->chapter ? places_title(place->chapter) : std::string();
    }
    if (place->known & PLACE_MARKS) {
        std::vector<Sint32> marks;
        for (int i = 0; i < place->marks_count; i++)
            if (place->marks[i] >= 0)
                marks.push_back(place->marks[i]);
        std::sort(marks.begin(), marks.end());
        marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
        if (marks.size() > PLACE_MARKS_MAX)
            marks.resize(PLACE_MARKS_MAX);
        entry->marks = marks;
    }
}

char *places_merge(const char *text, size_t size, const Place *place, size_t *length,
                   int *dropped) {
    PlacesText scanned;
    std::string key = places_escape(place->book);
    PlaceEntry first = places_entry(place->offset, place->reflow);

    if (place->offset < 0) {
        errno = EINVAL;
        return NULL;
    }
    if (key.empty() || std::to_string(place->offset).size() + 1 + key.size() > PLACES_LINE_MAX ||
        strlen(place->book) >= OS_PATH_MAX) {
        errno = key.empty() ? EINVAL : ENAMETOOLONG;
        return NULL;
    }
    places_told(place, &first);
    places_scan(std::string_view(text, size), &scanned);
    std::vector<PlaceEntry> kept;
    for (const PlaceEntry &entry : scanned.entries) {
        if (entry.path != key)
            continue;
        if (first.reflow == PLACE_REFLOW_UNSET)
            first.reflow = entry.reflow;
        if (!(first.known & PLACE_PROGRESS)) {
            first.percent = entry.percent;
            first.chapter = entry.chapter;
        }
        if (!(first.known & PLACE_MARKS))
            first.marks = entry.marks;
        first.others = entry.others;
        first.lines = entry.lines;
    }
    first.path = key;
    kept.push_back(first);
    for (const PlaceEntry &entry : scanned.entries)
        if (kept.size() < PLACES_KEPT && entry.path != key)
            kept.push_back(entry);
    std::string out = places_text(scanned.head, kept);
    int fitted = 0;
    if (out.size() > PLACES_FILE_MAX) {
        fitted = places_fit(out.size(), &kept, &scanned.head);
        out = places_text(scanned.head, kept);
    }
    char *merged = (char *)malloc(out.size() + 1);
    if (!merged) {
        errno = ENOMEM;
        return NULL;
    }
    memcpy(merged, out.data(), out.size());
    merged[out.size()] = '\0';
    *length = out.size();
    if (dropped)
        *dropped = fitted;
    return merged;
}

/* ---- The program's own settings, before the first place ------------- */

/* Each whole line of lines, with its '\n' when it has one. */
template <typename Each> static void places_each_line(std::string_view lines, Each each) {
    size_t at = 0;
    while (at < lines.size()) {
        size_t end = lines.find('\n', at);
        end = end == std::string_view::npos ? lines.size() : end + 1;
        each(lines.substr(at, end - at));
        at = end;
    }
}

static std::string_view places_trimmed(std::string_view line) {
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    return line;
}

int places_program_setting(const char *text, size_t size, const char *name, char *value,
                           size_t value_size) {
    PlacesText scanned;
    places_scan(std::string_view(text, size), &scanned);
    std::string_view want(name);
    int found = -1;
    places_each_line(scanned.head, [&](std::string_view whole) {
        std::string_view line = places_trimmed(whole);
        size_t length = places_setting_name(line);
        if (found >= 0 || length == 0 || line.substr(0, length) != want)
            return;
        std::string_view rest = line.substr(length + 1);
        if (rest.size() + 1 > value_size)
            return;
        memcpy(value, rest.data(), rest.size());
        value[rest.size()] = '\0';
        found = (int)rest.size();
    });
    return found;
}

char *places_merge_program(const char *text, size_t size, const char *lines, size_t *length) {
    PlacesText scanned;
    places_scan(std::string_view(text, size), &scanned);
    std::unordered_set<std::string_view> names;
    places_each_line(lines, [&](std::string_view whole) {
        std::string_view line = places_trimmed(whole);
        size_t name = places_setting_name(line);
        if (name > 0)
            names.insert(line.substr(0, name));
    });
    std::string head;
    places_each_line(scanned.head, [&](std::string_view whole) {
        std::string_view line = places_trimmed(whole);
        size_t name = places_setting_name(line);
        if (name == 0 || !names.count(line.substr(0, name)))
            places_append_lines(&head, whole);
    });
    head += lines;
    std::string_view kept_head = head;
    std::string out = places_text(kept_head, scanned.entries);
    if (out.size() > PLACES_FILE_MAX) {
        places_fit(out.size(), &scanned.entries, &kept_head);
        out = places_text(kept_head, scanned.entries);
    }
    char *merged = (char *)malloc(out.size() + 1);
    if (!merged) {
        errno = ENOMEM;
        return NULL;
    }
    memcpy(merged, out.data(), out.size() + 1);
    *length = out.size();
    return merged;
}
