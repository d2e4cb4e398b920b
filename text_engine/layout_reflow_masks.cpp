/* Reflow's reading of the layout's plain-text masks, breaks between lines of
 * printable ASCII decided from the masks themselves. */
#include "text_engine/layout_masks.h"
#include "text_engine/reflow_breaks.h"

/* Block k of a row, stored as little-endian bytes. */
static inline Uint64 layout_reflow_row(const Uint64 *row, Uint32 k) {
    return SDL_SwapLE64(row[k]);
}

static inline void layout_row_set(Uint64 *row, Uint32 k, Uint64 bits) {
    row[k] = SDL_SwapLE64(bits);
}

/* Whether byte ends a word at the start of a line: white space or a break
 * (bits 9, 10, 12, 13 and 32). */
static inline int layout_ends_first_word(Uint8 byte) {
    return byte <= ' ' && (0x100003600ull >> byte & 1);
}

/* The first word of the line from at, when it is a run of printable ASCII
 * ended by white space or a break within what is sorted; else 0. */
static Uint32 layout_first_word(const LayoutMasks *masks, Uint32 at) {
    const Uint64 *words = masks->rows[BYTE_MASKS_WORDS];
    const Uint32 blocks = masks->sorted / 64;
    Uint32 off = at - masks->base, k = off / 64, bit = off % 64, word = 0;
    for (; k < blocks; k++, bit = 0) {
        Uint64 run = ~layout_reflow_row(words, k) >> bit;
        if (run != 0) {
            word += (Uint32)__builtin_ctzll(run);
            return layout_ends_first_word(masks->bytes[at + word]) ? word : 0;
        }
        word += 64 - bit;
    }
    return 0;
}

void layout_masks_reflow(LayoutMasks *masks, Uint32 done, Uint32 blocks) {
    const Uint8 *bytes = masks->bytes;
    const Uint32 length = masks->length;
    const Sint32 wrap = masks->reflow->wrap;
    Uint64 *const spaces = masks->rows[BYTE_MASKS_SPACES];
    Uint64 *const line_feeds = masks->rows[BYTE_MASKS_LINE_FEEDS];
    if (masks->line_start == LAYOUT_LINE_UNKNOWN) {
        /* The masks start afresh, perhaps inside a line, or inside a break. */
        const Uint32 base = masks->base;
        masks->line_start = base;
        masks->line_plain = base == 0 || bytes[base - 1] == '\n' ||
                            (bytes[base - 1] == '\r' && bytes[base] != '\n');
        masks->line_words = 0;
    }
    /* The line so far, held apart from the record while the blocks are read. */
    Uint32 line_start = masks->line_start;
    int plain = masks->line_plain && masks->ascii_narrow;
    Uint64 seen = masks->line_words;
    for (Uint32 k = done; k < done + blocks; k++) {
        const Uint32 block = masks->base + 64 * k;
        const Uint64 words = layout_reflow_row(masks->rows[BYTE_MASKS_WORDS], k);
        const Uint64 feeds = layout_reflow_row(line_feeds, k);
        const Uint64 tabs = layout_reflow_row(masks->rows[BYTE_MASKS_TABS_RETURNS], k);
        const Uint64 breaks = feeds | tabs;
        /* Where a word may end: white space or a break (a form feed is left
         * to reflow_break_kind). */
        const Uint64 enders = layout_reflow_row(spaces, k) | breaks;
        /* Bytes that make a line other than plain. */
        const Uint64 others = ~(words | layout_reflow_row(spaces, k) | breaks);
        Uint64 after = line_start > block ? ~0ull << (line_start - block) : ~0ull;
        Uint64 pending = breaks | (plain ? others & after : 0);
        if (pending == 0) {
            seen |= words & after;
            continue;
        }
        Uint64 to_spaces = 0, to_feeds = 0, from_feeds = 0;
        while (pending != 0) {
            const Uint32 bit = (Uint32)__builtin_ctzll(pending), at = block + bit;
            const Uint64 one = 1ull << bit;
            pending &= pending - 1;
            if (tabs == 0 && (feeds & one) && bit - 1 < 61) {
                /* A line feed inside a block of no tabs or carriage returns,
                 * most of them: the line after it read from the masks. */
                seen |= words & after & (one - 1);
                int kind = REFLOW_HARD;
                if (words >> (bit + 1) & 1) {
                    Uint32 word = (Uint32)__builtin_ctzll(~(words >> (bit + 1)));
                    if (bit + 1 + word >= 64)
                        word = layout_first_word(masks, at + 1);
                    else if (!(enders >> (bit + 1 + word) & 1))
                        word = 0;
                    if (word != 0 && plain && at - line_start <= REFLOW_REACH)
                        kind = reflow_plain_break(wrap, at - line_start, seen == 0, word);
                    else
                        kind = reflow_break_kind(masks->font, bytes, length, wrap, at);
                } else if (!(enders >> (bit + 1) & 1)) {
                    kind = reflow_break_kind(masks->font, bytes, length, wrap, at);
                }
                from_feeds |= kind != REFLOW_HARD ? one : 0;
                to_spaces |= kind == REFLOW_SPACE ? one : 0;
                line_start = at + 1;
                plain = masks->ascii_narrow;
                seen = 0;
                after = ~0ull << bit << 1;
                pending |= others & after;
                continue;
            }
            const Uint8 byte = bytes[at];
            if (!(breaks & one) || byte == '\t') {
                /* The line is no longer plain: only its break matters now. */
                to_spaces |= byte == '\t' ? one : 0;
                plain = 0;
                pending &= breaks;
                continue;
            }
            if (byte == '\r' && at + 1 < length && bytes[at + 1] == '\n')
                continue;
            seen |= words & after & (one - 1);
            const Uint32 stop = byte == '\n' && at > 0 && bytes[at - 1] == '\r' ? at - 1 : at;
            const Uint32 next = at + 1;
            int kind = REFLOW_HARD;
            /* Not when the line after is blank or indented. */
            if (next < length && !layout_ends_first_word(bytes[next])) {
                /* The first word, when it ends within this block. */
                Uint64 run = bit < 62 ? ~words >> (bit + 1) : 0;
                Uint32 word = (Uint32)__builtin_ctzll(run | 1ull << 63);
                if (word == 0 || word + bit + 1 >= 64 ||
                    !layout_ends_first_word(bytes[next + word]))
                    word = layout_first_word(masks, next);
                if (plain && word != 0 && stop - line_start <= REFLOW_REACH)
                    kind = reflow_plain_break(wrap, stop - line_start, seen == 0, word);
                else
                    kind = reflow_break_kind(masks->font, bytes, length, wrap, at);
            }
            if (byte == '\n')
                from_feeds |= kind != REFLOW_HARD ? one : 0;
            else
                to_feeds |= kind == REFLOW_HARD ? one : 0;
            to_spaces |= kind == REFLOW_SPACE ? one : 0;
            line_start = next;
            plain = masks->ascii_narrow;
            seen = 0;
            after = ~0ull << bit << 1;
            pending |= others & after;
        }
        seen |= words & after;
        if (to_spaces | to_feeds | from_feeds) {
            layout_row_set(spaces, k, layout_reflow_row(spaces, k) | to_spaces);
            layout_row_set(line_feeds, k, (feeds & ~from_feeds) | to_feeds);
        }
    }
    masks->line_start = line_start;
    masks->line_plain = plain;
    masks->line_words = seen != 0;
}
