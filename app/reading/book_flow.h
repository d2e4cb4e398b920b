/* A book named on the command line or chosen in the library, opened into
 * its screen: mapped, decoded and paginated with the progress in the
 * caption, laid out as the reader chose, at its saved place when asked;
 * when the screen is left, its place saved and everything released. */
#ifndef APP_BOOK_FLOW_H
#define APP_BOOK_FLOW_H

#include "app/screens/program.h"

/* How the opening ended: shown (its screen returned), left or quit by the
 * reader while it was paginated, or not shown (said on standard error). */
enum { VISIT_SHOWN, VISIT_LEFT, VISIT_QUIT, VISIT_NOT_SHOWN };

/* The screen of the book at path, to be pushed; at its saved place when
 * resume is set. Null with *outcome VISIT_LEFT, VISIT_QUIT (the program
 * told to quit) or VISIT_NOT_SHOWN when it is not to be shown. */
Screen *book_flow_open(Program *program, const char *path, int resume, int *outcome);

#endif
