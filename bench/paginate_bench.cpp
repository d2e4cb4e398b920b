// Pagination on the standard 45 x 24 grid, in bytes of book per second: the
// shared real books once and concatenated ten times (about 32 MB of War and
// Peace), books made up to find traps (32 MiB of form feeds, of NUL bytes, of
// line feeds; words of characters above U+FFFF, and the same words with each
// of those characters replaced by U+FFFD, the glyph they are drawn with), and
// any book files named on the command line, each read into the heap and
// mapped as the program maps it. A shared book that is not there is skipped.
// It prints the processor and the kind of plain-text masks pagination uses,
// the widest the processor runs unless --masks names another.
//
//     paginate_bench [--masks=avx512|avx2|sse2|portable] [benchmark flags] [book file...]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <iconv.h>
#include <string.h>
#include <vector>

#include "book/book_decode.h"
#include "book/pair_table.h"
#include "book/text_encoding.h"
#include "book/utf16_decode.h"
#include "platform/os.h"
#include "text_engine/charactron.h"
#include "text_engine/display_profile.h"
#include "text_engine/plain_masks.h"
#include "text_engine/vector_kinds.h"

namespace {

Charactron *standard_grid() {
    static Charactron *ctx = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        if (SDL_Init(SDL_INIT_VIDEO) < 0) {
            fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
            return (Charactron *)nullptr;
        }
        const DisplayProfile standard = display_profile_default();
        SDL_Surface *display = display_profile_surface(&standard);
        const Uint8 *font = open_default_font();
        return display && font ? charactron_open(font, display) : nullptr;
    }();
    return ctx;
}

bool read_file(const std::string &path, std::string &text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    return true;
}

std::string shared_book(const char *name) {
    const char *dir = getenv("LECTOV_SHARED_BOOKS");
    return std::string(dir && *dir ? dir : LECTOV_SHARED_BOOKS) + "/" + name;
}

void paginate_span(benchmark::State &state, const SDL_MemSpan &span) {
    Charactron *ctx = standard_grid();
    if (ctx == nullptr) {
        state.SkipWithError("no 45 x 24 grid: SDL or the build's unifont.bin is missing");
        return;
    }
    Sint32 pages = 0;
    for (auto _ : state) {
        Sint32 *table = paginate(ctx, &span);
        if (table == nullptr) {
            state.SkipWithError("paginate returned no table");
            return;
        }
        pages = table[0];
        free(table);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * span.length);
    state.counters["pages"] = pages;
    state.counters["bytes"] = (double)span.length;
}

void paginate_text(benchmark::State &state, const std::string &text) {
    SDL_MemSpan span = {};
    span.data = (Uint8 *)text.data();
    span.length = (Sint32)text.size();
    paginate_span(state, span);
}

// The book read copies times over, end to end, in one block.
void paginate_book(benchmark::State &state, const char *name, int copies) {
    std::string book;
    if (!read_file(shared_book(name), book)) {
        state.SkipWithError((std::string("no ") + name + " among the shared books").c_str());
        return;
    }
    std::string text;
    text.reserve(book.size() * copies);
    for (int i = 0; i < copies; i++)
        text += book;
    paginate_text(state, text);
}

// Every byte the same.
void paginate_repeated(benchmark::State &state, char byte) {
    paginate_text(state, std::string(32 << 20, byte));
}

std::string utf8_of(Uint32 cp) {
    std::string s;
    if (cp < 0x10000) {
        s += (char)(0xE0 | cp >> 12);
    } else {
        s += (char)(0xF0 | cp >> 18);
        s += (char)(0x80 | (cp >> 12 & 0x3F));
    }
    s += (char)(0x80 | (cp >> 6 & 0x3F));
    s += (char)(0x80 | (cp & 0x3F));
    return s;
}

// About 32 MiB of words of 1 to 12 emoji (U+1F600..U+1F63F), one in ten
// followed by a line feed and the rest by a space; with replaced, each emoji
// is U+FFFD instead, so that both books have the same characters and pages.
void paginate_astral(benchmark::State &state, bool replaced) {
    std::mt19937 random(1);
    std::string text, emoji;
    while (emoji.size() < (32u << 20)) {
        int length = 1 + (int)(random() % 12);
        for (int i = 0; i < length; i++) {
            emoji += utf8_of(0x1F600 + random() % 64);
            text += utf8_of(0xFFFD);
        }
        char separator = random() % 10 ? ' ' : '\n';
        emoji += separator;
        text += separator;
    }
    if (!replaced)
        text.swap(emoji);
    // The scanner's warnings, several per emoji, are written to /dev/null:
    // what they cost is formatting and writing them, not a terminal's speed.
    fflush(stderr);
    int saved = dup(2);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, 2);
        close(null);
    }
    paginate_text(state, text);
    fflush(stderr);
    if (saved >= 0) {
        dup2(saved, 2);
        close(saved);
    }
}

void paginate_file(benchmark::State &state, const std::string &path) {
    std::string text;
    if (!read_file(path, text)) {
        state.SkipWithError(("can't read " + path).c_str());
        return;
    }
    if (text.size() > 0x7FFFFFFFu) {
        state.SkipWithError((path + " is longer than a span may be").c_str());
        return;
    }
    paginate_text(state, text);
}

// As the program reads a book: mapped, with the pages behind pagination
// given back as it goes, and faulted in again on the next pass.
void paginate_mapped(benchmark::State &state, const std::string &path) {
    SDL_MemSpan *span = SDL_mmap_mapfile(path.c_str(), SDL_MMAP_READ, SDL_MMAP_SEQUENTIAL);
    if (span == NULL) {
        state.SkipWithError((path + ": " + SDL_GetError()).c_str());
        return;
    }
    paginate_span(state, *span);
    SDL_mmap_freefile(span);
}

// The census that tells a UTF-8 book from a legacy one, run over every book
// before pagination: it is to run at memory speed, CENSUS_GBPS or more, on
// any content.
const double CENSUS_GBPS = 2.0;

void census_text(benchmark::State &state, const std::string &text,
                 Utf8Census (*count)(const Uint8 *, size_t) = utf8_census,
                 const char *kind = nullptr) {
    size_t stray = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Utf8Census census = count((const Uint8 *)text.data(), text.size());
        benchmark::DoNotOptimize(census);
        stray = census.stray;
    }
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    double gbps = (double)state.iterations() * (double)text.size() / seconds.count() / 1e9;
    char label[96];
    snprintf(label, sizeof label, "%s %.1f GB/s (target %.1f, %s)",
             gbps >= CENSUS_GBPS ? "PASS" : "MISS", gbps, CENSUS_GBPS,
             kind ? kind : utf8_census_kind());
    state.SetLabel(label);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    state.counters["stray"] = (double)stray;
}

void census_book(benchmark::State &state, const char *name, int copies) {
    std::string book, text;
    if (!read_file(shared_book(name), book)) {
        state.SkipWithError((std::string("no ") + name + " among the shared books").c_str());
        return;
    }
    for (int i = 0; i < copies; i++)
        text += book;
    census_text(state, text);
}

// 32 MiB of made-up content of each kind that is no plain text.
std::string census_made(int kind) {
    std::mt19937 random(3);
    std::string text;
    while (text.size() < (32u << 20)) {
        switch (kind) {
        case 0: /* GBK-like pairs: a lead and a trail, now and then ASCII */
            text += (char)(0x81 + random() % 0x7E);
            text += (char)(0x40 + random() % 0xBF);
            if (random() % 16 == 0)
                text += random() % 2 ? ' ' : '\n';
            break;
        case 1: /* any bytes */
            text += (char)random();
            break;
        case 2: { /* valid UTF-8 over all planes */
            Uint32 cp = (Uint32)random() % 0x110000;
            if (cp >= 0xD800 && cp < 0xE000)
                cp = 0xFFFD;
            if (cp < 0x80)
                text += (char)cp;
            else if (cp < 0x800)
                text += std::string{(char)(0xC0 | cp >> 6), (char)(0x80 | (cp & 0x3F))};
            else
                text += utf8_of(cp);
            break;
        }
        default: /* an invalid byte every third byte */
            text += "ab\xFF";
            break;
        }
    }
    return text;
}

void census_made_up(benchmark::State &state, int kind) {
    static std::string texts[4];
    if (texts[kind].empty())
        texts[kind] = census_made(kind);
    census_text(state, texts[kind]);
}

// The narrower ways on the slowest content, for processors without AVX2
// (SSE2 on x86) or without vectors (the words).
void census_narrower(benchmark::State &state, bool words) {
    static std::string text = census_made(1);
    census_text(state, text, words ? utf8_census_words : utf8_census_vectors,
                words ? "words" : "vectors");
}

// The decoders of our own beside iconv converting the same text in the same
// run, into memory (the program then writes the text to its copy): a shared
// book in UTF-8 converted once to the encoding, ten times over.
std::string encoded_book(const char *name, const char *encoding) {
    std::string book;
    if (!read_file(shared_book(name), book))
        return "";
    // War and Peace's few accented letters are ISO-8859-1.
    iconv_t cd =
        iconv_open(encoding, strcmp(name, "war-and-peace.txt") == 0 ? "ISO-8859-1" : "UTF-8");
    std::string out(book.size() * 4, '\0');
    char *from = &book[0], *to = &out[0];
    size_t left = book.size(), room = out.size();
    iconv(cd, &from, &left, &to, &room);
    iconv_close(cd);
    out.resize(out.size() - room);
    std::string text;
    for (int i = 0; i < 10; i++)
        text += out;
    return text;
}

void decode_text(benchmark::State &state, const char *name, const char *encoding, bool ours) {
    std::string text = encoded_book(name, encoding);
    if (text.empty()) {
        state.SkipWithError((std::string("no ") + name + " among the shared books").c_str());
        return;
    }
    const size_t STEP = 64 << 10;
    std::vector<Uint8> out(4 * STEP + 16);
    PairTable pairs;
    int tabled =
        ours && strncmp(encoding, "UTF-16", 6) != 0 && pair_table_make(&pairs, encoding) == 0;
    OsConverter *converter = os_converter_open(encoding);
    size_t made = 0;
    for (auto _ : state) {
        made = 0;
        for (size_t at = 0; at < text.size();) {
            size_t n = text.size() - at < STEP ? text.size() - at : STEP, written = 0;
            const Uint8 *in = (const Uint8 *)text.data() + at;
            int last = at + n == text.size();
            if (tabled) {
                at += pair_table_convert(&pairs, in, n, last, out.data(), &written);
            } else if (ours) {
                at += utf16_convert(in, n, strcmp(encoding, "UTF-16BE") == 0, last, out.data(),
                                    &written);
            } else {
                const char *from = (const char *)in;
                char *to = (char *)out.data();
                size_t left = n, room = out.size();
                os_convert(converter, &from, &left, &to, &room);
                at += n - left + (left && last ? left : 0);
                written = out.size() - room;
            }
            made += written;
        }
        benchmark::DoNotOptimize(out.data());
    }
    os_converter_close(converter);
    if (tabled)
        pair_table_free(&pairs);
    state.SetLabel(ours ? book_decode_way(encoding) : "iconv");
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    state.counters["utf8"] = (double)made;
}

BENCHMARK_CAPTURE(decode_text, gbk_ours, "hongloumeng.txt", "GBK", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_text, gbk_iconv, "hongloumeng.txt", "GBK", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_text, utf16_chinese_ours, "hongloumeng.txt", "UTF-16LE", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_text, utf16_chinese_iconv, "hongloumeng.txt", "UTF-16LE", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_text, utf16_english_ours, "war-and-peace.txt", "UTF-16LE", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode_text, utf16_english_iconv, "war-and-peace.txt", "UTF-16LE", false)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(census_book, war_and_peace_x10, "war-and-peace.txt", 10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(census_book, hongloumeng_x10, "hongloumeng.txt", 10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(census_made_up, gbk_pairs, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(census_made_up, random_bytes, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(census_made_up, utf8_all_planes, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(census_made_up, invalid_every_third_byte, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(census_narrower, random_bytes_by_vectors, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(census_narrower, random_bytes_by_words, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paginate_book, war_and_peace, "war-and-peace.txt", 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paginate_book, hongloumeng, "hongloumeng.txt", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paginate_book, war_and_peace_x10, "war-and-peace.txt", 10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paginate_book, hongloumeng_x10, "hongloumeng.txt", 10)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(paginate_repeated, form_feeds, '\f')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paginate_repeated, nul_bytes, '\0')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paginate_repeated, line_feeds, '\n')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paginate_astral, above_u_ffff, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paginate_astral, as_u_fffd, true)->Unit(benchmark::kMillisecond);

} // namespace

// The processor's name, as /proc/cpuinfo gives it.
std::string processor_name() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
        if (line.rfind("model name", 0) == 0 || line.rfind("Model", 0) == 0)
            return line.substr(line.find(':') + 2);
    return "unknown";
}

// The names --masks= takes, in the order plain_masks_variant numbers them.
const char *const MASKS_NAMES[PLAIN_MASKS_VARIANTS] = {"portable", "sse2", "avx2", "avx512"};

// Takes --masks=NAME out of the arguments. Returns -1 for a kind this
// processor does not run.
int choose_masks(int *argc, char **argv) {
    int kept = 1, result = 0;
    for (int i = 1; i < *argc; i++) {
        if (strncmp(argv[i], "--masks=", 8) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        int which = 0;
        while (which < PLAIN_MASKS_VARIANTS && strcmp(argv[i] + 8, MASKS_NAMES[which]) != 0)
            which++;
        // Every other path (census, decoders, layout) held to the same kind,
        // before any of them asks.
        setenv("LECTOV_VECTORS", argv[i] + 8, 1);
        PlainMasks64 masks = which < PLAIN_MASKS_VARIANTS ? plain_masks_variant(which) : nullptr;
        if (masks == nullptr)
            result = -1;
        plain_masks_choose(masks);
    }
    *argc = kept;
    return result;
}

const char *masks_name() {
    for (int which = 0; which < PLAIN_MASKS_VARIANTS; which++)
        if (plain_masks_variant(which) == plain_masks_chosen())
            return MASKS_NAMES[which];
    return "unknown";
}

int main(int argc, char **argv) {
    if (choose_masks(&argc, argv) < 0) {
        fprintf(stderr, "paginate_bench: this processor does not run those masks\n");
        return 2;
    }
    benchmark::AddCustomContext("processor", processor_name());
    benchmark::AddCustomContext("census", utf8_census_kind());
    benchmark::AddCustomContext("plain-text masks", masks_name());
    benchmark::AddCustomContext("vectors allowed", MASKS_NAMES[vectors_allowed()]);
    benchmark::AddCustomContext("avx2 layout", vectors_avx2() ? "yes" : "no");
    benchmark::Initialize(&argc, argv);
    // Initialize has taken its own flags out; what is left are book files.
    for (int i = 1; i < argc; i++) {
        std::string path = argv[i];
        benchmark::RegisterBenchmark(
            ("paginate_file/" + path).c_str(),
            [path](benchmark::State &state) { paginate_file(state, path); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            ("paginate_mapped/" + path).c_str(),
            [path](benchmark::State &state) { paginate_mapped(state, path); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
