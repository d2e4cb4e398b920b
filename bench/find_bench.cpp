// Finding text in a book of 1 GiB, and what the progress poll costs
// pagination, each beside its target with PASS or MISS.
//
//     find_bench [book file]
//
// The book is War and Peace from the shared books, or the file named,
// repeated to 1 GiB in the heap (made-up words when neither is there), and
// then hongloumeng from the shared books the same way, when it is there.
// Each needle is absent, so the whole book is searched through, with case
// folding, accents and white space as the reader's find has them; the
// fastest of three runs counts, printed beside the same needle's bytes
// looked for exactly by glibc's memmem in the same run (no folding: the
// peer the reader's find is measured against). Pagination of War and Peace ten times over
// (or of the same text) is timed plain and with the program's progress
// poll, the fastest of five runs each. A file named is also searched as
// mapped.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "app/find/book_search.h"
#include "app/reading/pagination_progress.h"
#include "text_engine/display_profile.h"

namespace {

const double FIND_TARGET_S = 1.0;      // per GiB
const double POLL_TARGET_RATIO = 0.98; // polled speed over plain speed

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

std::string made_up_text() {
    std::mt19937 rng(1);
    std::string text;
    while (text.size() < (4u << 20)) {
        for (int i = 0, n = 1 + (int)(rng() % 11); i < n; i++)
            text += (char)('a' + rng() % 26);
        text += rng() % 12 ? ' ' : '\n';
    }
    return text;
}

std::string repeated(const std::string &unit, size_t size) {
    std::string text;
    text.reserve(size);
    while (text.size() + unit.size() <= size)
        text += unit;
    text.append(unit, 0, size - text.size());
    return text;
}

// The fastest of three runs of memmem over the span for the needle's bytes.
double memmem_best(const SDL_MemSpan &span, const char *needle) {
    double best = 1e9;
    for (int run = 0; run < 3; run++) {
        double start = now_s();
        const void *at = memmem(span.data, (size_t)span.length, needle, strlen(needle));
        double took = now_s() - start;
        if (at != nullptr)
            return -1;
        best = took < best ? took : best;
    }
    return best;
}

void find_span(const char *name, const SDL_MemSpan &span, const char *needle) {
    Sint32 pages[2] = {1, 0};
    double best = 1e9;
    for (int run = 0; run < 3; run++) {
        double start = now_s();
        FindMatch match;
        int found = find_match_in_book(pages, &span, 1, needle, FIND_FORWARD, &match);
        double took = now_s() - start;
        if (found != 0) {
            printf("%-34s found where it should not be\n", name);
            return;
        }
        best = took < best ? took : best;
    }
    double per_gib = best * (double)(1u << 30) / (double)span.length;
    double peer = memmem_best(span, needle);
    printf("%-34s %7.3f s per GiB (%5.2f GB/s)   memmem %5.2f GB/s   target <= %.2f s   %s\n", name,
           per_gib, (double)span.length / best / 1e9,
           peer > 0 ? (double)span.length / peer / 1e9 : 0.0, FIND_TARGET_S,
           per_gib <= FIND_TARGET_S ? "PASS" : "MISS");
}

void find_case(const char *name, const std::string &text, const char *needle) {
    SDL_MemSpan span = {};
    span.data = (Uint8 *)text.data();
    span.length = (Sint32)text.size();
    find_span(name, span, needle);
}

// The named file as the program maps it, its pages given back behind the
// search and faulted in again on the next run.
void find_mapped(const std::string &path) {
    SDL_MemSpan *span = SDL_mmap_mapfile(path.c_str(), SDL_MMAP_READ, SDL_MMAP_SEQUENTIAL);
    if (!span) {
        printf("%s: %s\n", path.c_str(), SDL_GetError());
        return;
    }
    find_span("mapped file (\"Zhivago\")", *span, "Zhivago");
    SDL_mmap_freefile(span);
}

double paginate_best(Charactron *ctx, const SDL_MemSpan *span, int polled) {
    double best = 1e9;
    for (int run = 0; run < 5; run++) {
        PaginationProgress progress;
        progress_begin(&progress, "bench", NULL);
        double start = now_s();
        Sint32 *pages =
            polled ? paginate_polled(ctx, span, progress_poll, &progress) : paginate(ctx, span);
        double took = now_s() - start;
        free(pages);
        best = took < best ? took : best;
    }
    return (double)span->length / best / 1e9;
}

void poll_case(const std::string &unit) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    const DisplayProfile standard = display_profile_default();
    if (SDL_Init(SDL_INIT_VIDEO) < 0 ||
        !SDL_SetVideoMode(standard.width, standard.height, standard.depth, SDL_SWSURFACE)) {
        printf("pagination: no SDL video (%s)\n", SDL_GetError());
        return;
    }
    Charactron *ctx = charactron_open(open_default_font(), NULL);
    if (!ctx) {
        printf("pagination: no font\n");
        return;
    }
    // Ten times the book, but no less than 32 MiB and no more than 256 MiB.
    size_t size = unit.size() * 10;
    size = size < (32u << 20) ? 32u << 20 : size > (256u << 20) ? 256u << 20 : size;
    std::string text = repeated(unit, size);
    SDL_MemSpan span = {};
    span.data = (Uint8 *)text.data();
    span.length = (Sint32)text.size();
    double plain = paginate_best(ctx, &span, 0);
    double polled = paginate_best(ctx, &span, 1);
    printf("pagination plain             %5.2f GB/s\n", plain);
    printf("pagination with progress     %5.2f GB/s   ratio %.3f   target >= %.2f   %s\n", polled,
           polled / plain, POLL_TARGET_RATIO,
           polled / plain >= POLL_TARGET_RATIO ? "PASS" : "MISS");
    charactron_free(ctx);
    SDL_Quit();
}

} // namespace

int main(int argc, char **argv) {
    std::string path = argc > 1 ? argv[1] : std::string(LECTOV_SHARED_BOOKS) + "/war-and-peace.txt";
    std::string unit = read_book(path);
    const char *source = path.c_str();
    if (unit.empty()) {
        printf("%s is not there: made-up words instead\n", path.c_str());
        unit = made_up_text();
        source = "made-up words";
    }
    std::string text = repeated(unit, 1u << 30);
    printf("processor: %s\n", processor_name().c_str());
    printf("book: %s to 1 GiB\n", source);
    find_case("letters (\"Zhivago\")", text, "Zhivago");
    find_case("rare letter (\"qxj\")", text, "qxj");
    find_case("common letters (\"eeee\")", text, "eeee");
    find_case("not a letter (\"1@3\")", text, "1@3");
    find_case("UTF-8 (\"\xd0\x96\xd0\xb8\")", text, "\xd0\x96\xd0\xb8");
    find_case("accented, folded (\"T\xc3\x8aTEZ\")", text, "T\xc3\x8aTEZ");
    find_case("without accents (\"tetez\")", text, "tetez");
    find_case("Cyrillic, folded (\"\xd0\x92\xd0\xa1\xd0\x81\xd0\x96\")", text,
              "\xd0\x92\xd0\xa1\xd0\x81\xd0\x96");
    find_case("a phrase (\"the end of the q\")", text, "the end of the q");
    find_case("spaces (\"e e e e\")", text, "e e e e");
    text.clear();
    text.shrink_to_fit();
    std::string chinese = read_book(std::string(LECTOV_SHARED_BOOKS) + "/hongloumeng.txt");
    if (!chinese.empty()) {
        text = repeated(chinese, 1u << 30);
        printf("book: hongloumeng to 1 GiB\n");
        find_case("CJK (\"\xe7\xba\xa2\xe6\xa5\xbc\xe6\xa2\xa6x\")", text,
                  "\xe7\xba\xa2\xe6\xa5\xbc\xe6\xa2\xa6x");
        find_case("common CJK (\"\xe7\x9a\x84\xe4\xba\x86\xe7\x9a\x84\")", text,
                  "\xe7\x9a\x84\xe4\xba\x86\xe7\x9a\x84");
        find_case("CJK and a space (\"\xe5\xae\x9d\xe7\x8e\x89 \xe9\xbb\x9b\")", text,
                  "\xe5\xae\x9d\xe7\x8e\x89 \xe9\xbb\x9b");
    } else {
        printf("hongloumeng is not there: no CJK cases\n");
    }
    text.clear();
    text.shrink_to_fit();
    if (argc > 1)
        find_mapped(path);
    poll_case(unit);
    return 0;
}
