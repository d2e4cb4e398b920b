/* The go-to prompt's text read as a place in the book. */
#ifndef APP_GO_TO_H
#define APP_GO_TO_H

#include <SDL.h>

/* Digits are a page, kept within the book; digits and a percent sign are
 * that share of the book's bytes, the page that holds it (100% and more:
 * the last page). length is the book's length in bytes. */
Sint32 go_to_page(const char *typed, const Sint32 *pages, Sint32 length);

/* Whether c may be typed in the go-to prompt after the text typed so far:
 * digits, and one percent sign after at least one of them. */
int go_to_accepts(const char *typed, Uint32 c);

#endif
