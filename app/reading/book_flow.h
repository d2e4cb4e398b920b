/* One book named on the command line: opened with the progress of its
 * pagination, read, its place saved, closed. */
#ifndef APP_BOOK_FLOW_H
#define APP_BOOK_FLOW_H

#include "app/lectov_main.h"

enum { VISIT_LEFT, VISIT_QUIT, VISIT_NOT_SHOWN };

/* VISIT_QUIT when the reader asked to quit the program, VISIT_NOT_SHOWN when
 * the book could not be opened (said on standard error), else VISIT_LEFT. */
int visit_book(Program *program, const char *path);
/* The same, the book opened at its saved place when it has one. */
int visit_book_at_place(Program *program, const char *path);

#endif
