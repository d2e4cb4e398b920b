// What finding a book's chapter headings costs beside its pagination, on the
// standard 45 x 24 grid, each beside the target (at most a tenth of
// pagination's time) with PASS or MISS:
//   - the search alone (chapters_find) against pagination alone;
//   - pagination as a book is opened, with the search at each poll over what
//     pagination has just read, against pagination with a poll that does
//     nothing.
// The books: War and Peace and hongloumeng from the shared books, once and
// ten times over (out of the processor's caches, without their Project
// Gutenberg marks), in the heap; made-up
// chapters of words when neither is there; and any book files named. The
// fastest of seven runs of each counts.
//
//     chapters_bench [book file...]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <iconv.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>

#include "book/book_decode.h"
#include "book/chapter_masks.h"
#include "book/chapters.h"
#include "mapped_files/SDL_mmap.h"
#include "text_engine/plain_masks.h"
#include "text_engine/charactron.h"
#include "text_engine/display_profile.h"

namespace {

const double TARGET_SHARE = 0.10; // of pagination's time
const int RUNS = 7;

double now_s() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

std::string processor_name() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 10, "model name") == 0)
            return line.substr(line.find(':') + 2);
    return "unknown";
}

std::string read_book(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string shared_book(const char *name) {
    const char *dir = getenv("LECTOV_SHARED_BOOKS");
    return read_book(std::string(dir && *dir ? dir : LECTOV_SHARED_BOOKS) + "/" + name);
}

// Chapters of hard-wrapped paragraphs of made-up words.
std::string made_up_book() {
    std::mt19937 random(1);
    std::string text;
    for (int chapter = 1; chapter <= 300; chapter++) {
        text += "\n\n\nCHAPTER " + std::to_string(chapter) + "\n\n";
        for (int paragraph = 0; paragraph < 40; paragraph++) {
            size_t column = 0;
            for (int word = 0; word < 60; word++) {
                std::string w(1 + random() % 9, (char)('a' + random() % 26));
                if (column + w.size() > 70) {
                    text += '\n';
                    column = 0;
                }
                text += w + ' ';
                column += w.size() + 1;
            }
            text += "\n\n";
        }
    }
    return text;
}

Charactron *standard_grid() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return nullptr;
    const DisplayProfile standard = display_profile_default();
    SDL_Surface *display = display_profile_surface(&standard);
    const Uint8 *font = open_default_font();
    return display && font ? charactron_open(font, display) : nullptr;
}

int poll_nothing(void *, Sint32, Sint32) {
    return 0;
}

int poll_chapters(void *arg, Sint32 offset, Sint32) {
    chapter_scan_to((ChapterScan *)arg, offset + (512 << 10), offset);
    return 0;
}

struct Timing {
    double paginate = 1e9, scan = 1e9, polled = 1e9, with_chapters = 1e9;
    Sint32 pages = 0, chapters = 0;
};

void time_book(Charactron *ctx, const char *name, const std::string &text) {
    SDL_MemSpan span = {};
    span.data = (Uint8 *)text.data();
    span.length = (Sint32)text.size();
    Timing t;
    for (int run = 0; run < RUNS; run++) {
        double start = now_s();
        Sint32 *pages = paginate(ctx, &span);
        t.paginate = std::min(t.paginate, now_s() - start);
        t.pages = pages ? pages[0] : 0;
        free(pages);

        Chapters chapters;
        start = now_s();
        chapters_find(&span, nullptr, &chapters);
        t.scan = std::min(t.scan, now_s() - start);
        t.chapters = chapters.by_percent ? 0 : chapters.count;
        chapters_free(&chapters);

        start = now_s();
        pages = paginate_polled(ctx, &span, poll_nothing, nullptr);
        t.polled = std::min(t.polled, now_s() - start);
        free(pages);

        start = now_s();
        ChapterScan *scan = chapter_scan_begin(&span, nullptr);
        pages = paginate_polled(ctx, &span, poll_chapters, scan);
        chapter_scan_end(scan, &chapters);
        t.with_chapters = std::min(t.with_chapters, now_s() - start);
        free(pages);
        chapters_free(&chapters);
    }
    double alone = t.scan / t.paginate, beside = (t.with_chapters - t.polled) / t.polled;
    printf("%-24s %8.1f MB %6ld pages %5ld headings\n", name, span.length / 1e6, (long)t.pages,
           (long)t.chapters);
    printf("  pagination alone         %8.3f ms  %6.2f GB/s\n", t.paginate * 1e3,
           span.length / t.paginate / 1e9);
    printf("  headings alone           %8.3f ms  %6.2f GB/s  %5.1f%% of pagination  "
           "target <= %.0f%%  %s\n",
           t.scan * 1e3, span.length / t.scan / 1e9, 100 * alone, 100 * TARGET_SHARE,
           alone <= TARGET_SHARE ? "PASS" : "MISS");
    printf("  pagination, idle poll    %8.3f ms\n", t.polled * 1e3);
    printf("  pagination and headings  %8.3f ms  %+5.1f%% beside it            target <= %.0f%%  "
           "%s\n",
           t.with_chapters * 1e3, 100 * beside, 100 * TARGET_SHARE,
           beside <= TARGET_SHARE ? "PASS" : "MISS");
}

// text in encoding through iconv (characters it has not are left out), or
// empty where the system cannot convert to it.
std::string encoded(const std::string &text, const char *encoding) {
    std::string to = std::string(encoding) + "//IGNORE";
    iconv_t cd = iconv_open(to.c_str(), "UTF-8");
    if (cd == (iconv_t)-1)
        return std::string();
    std::string out(text.size() * 2 + 16, '\0');
    char *in = (char *)text.data(), *put = &out[0];
    size_t left = text.size(), room = out.size();
    while (left > 0 && iconv(cd, &in, &left, &put, &room) == (size_t)-1) {
        if (left == 0)
            break;
        in++; // a byte that starts no character
        left--;
    }
    iconv_close(cd);
    out.resize(out.size() - room);
    return out;
}

// The headings found after conversion and pagination (book_decode_paged),
// as the program finds them for a converted book, against the two.
void time_converted(Charactron *ctx, const char *name, const std::string &text,
                    const char *encoding) {
    std::string legacy = encoded(text, encoding);
    if (legacy.empty()) {
        printf("%s in %s: iconv cannot convert to it, skipped\n", name, encoding);
        return;
    }
    SDL_MemSpan book = {};
    book.data = (Uint8 *)legacy.data();
    book.length = (Sint32)legacy.size();
    double decoding = 1e9, scan = 1e9;
    Sint32 headings = 0, pages_count = 0;
    for (int run = 0; run < RUNS; run++) {
        SDL_MMap *file = nullptr;
        SDL_MemSpan *span = nullptr;
        Sint32 *pages = nullptr;
        BookDecodeFailure failure;
        double start = now_s();
        int result = book_decode_paged(&book, 0, encoding, ctx, nullptr, nullptr, &file, &span,
                                       &pages, &failure);
        double took = now_s() - start;
        if (result < 0 || !pages) {
            printf("%s in %s: not paginated as it was converted (%d), skipped\n", name, encoding,
                   result < 0 ? (int)failure : -1);
            if (span)
                SDL_munmap(span);
            if (file)
                SDL_mmap_close(file);
            free(pages);
            return;
        }
        decoding = std::min(decoding, took);
        pages_count = pages[0];
        Chapters chapters;
        start = now_s();
        chapters_find(span, nullptr, &chapters);
        scan = std::min(scan, now_s() - start);
        headings = chapters.by_percent ? 0 : chapters.count;
        chapters_free(&chapters);
        free(pages);
        SDL_munmap(span);
        SDL_mmap_close(file);
    }
    double share = scan / decoding;
    printf("%-24s %8.1f MB %6ld pages %5ld headings, converted from %s\n", name, book.length / 1e6,
           (long)pages_count, (long)headings, encoding);
    printf("  converted and paginated  %8.3f ms\n", decoding * 1e3);
    printf("  headings after           %8.3f ms  %5.1f%% of that            target <= %.0f%%  "
           "%s\n",
           scan * 1e3, 100 * share, 100 * TARGET_SHARE, share <= TARGET_SHARE ? "PASS" : "MISS");
}

// The book copies times over, its Project Gutenberg marks unmade (the name
// misspelt) so that the search reads every copy instead of stopping at the
// first end mark.
std::string repeated(const std::string &unit, int times) {
    std::string copy = unit;
    for (const char *name : {"Gutenberg", "GUTENBERG"})
        for (size_t at = copy.find(name); at != std::string::npos; at = copy.find(name, at))
            copy[at + 6] = copy[at + 6] == 'e' ? 'a' : 'A';
    std::string text;
    text.reserve(copy.size() * times);
    for (int i = 0; i < times; i++)
        text += copy;
    return text;
}

} // namespace

int main(int argc, char **argv) {
    Charactron *ctx = standard_grid();
    if (!ctx) {
        printf("no 45 x 24 grid: SDL or the build's unifont.bin is missing\n");
        return 1;
    }
    printf("processor: %s\n", processor_name().c_str());
    printf("masks: %s (headings), %s (pagination)\n",
           chapter_masks_name(chapter_masks_chosen_kind()),
           plain_masks_which(plain_masks_chosen()) == PLAIN_MASKS_AVX512 ? "avx512"
           : plain_masks_which(plain_masks_chosen()) == PLAIN_MASKS_AVX2 ? "avx2"
           : plain_masks_which(plain_masks_chosen()) == PLAIN_MASKS_SSE2 ? "sse2"
                                                                         : "portable");
    int timed = 0;
    for (const char *name : {"war-and-peace.txt", "hongloumeng.txt"}) {
        std::string book = shared_book(name);
        if (book.empty()) {
            printf("%s is not among the shared books: skipped\n", name);
            continue;
        }
        time_book(ctx, name, book);
        time_book(ctx, (std::string(name) + " x10").c_str(), repeated(book, 10));
        time_converted(ctx, name, book, name[0] == 'h' ? "GBK" : "WINDOWS-1252");
        timed++;
    }
    if (!timed)
        time_book(ctx, "made-up chapters", made_up_book());
    for (int i = 1; i < argc; i++) {
        std::string book = read_book(argv[i]);
        if (book.empty())
            printf("%s: can't read it\n", argv[i]);
        else
            time_book(ctx, argv[i], book);
    }
    charactron_free(ctx);
    SDL_Quit();
    return 0;
}
