/* What the saved places' tests share: a file's text and a folder's names,
 * and places saved, recalled and listed through the calls of
 * app/saved_places.h. */
#ifndef PLACES_SUPPORT_H
#define PLACES_SUPPORT_H

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/places/saved_places.h"

inline std::string read_all(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/* A book's path as the places file writes it: '\\' doubled, a line feed
 * as "\\n". */
inline std::string as_saved(const std::string &path) {
    std::string out;
    for (char c : path)
        out += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : std::string(1, c);
    return out;
}

inline std::vector<std::string> entries(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline int save(const std::string &file, const std::string &book, Sint32 offset,
                int reflow = PLACE_REFLOW_UNSET) {
    Place place = {book.c_str(), offset, reflow};
    return places_write(file.c_str(), &place, 1000, nullptr);
}

inline Sint32 offset_of(const std::string &file, const std::string &book) {
    Place place;
    return places_read(file.c_str(), book.c_str(), &place) == 1 ? place.offset : -1;
}

/* "OFFSET PATH REFLOW" for each place of the file, newest first. */
inline std::vector<std::string> listed(const std::string &file) {
    Place *places;
    int count = places_list(file.c_str(), &places);
    std::vector<std::string> out;
    for (int i = 0; i < count; i++)
        out.push_back(std::to_string(places[i].offset) + " " + places[i].book + " " +
                      std::to_string(places[i].reflow));
    free(places);
    if (count < 0)
        out.push_back("failed: " + std::string(strerror(errno)));
    return out;
}

#endif
