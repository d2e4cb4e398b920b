/* A book's marks: pages the reader marked, each kept as the offset of the
 * page's first byte, so that a mark holds in every layout of the book as
 * its place does. A page of another layout may hold several of them; it is
 * marked while it holds any. The marks are the keeper's (PlaceMarks), which
 * saves them with the book's place. */
#ifndef APP_PAGE_MARKS_H
#define APP_PAGE_MARKS_H

#include <SDL.h>

#include "app/places/saved_places.h"

/* The marks as saved (ascending), those within the text's length kept. */
void marks_begin(PlaceMarks *marks, const Sint32 *saved, int count, Sint32 length);

/* 1 when a mark lies in [start, end), a page's bytes. */
int marks_within(const PlaceMarks *marks, Sint32 start, Sint32 end);

/* m on the page of [start, end): its marks taken away (MARKS_TAKEN), or a
 * mark at start (MARKS_MADE), or none when the book has PLACE_MARKS_MAX
 * already (MARKS_FULL). */
enum { MARKS_TAKEN, MARKS_MADE, MARKS_FULL };
int marks_toggle(PlaceMarks *marks, Sint32 start, Sint32 end);

#endif
