/* The window caption: printf-style, repaired to UTF-8, with the icon title
 * "Lectov". */
#ifndef APP_CAPTION_H
#define APP_CAPTION_H

#include <stddef.h>

void set_caption(const char *format, ...);
/* text with every byte outside a well-formed UTF-8 character made U+FFFD,
 * cut at a character's start to fit size bytes with its NUL. */
void caption_repair(const char *text, char *out, size_t size);

#endif
