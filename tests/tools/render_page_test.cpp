// lectov_render's frame: the handheld's display unless -size names another,
// the page as the engine shows it on a display of that size (whole cells
// with -font-size, the widest designed page in the middle of a size too wide
// for the designed grid), and the sizes and font sizes it refuses refused
// with the tool's message.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "book/book_open.h"
#include "tests/support/program_run.h"
#include "tests/support/system_test.h"
#include "text_engine/charactron.h"
#include "text_engine/display_profile.h"

namespace {

// What one run of the tool leaves behind. The bmp holds the raw bytes of the frame's file and
// stays empty when no frame was written; status starts at -1 so that an unfilled result does not
// pass for success.
struct Rendered {
    int status = -1;
    std::string out, err;
    std::vector<Uint8> bmp;
};

// A file that cannot be opened reads as an empty string, which the tests of refused options count
// on to see that no frame was written.
std::string read_all(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test works in a temporary folder of its own. TearDown removes three files by name, and
// rmdir takes only an empty folder, so a test that puts another file in dir has to remove it
// itself.
class RenderPage : public testing::Test {
  protected:
    void SetUp() override {
        dir = make_temporary_folder("lectov-render-");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        for (const char *name : {"/frame.bmp", "/out.txt", "/err.txt"})
            std::remove((dir + name).c_str());
        rmdir(dir.c_str());
    }

    // lectov_render with the options (words split at spaces), the sample
    // book and a frame in dir.
    Rendered render(const std::string &options) {
        std::vector<std::string> args;
        std::istringstream words(options);
        // Splitting at spaces can give neither an empty argument nor one with a space in it; those
        // go to render_args directly.
        for (std::string word; words >> word;)
            args.push_back(word);
        return render_args(args);
    }

    // The same with the options as the arguments given, an empty one too.
    Rendered render_args(std::vector<std::string> args) {
        const std::string frame = dir + "/frame.bmp";
        // A test may render several times into the same folder: without this, a run that writes
        // nothing would seem to have made the frame of the run before.
        std::remove(frame.c_str());
        args.push_back(LECTOV_TEST_SAMPLE);
        args.push_back(frame);
        ProgramRun run = program_run(LECTOV_TEST_RENDER, args);
        Rendered r;
        r.status = run.status;
        r.out = run.out;
        r.err = run.errors;
        std::string bmp = read_all(frame);
        r.bmp.assign(bmp.begin(), bmp.end());
        return r;
    }

    std::string dir;
};

// The frame's pixels in the profile's 5-6-5, row after row.
std::vector<Uint16> pixels_of(SDL_Surface *frame, const DisplayProfile &profile) {
    // The blit converts the frame to the profile's pixel format, so that a loaded BMP and the
    // engine's own surface can be compared value by value. It also clips to the profile's size, so
    // callers check a frame's size themselves. Any failure gives an empty vector.
    SDL_Surface *like = display_profile_surface(&profile);
    std::vector<Uint16> pixels;
    if (like && SDL_BlitSurface(frame, NULL, like, NULL) == 0)
        for (int y = 0; y < like->h; ++y) {
            // The pitch counts bytes and may be more than two a pixel times the width, so each row
            // is found by bytes and only its w pixels are copied.
            const Uint16 *row = (const Uint16 *)((const Uint8 *)like->pixels + y * like->pitch);
            pixels.insert(pixels.end(), row, row + like->w);
        }
    SDL_FreeSurface(like);
    return pixels;
}

// Page page of the sample as the engine shows it on a display of the profile,
// at the font size given (0: the designed picture).
std::vector<Uint16> engine_page(const DisplayProfile &profile, long page, int font_size = 0) {
    SDL_Surface *display = display_profile_surface(&profile);
    // Keeps what the engine writes to stderr out of the test's output. Google Test allows one
    // capture at a time, so each path from here has to reach GetCapturedStderr below.
    testing::internal::CaptureStderr();
    Charactron *ctx =
        display ? charactron_open_sized(open_default_font(), display, font_size, 0) : nullptr;
    Book book;
    std::vector<Uint16> pixels;
    if (ctx && book_open(&book, ctx, LECTOV_TEST_SAMPLE, NULL, NULL) == 0) {
        // The page is a plain index, so the tests hold the tool's -page to counting from 0 as
        // well. layout_page takes the address of a copy, not of the entry in the book's own table.
        Sint32 start = book.pages[page];
        layout_page(ctx, book.text, &start, NULL);
        charactron_present(ctx);
        // The pixels are read after charactron_present, and before the display they lie in is
        // freed. If the book or the context did not open, the result stays empty.
        pixels = pixels_of(display, profile);
        book_close(&book);
    }
    testing::internal::GetCapturedStderr();
    // The context was opened on the display, so it goes first.
    charactron_free(ctx);
    SDL_FreeSurface(display);
    return pixels;
}

TEST_F(RenderPage, TheFrameIsOfTheSizeGivenAndShowsThePage) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    Rendered r = render("-size 320x240 -page 2");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Display is (60,22)\n"), std::string::npos) << r.err;
    SDL_RWops *in = SDL_RWFromConstMem(r.bmp.data(), (int)r.bmp.size());
    // SDL_RWFromConstMem gives NULL for an empty buffer, so a missing frame ends at the assertion
    // below. The 1 has SDL close the stream whether or not the load succeeds.
    SDL_Surface *frame = in ? SDL_LoadBMP_RW(in, 1) : nullptr;
    ASSERT_NE(frame, nullptr) << SDL_GetError();
    EXPECT_EQ(frame->w, 320);
    EXPECT_EQ(frame->h, 240);
    DisplayProfile profile;
    ASSERT_EQ(display_profile_parse("320x240", &profile), 0);
    std::vector<Uint16> shown = pixels_of(frame, profile);
    SDL_FreeSurface(frame);
    std::vector<Uint16> engine = engine_page(profile, 2);
    // Two empty vectors would compare equal, so an engine page that failed to draw has to be
    // caught before the comparison.
    ASSERT_FALSE(engine.empty());
    EXPECT_TRUE(shown == engine) << "the frame is not the page the engine shows at 320 x 240";
    SDL_Quit();
}

TEST_F(RenderPage, WithoutASizeTheFrameIsTheHandhelds) {
    Rendered plain = render("-page 1");
    ASSERT_EQ(plain.status, 0) << plain.err;
    const DisplayProfile standard = display_profile_default();
    const std::string size = std::to_string(standard.width) + "x" + std::to_string(standard.height);
    Rendered sized = render("-size " + size + " -page 1");
    ASSERT_EQ(sized.status, 0) << sized.err;
    // Without this, two runs that both wrote no frame would pass as equal.
    EXPECT_FALSE(plain.bmp.empty());
    EXPECT_TRUE(plain.bmp == sized.bmp);
    EXPECT_EQ(plain.out, sized.out);
}

TEST_F(RenderPage, SizesTheProfileRefusesAreRefused) {
    // Numbers out of range at either end, and a size with no height. A refusal means exit status
    // 1, exactly this one line on stderr and no frame file.
    for (const char *size : {"8193x480", "10x480", "320x", "32x2", "320x4097"}) {
        Rendered r = render(std::string("-size ") + size);
        EXPECT_EQ(r.status, 1) << size;
        EXPECT_EQ(r.err, std::string("lectov_render: bad value \"") + size + "\" for -size\n");
        EXPECT_TRUE(r.bmp.empty()) << size;
    }
    // 0 is refused here although engine_page takes it for the designed picture; in the tool that
    // is had by leaving the option out. The empty value needs render_args, since render would drop
    // it.
    for (const char *size : {"0", "9", "2x", ""}) {
        Rendered r = render_args({"-font-size", size});
        EXPECT_EQ(r.status, 1) << size;
        EXPECT_EQ(r.err, std::string("lectov_render: bad value \"") + size + "\" for -font-size\n");
    }
}

// Gives an empty vector unless the frame has exactly the profile's size, so a caller's check of
// the pixel count or against a page that is not empty covers the size too.
std::vector<Uint16> frame_pixels(const Rendered &r, const DisplayProfile &profile) {
    SDL_RWops *in = SDL_RWFromConstMem(r.bmp.data(), (int)r.bmp.size());
    SDL_Surface *frame = in ? SDL_LoadBMP_RW(in, 1) : nullptr;
    std::vector<Uint16> shown;
    if (frame && frame->w == profile.width && frame->h == profile.height)
        shown = pixels_of(frame, profile);
    SDL_FreeSurface(frame);
    return shown;
}

// Whole cells at 2 x 2 pixels, as many as 800 x 600 holds: the engine's
// page there, of nothing but the ink and the paper.
TEST_F(RenderPage, AFontSizeShowsWholeCellsOfInkAndPaper) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    Rendered r = render("-size 800x600 -font-size 2 -fg 1e1e1e -bg fff8e0 -page 2");
    ASSERT_EQ(r.status, 0) << r.err;
    // 50 columns across 800 pixels leave at most 16 pixels to a cell.
    EXPECT_NE(r.err.find("Display is (50,18)\n"), std::string::npos) << r.err;
    DisplayProfile profile;
    ASSERT_EQ(display_profile_parse_window("800x600", &profile), 0);
    std::vector<Uint16> shown = frame_pixels(r, profile);
    ASSERT_EQ(shown.size(), 800u * 600u);
    // Each channel drops its low bits: 1e is 30, so 30 >> 3 = 3 for red and blue and 30 >> 2 = 7
    // for green, and 3 << 11 | 7 << 5 | 3 = 0x18E3. The paper's channels come to 31, 62 and 28, or
    // 0xFFDC.
    const Uint16 ink = 0x18E3, paper = 0xFFDC; // 1e1e1e and fff8e0 in 5-6-5
    size_t inked = 0;
    for (Uint16 p : shown) {
        // A blended shade at the edge of a glyph would be a third value and fail here.
        ASSERT_TRUE(p == ink || p == paper) << std::hex << p;
        inked += p == ink;
    }
    // A blank page would pass the loop above, being all paper.
    EXPECT_GT(inked, 1000u);
    // engine_page sets no colours, so the comparison with it needs a second frame in the default
    // ones.
    Rendered plain = render("-size 800x600 -font-size 2 -page 2");
    std::vector<Uint16> engine = engine_page(profile, 2, 2);
    ASSERT_FALSE(engine.empty());
    EXPECT_TRUE(frame_pixels(plain, profile) == engine);
    SDL_Quit();
}

// Wider than 127 columns of the designed grid: the 682 pixels wide page in
// the middle, the rest paper.
TEST_F(RenderPage, ASizeTooWideForTheDesignedGridShowsItsWidestPageInTheMiddle) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    Rendered r = render("-size 1000x264 -page 1");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Display is (127,24)\n"), std::string::npos) << r.err;
    DisplayProfile wide, widest;
    ASSERT_EQ(display_profile_parse_window("1000x264", &wide), 0);
    // The expected middle is the same page on a display of exactly 682 pixels, the width of the
    // widest designed page.
    ASSERT_EQ(display_profile_parse("682x264", &widest), 0);
    std::vector<Uint16> shown = frame_pixels(r, wide);
    ASSERT_EQ(shown.size(), 1000u * 264u);
    std::vector<Uint16> engine = engine_page(widest, 1);
    ASSERT_EQ(engine.size(), 682u * 264u);
    // 318 pixels are left over, 159 on each side: the page covers columns 159 to 840.
    int left = (1000 - 682) / 2;
    for (int y = 0; y < 264; y++)
        for (int x = 0; x < 1000; x++) {
            // Column 159 of the frame is column 0 of the engine's row and column 840 its column
            // 681; outside them the paper is white, 0xFFFF.
            Uint16 want = x < left || x >= left + 682 ? 0xFFFF : engine[y * 682 + x - left];
            ASSERT_EQ(shown[y * 1000 + x], want) << x << "," << y;
        }
    SDL_Quit();
}

std::string title_of(const Chapters &chapters, Sint32 i, const SDL_MemSpan *text) {
    // One more than the longest title, for the terminating zero.
    char title[CHAPTER_TITLE_MOST + 1];
    chapters_title(&chapters, i, text, title, sizeof title);
    return title;
}

// The book's contents in the tool's lines, PAGE, LEVEL and TITLE, each
// heading's page the one the engine's pages give it, designed or reflowed,
// on a display of the profile.
std::string contents_lines(const std::string &path, bool reflow, const DisplayProfile &profile) {
    SDL_Surface *display = display_profile_surface(&profile);
    testing::internal::CaptureStderr();
    Charactron *ctx = display ? charactron_open(open_default_font(), display) : nullptr;
    Book book;
    std::string lines;
    if (ctx && book_open(&book, ctx, path.c_str(), NULL, NULL) == 0) {
        ReflowBreaks *breaks = reflow ? reflow_measure(ctx, book.text, NULL, NULL) : NULL;
        // The reflowed page table is allocated for this caller and freed below, while the designed
        // one belongs to the book and goes with book_close. The breaks have to be measured first,
        // as the reflowed pages are made from them.
        Sint32 *pages = reflow ? paginate_reflow(ctx, book.text, breaks, NULL, NULL) : book.pages;
        for (Sint32 i = 0; pages && i < book.chapters.count; i++)
            lines += std::to_string(chapters_page(&book.chapters, i, pages)) + "\t" +
                     std::to_string(book.chapters.list[i].level) + "\t" +
                     title_of(book.chapters, i, book.text) + "\n";
        if (reflow)
            free(pages);
        reflow_free(breaks);
        book_close(&book);
    }
    testing::internal::GetCapturedStderr();
    charactron_free(ctx);
    SDL_FreeSurface(display);
    return lines;
}

TEST_F(RenderPage, ChaptersListTheContentsWithTheirPages) {
    std::string book = dir + "/parts.txt";
    {
        // The inner block closes the stream, so the whole book is on disk before the tool opens
        // it.
        std::ofstream out(book, std::ios::binary);
        out << "A made-up book\n\n\n\nPART ONE\n\n\n\n";
        for (int chapter = 1; chapter <= 4; chapter++) {
            if (chapter == 3)
                out << "\n\n\nPART TWO\n\n\n";
            out << "\n\n\nChapter " << chapter << "\n\n";
            // Sixty lines with an empty one after every sixth make ten paragraphs a chapter. A
            // line has 66 characters, more than the 60 columns of a 320x240 display, so the small
            // run has to break them again.
            for (int line = 0; line < 60; line++)
                out << "some words of a line that is wrapped by hand at seventy columns or\n"
                    << (line % 6 == 5 ? "\n" : "");
        }
    }
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    DisplayProfile small;
    ASSERT_EQ(display_profile_parse("320x240", &small), 0);
    std::vector<std::string> outs;
    // Run 0 is the default display, run 1 the same reflowed and run 2 the designed pages at
    // 320x240.
    for (int run = 0; run < 3; run++) {
        bool reflow = run == 1;
        const DisplayProfile profile = run == 2 ? small : display_profile_default();
        std::vector<std::string> args = {"-chapters"};
        if (reflow)
            args.push_back("-reflow");
        if (run == 2) {
            args.push_back("-size");
            args.push_back("320x240");
        }
        args.push_back(book);
        ProgramRun ran = program_run(LECTOV_TEST_RENDER, args);
        ASSERT_EQ(ran.status, 0) << ran.errors;
        std::string out = ran.out;
        EXPECT_EQ(out, contents_lines(book, reflow, profile)) << "run " << run;
        outs.push_back(out);
        std::istringstream lines(out);
        std::string line, levels, titles;
        long last_page = 0;
        while (std::getline(lines, line)) {
            // stol stops at the first tab, so it reads only the page.
            long page = std::stol(line);
            EXPECT_GE(page, last_page) << line;
            last_page = page;
            levels += line.substr(line.find('\t') + 1, 1);
            titles += line.substr(line.rfind('\t') + 1) + ";";
        }
        // A part is at level 1 and a chapter at level 2, in the order of the book: a part and two
        // chapters, twice.
        EXPECT_EQ(levels, "122122");
        EXPECT_EQ(titles, "PART ONE;Chapter 1;Chapter 2;PART TWO;Chapter 3;Chapter 4;");
    }
    /* The same headings on other pages: reflowed, and on a wider grid. */
    EXPECT_NE(outs[1], outs[0]);
    // If the pages came out alike, the runs could not show that the tool heeds its options.
    EXPECT_NE(outs[2], outs[0]);
    // TearDown does not know this file, and rmdir would fail with it still in the folder.
    std::remove(book.c_str());
    SDL_Quit();
}

} // namespace
