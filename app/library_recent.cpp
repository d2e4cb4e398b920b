/* The recent books: the saved places, newest first, those still there. */
#include "app/library.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "app/command_line.h"
#include "app/saved_places.h"

int library_list_recent(LibraryList *list) {
    Place *places;
    OsFileStamp stamp;

    library_list_free(list);
    int count = place_history(&places);
    if (count < 0)
        return -1;
    for (int i = 0; i < count; i++) {
        const char *name = base_name(places[i].book);
        if (os_file_stamp(places[i].book, &stamp) != 0)
            continue;
        if (library_list_add(list, LIBRARY_BOOK, name, strlen(name), places[i].book) != 0) {
            free(places);
            errno = ENOMEM;
            return -1;
        }
    }
    free(places);
    return 0;
}
