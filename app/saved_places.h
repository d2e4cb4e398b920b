/* The saved places: where each book was left, by its absolute path. */
#ifndef APP_SAVED_PLACES_H
#define APP_SAVED_PLACES_H

#include <stddef.h>

#include <SDL.h>

#define PLACES_KEPT 1000

int places_file(char *file, size_t size);
Sint32 places_read(const char *file, const char *book);
int places_write(const char *file, const char *book, Sint32 offset);
Sint32 place_recall(const char *path);
void place_remember(const char *path, Sint32 offset);

#endif
