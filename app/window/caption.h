/* The window caption: printf-style, repaired to UTF-8, with the icon title
 * "Lectov". */
#ifndef APP_CAPTION_H
#define APP_CAPTION_H

#include <stddef.h>

void set_caption(const char *format, ...);
/* text with every byte outside a well-formed UTF-8 character made U+FFFD,
 * cut at a character's start to fit size bytes with its NUL. */
/* The length of the well-formed UTF-8 character at text (no overlong forms,
 * no surrogates, nothing above U+10FFFF), or 0. */
size_t caption_character(const unsigned char *text);
void caption_repair(const char *text, char *out, size_t size);

#endif
