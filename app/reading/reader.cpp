/*
 * Runs the reading of one book: actions become page turns, finds, jumps, changes of layout, and
 * the prompt or help shown in place of the usual page and caption. reader_act changes the state in
 * Reader, and reader_show makes a caption and a page from that state, then tells the keeper the
 * place shown. reader_begin comes first, since it clears the whole Reader; reader_lay_out follows
 * when the book has a layout. The event loop reaches the reader, the page table and the text
 * through a Shown, and reading is over once ended is no longer READER_READING.
 */
#include "app/reading/reader.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "app/find/book_search.h"
#include "app/screens/event_loop.h"
#include "app/reading/go_to.h"
#include "app/bindings/key_guide.h"
#include "app/reading/pagination_progress.h"
#include "app/places/saved_places.h"
#include "platform/os.h"
#include "text_engine/utf8_lead.h"

#define READER_CAPTION 1024

void reader_begin(Reader *reader, const Sint32 *pages, const char *path) {
    // The zeros matter later: an empty last keeps find again idle, a null layout means as
    // designed, and relaid_to 0 matches no page.
    memset(reader, 0, sizeof *reader);
    reader->view.page = 1;
    reader->view.count = pages[0];
    reader->view.redraw = 1;
    reader->path = path;
    reader->screen = SCREEN_BOOK;
    reader->help_group = GUIDE_KEYS;
    reader->ended = READER_READING;
    input_begin(&reader->input);
    keeper_begin(&reader->keeper, path, pages[1], PLACE_REFLOW_UNSET, SDL_GetTicks());
}

// The page is carried over by number, not by offset, so this belongs right after reader_begin,
// while the page is still 1. The keeper is begun again because the same page number may start at
// another offset in this table.
void reader_lay_out(Reader *reader, BookLayout *layout) {
    const Sint32 *pages = book_layout_pages(layout);
    reader->layout = layout;
    reader->view.count = pages[0];
    keeper_begin(&reader->keeper, reader->path, pages[reader->view.page],
                 reader_reflow_choice(reader), SDL_GetTicks());
}

// Until reader_relay has set chosen, the place is saved without a layout of its own, even though
// the book is shown in one.
int reader_reflow_choice(const Reader *reader) {
    if (!reader->layout || !reader->layout->chosen)
        return PLACE_REFLOW_UNSET;
    return reader->layout->reflow;
}

/* The other layout keeps the place: its page holds the first character of
 * the page shown before, and changing back at once returns to that very
 * page. A pagination that is left by the input that leaves the book (or
 * quits) leaves the book too, in the layout it had. */
static void reader_relay(Reader *reader, Program *program, int reflow) {
    ViewState *view = &reader->view;
    const Sint32 *pages = book_layout_pages(reader->layout);
    Sint32 offset = pages[view->page], from = view->page;
    PaginationProgress progress;

    // Set before the comparison, so that asking for the layout already in use still counts as a
    // choice and is saved with the place.
    reader->layout->chosen = 1;
    if (reflow == reader->layout->reflow)
        return;
    progress_begin(&progress, book_name, program);
    if (book_layout_choose(reader->layout, program->ctx, reflow, progress_poll, &progress) != 0) {
        // Only an input that leaves or quits ends the reading here. After a quit signal or another
        // failure ended is left alone, and the view keeps its page and count.
        if (progress.abandoned && !os_quit_requested())
            reader->ended = progress.quit ? READER_QUIT : READER_LEFT;
        return;
    }
    pages = book_layout_pages(reader->layout);
    view->count = pages[0];
    // Say page 40 starts at byte 10000 and the other layout's page 55, which holds that byte,
    // starts at 9900. Going back by offset would look up 9900 and land on page 39; the remembered
    // pair 40 and 55 gives 40 again.
    if (reader->relaid_to == from && reader->relaid_from >= 1 && reader->relaid_from <= view->count)
        view->page = reader->relaid_from;
    else
        view->page = page_of_offset(pages, offset);
    reader->relaid_from = from;
    reader->relaid_to = view->page;
}

/* r: the page saved, in the layout it was saved in; pages is the table
 * of a reader without a layout. */
static void reader_resume(Reader *reader, Program *program, const Sint32 *pages) {
    Place place;
    // With no place to be had, r leaves both page and layout as they are.
    if (place_lookup(reader->path, &place) <= 0)
        return;
    if (reader->layout && place.reflow != PLACE_REFLOW_UNSET) {
        reader_relay(reader, program, place.reflow);
        // The table passed in belongs to the layout before the change, and the saved offset has to
        // be looked up in the one now in use.
        pages = book_layout_pages(reader->layout);
    }
    // An input that left the book during pagination has set ended, and then the page stays where
    // it was.
    if (reader->ended == READER_READING)
        reader->view.page = page_of_offset(pages, place.offset);
}

static void reader_append(char *text, Uint32 c) {
    size_t used = strlen(text);
    char bytes[4];
    size_t size = utf8_encode(c, bytes);

    // The strict comparison keeps a byte for the terminator. A character that does not fit is
    // dropped whole, so the text never ends in part of a sequence.
    if (used + size < READER_TEXT) {
        memcpy(text + used, bytes, size);
        text[used + size] = '\0';
    }
}

/* Backspace takes the last character, all of its bytes. */
static void reader_erase(char *text) {
    size_t used = strlen(text);
    // Steps back over continuation bytes and stops on the lead byte, which the terminator then
    // replaces. For "aé", three bytes, used goes 3, 2, 1 and "a" is left; an empty text stays
    // empty.
    while (used > 0 && utf8_is_continuation((Uint8)text[--used]))
        ;
    text[used] = '\0';
}

/* The page of the match, marked on it; or the words of a failed find. */
static void reader_find(Reader *reader, const Sint32 *pages, const SDL_MemSpan *span,
                        int direction) {
    FindMatch match;
    if (find_match_in_book(pages, span, reader->view.page, reader->last, direction, &match)) {
        // The match is an offset in the text, so the page comes from the table. On failure the
        // page does not move.
        reader->view.page = page_of_offset(pages, match.start);
        reader->match = match;
        reader->marked = 1;
    } else {
        reader->not_found = 1;
    }
}

static void reader_accept(Reader *reader, const Sint32 *pages, const SDL_MemSpan *span) {
    // The prompt closes before the text is looked at, so accepting an empty one only returns to
    // the book and keeps the last search.
    reader->screen = SCREEN_BOOK;
    if (reader->typed[0] == '\0')
        return;
    if (reader->prompt == PROMPT_GO_TO) {
        reader->view.page = go_to_page(reader->typed, pages, span->length);
        return;
    }
    // Kept apart from typed, which the next prompt clears, so that find again and find back still
    // have their text.
    strcpy(reader->last, reader->typed);
    reader_find(reader, pages, span, FIND_FORWARD);
}

/* A lone surrogate half would not be text; the go-to prompt takes digits
 * and a percent sign after them. */
static void reader_type(Reader *reader, Uint32 c) {
    // For a find, control characters and delete are refused too, and with them the 0 of an input
    // that carries no character.
    if (reader->prompt == PROMPT_GO_TO ? go_to_accepts(reader->typed, c)
                                       : (c >= 0x20 && c != 0x7F && (c < 0xD800 || c > 0xDFFF)))
        reader_append(reader->typed, c);
}

// first is put in without the checks of reader_type, so callers pass only a character the prompt
// accepts, or 0 for none.
static void reader_open_prompt(Reader *reader, int prompt, Uint32 first) {
    reader->screen = SCREEN_PROMPT;
    reader->prompt = prompt;
    reader->typed[0] = '\0';
    if (first)
        reader_append(reader->typed, first);
}

static int reader_from_gamepad(const Input *input) {
    return input->kind == INPUT_JOY_BUTTON || input->kind == INPUT_JOY_HAT ||
           input->kind == INPUT_JOY_AXIS;
}

// The default case goes to the last page, so this may be called only with one of the six
// page-turning actions.
static void reader_turn(ViewState *view, int action) {
    switch (action) {
    case ACTION_NEXT_PAGE:
        view->page = page_forward(view->page, view->count, 1);
        break;
    case ACTION_FORWARD_TEN:
        view->page = page_forward(view->page, view->count, 10);
        break;
    case ACTION_PREVIOUS_PAGE:
        view->page = page_back(view->page, 1);
        break;
    case ACTION_BACK_TEN:
        view->page = page_back(view->page, 10);
        break;
    case ACTION_FIRST_PAGE:
        view->page = 1;
        break;
    default:
        view->page = view->count;
        break;
    }
}

/* Every key press shows the page again, as in the viewer; other inputs only
 * when they do something, or end the words of a failed find. */
int reader_act(Reader *reader, Program *program, const Sint32 *pages, const SDL_MemSpan *span,
               int action, const Input *input) {
    ViewState *view = &reader->view;

    // Read before the flags are cleared below: a page showing the words of a failed find or a
    // marked match must be drawn again without them, whatever the input was.
    if (input->kind == INPUT_KEY || reader->not_found || reader->marked)
        view->redraw = 1;
    reader->not_found = 0;
    reader->marked = 0;

    switch (action) {
    case ACTION_NEXT_PAGE:
    case ACTION_FORWARD_TEN:
    case ACTION_PREVIOUS_PAGE:
    case ACTION_BACK_TEN:
    case ACTION_FIRST_PAGE:
    case ACTION_LAST_PAGE:
        reader_turn(view, action);
        break;
    case ACTION_FIND:
        reader_open_prompt(reader, PROMPT_FIND, 0);
        break;
    case ACTION_FIND_AGAIN:
    case ACTION_FIND_BACK:
        if (reader->last[0])
            reader_find(reader, pages, span,
                        action == ACTION_FIND_BACK ? FIND_BACKWARD : FIND_FORWARD);
        break;
    case ACTION_GO_TO:
        // A digit that opens the prompt is also its first character: pressing 4 starts with "4"
        // typed. Any other input opens it empty.
        reader_open_prompt(reader, PROMPT_GO_TO,
                           input->character >= '0' && input->character <= '9' ? input->character
                                                                              : 0);
        break;
    case ACTION_RESUME:
        reader_resume(reader, program, pages);
        break;
    case ACTION_REFLOW:
        if (reader->layout)
            reader_relay(reader, program, !reader->layout->reflow);
        break;
    case ACTION_HELP:
        reader->screen = SCREEN_HELP;
        // The help opens on the keys of the device that asked for it.
        reader->help_group = reader_from_gamepad(input) ? GUIDE_GAMEPAD : GUIDE_KEYS;
        break;
    case ACTION_FULLSCREEN:
        window_set_fullscreen(&program->window, program->ctx, !program->window.fullscreen);
        break;
    case ACTION_LEAVE:
        reader->ended = READER_LEFT;
        // Leaving and quitting return at once, without asking for another drawing of the page.
        return 1;
    case ACTION_QUIT:
        reader->ended = READER_QUIT;
        return 1;
    case ACTION_ACCEPT:
        reader_accept(reader, pages, span);
        break;
    case ACTION_ERASE:
        reader_erase(reader->typed);
        break;
    case ACTION_CLOSE:
        reader->screen = SCREEN_BOOK;
        break;
    default:
        // In the prompt, a key that is bound to no action handled above is text; other kinds of
        // input are ignored.
        if (reader->screen == SCREEN_PROMPT && input->kind == INPUT_KEY)
            reader_type(reader, input->character);
        break;
    }
    if (action != ACTION_NONE)
        view->redraw = 1;
    return 0;
}

int reader_event(Reader *reader, Program *program, const Sint32 *pages, const SDL_MemSpan *span,
                 const SDL_Event *event) {
    Shown shown = {SHOWN_BOOK, reader, pages, span, NULL};
    loop_event(&shown, program, event);
    // Tests ended itself, because a pagination abandoned in reader_relay sets it while reader_act
    // still returns 0.
    return reader->ended != READER_READING;
}

void reader_show(Reader *reader, Program *program, const Sint32 *pages, const SDL_MemSpan *span) {
    const ViewState *view = &reader->view;
    char caption[READER_CAPTION];

    if (reader->screen == SCREEN_HELP) {
        std::string text = guide_help_page(&program->settings.bindings, reader->help_group,
                                           charactron_columns(program->ctx), charactron_rows(program->ctx));
        SDL_MemSpan help = {};
        // help only points into text, so text has to live until window_show is done with it.
        help.data = (Uint8 *)&text[0];
        help.length = (Sint32)text.size();
        snprintf(caption, sizeof caption, "%s [help]", book_name);
        window_show(&program->window, program->ctx, &help, 0, caption);
        // Returns before keeper_show, so looking at the help reports no place.
        return;
    }
    if (reader->screen == SCREEN_PROMPT && reader->prompt == PROMPT_FIND)
        snprintf(caption, sizeof caption, "Find: %s", reader->typed);
    else if (reader->screen == SCREEN_PROMPT)
        snprintf(caption, sizeof caption, "Go to page: %s", reader->typed);
    else if (reader->not_found)
        snprintf(caption, sizeof caption, "%s [%d/%ld] not found: %s", book_name, view->page,
                 (long)view->count, reader->last);
    else
        snprintf(caption, sizeof caption, "%s [%d/%ld]", book_name, view->page, (long)view->count);
    // Asked for at each showing, since reader_relay may have changed the layout since the last
    // one; null shows the page as designed.
    const ReflowBreaks *breaks = reader->layout ? book_layout_breaks(reader->layout) : NULL;
    if (reader->marked && reader->screen == SCREEN_BOOK)
        window_show_marked(&program->window, program->ctx, span, pages, view->page, breaks,
                           &reader->match, caption);
    else
        window_show_page(&program->window, program->ctx, span, pages[view->page], breaks, caption);
    // The keeper gets the page's first byte and not its number, so the place can be found again in
    // either layout.
    keeper_show(&reader->keeper, pages[view->page], reader_reflow_choice(reader), SDL_GetTicks());
}

// shown holds only pointers, so the reader, the table and the text must outlast the loop.
void reader_loop(Reader *reader, Program *program, const Sint32 *pages, const SDL_MemSpan *span) {
    Shown shown = {SHOWN_BOOK, reader, pages, span, NULL};
    loop_run(&shown, program);
}
