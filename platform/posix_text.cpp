/* Legacy text on a POSIX system: glibc's iconv, and the locale's codeset. */
#include "platform/os.h"

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

struct OsConverter {
    iconv_t cd;
};

OsConverter *os_converter_open(const char *encoding) {
    iconv_t cd = iconv_open("UTF-8", encoding);
    if (cd == (iconv_t)-1)
        return NULL;
    OsConverter *converter = (OsConverter *)malloc(sizeof *converter);
    if (!converter) {
        iconv_close(cd);
        errno = ENOMEM;
        return NULL;
    }
    converter->cd = cd;
    return converter;
}

size_t os_convert(OsConverter *converter, const char **in, size_t *in_left, char **out,
                  size_t *out_left) {
    return iconv(converter->cd, (char **)in, in_left, out, out_left);
}

void os_converter_close(OsConverter *converter) {
    if (!converter)
        return;
    iconv_close(converter->cd);
    free(converter);
}

/* The user's locale is looked up on its own, so the program's locale (the C
 * locale, which its formatting relies on) stays as it is. */
int os_locale_encoding(char *out, size_t size) {
    locale_t user = newlocale(LC_CTYPE_MASK, "", (locale_t)0);
    if (user == (locale_t)0)
        return -1;
    int written = snprintf(out, size, "%s", nl_langinfo_l(CODESET, user));
    freelocale(user);
    if (written < 0 || (size_t)written >= size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return 0;
}

void os_window_text_locale(void) {
    setlocale(LC_CTYPE, "");
}
