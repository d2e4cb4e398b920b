/* The reader's heading patterns: POSIX extended regular expressions, by the
 * C library's regcomp and regexec where it has them (as the current locale
 * reads characters; bytes in the C locale), else by TRE's (Windows: built
 * without wide characters, so bytes too). A system with neither refuses
 * every pattern, saying so. */
#include <stdlib.h>
#include <string.h>

#include "book/chapter_lines.h"
#include "book/chapters.h"

#if LECTOV_REGEX_TRE
#include <tre/regex.h>
#elif LECTOV_HAVE_REGEX
#include <regex.h>
#endif

// Keeps a growing array of compiled patterns and tries a line against them in the order they were
// added, stopping at the first that matches. A set starts empty, takes patterns one at a time, and
// owns what each compiled pattern holds until the whole set is freed. Where there is no regex
// library, adding fails with a message and no line matches.
struct ChapterPatterns {
#if LECTOV_HAVE_REGEX
    regex_t *compiled;
#endif
    Sint32 count;
    Sint32 capacity;
};

ChapterPatterns *chapter_patterns_new(void) {
    // Zeroed, so the first add grows a null array from capacity 0.
    return (ChapterPatterns *)calloc(1, sizeof(ChapterPatterns));
}

Sint32 chapter_patterns_count(const ChapterPatterns *patterns) {
    return patterns ? patterns->count : 0;
}

static void chapter_patterns_say(char *error, size_t size, const char *text) {
    if (size == 0)
        return;
    // strncpy leaves a text of size - 1 bytes or more unterminated, hence the zero written after
    // it.
    strncpy(error, text, size - 1);
    error[size - 1] = '\0';
}

#if LECTOV_HAVE_REGEX

int chapter_patterns_add(ChapterPatterns *patterns, const char *regex, char *error, size_t size) {
    regex_t compiled;
    // REG_NOSUB: only whether a line matches is asked, never where.
    int code = regcomp(&compiled, regex, REG_EXTENDED | REG_NOSUB);
    if (code != 0) {
        if (size > 0)
            regerror(code, &compiled, error, size);
        return -1;
    }
    if (patterns->count == patterns->capacity) {
        Sint32 capacity = patterns->capacity ? 2 * patterns->capacity : 4;
        // Held apart from the old pointer, so a failed realloc leaves the earlier patterns in
        // place.
        regex_t *grown = (regex_t *)realloc(patterns->compiled, (size_t)capacity * sizeof(regex_t));
        if (!grown) {
            regfree(&compiled);
            chapter_patterns_say(error, size, "out of memory");
            return -1;
        }
        patterns->compiled = grown;
        patterns->capacity = capacity;
    }
    // The set now owns what compiled holds, so it is not freed here.
    patterns->compiled[patterns->count++] = compiled;
    return 0;
}

int chapter_patterns_match(const ChapterPatterns *patterns, const Uint8 *line, Sint32 length) {
    char text[CHAPTER_LINE_MOST + 1];
    if (length > CHAPTER_LINE_MOST)
        return 0;
    memcpy(text, line, (size_t)length);
    // regexec stops at the first zero byte, so a line holding one is matched only up to it.
    text[length] = '\0';
    for (Sint32 i = 0; i < patterns->count; i++)
        if (regexec(&patterns->compiled[i], text, 0, NULL, 0) == 0)
            return 1;
    return 0;
}

void chapter_patterns_free(ChapterPatterns *patterns) {
    if (!patterns)
        return;
    // regfree releases what each pattern holds, not the array, so it runs first.
    for (Sint32 i = 0; i < patterns->count; i++)
        regfree(&patterns->compiled[i]);
    free(patterns->compiled);
    free(patterns);
}

#else

int chapter_patterns_add(ChapterPatterns *patterns, const char *regex, char *error, size_t size) {
    (void)patterns;
    (void)regex;
    chapter_patterns_say(error, size, "regular expressions are not available on this system");
    return -1;
}

int chapter_patterns_match(const ChapterPatterns *patterns, const Uint8 *line, Sint32 length) {
    (void)patterns;
    (void)line;
    (void)length;
    return 0;
}

void chapter_patterns_free(ChapterPatterns *patterns) {
    free(patterns);
}

#endif
