// Random sequences of mapped-file calls on a temp file, checked against a
// model of the file's bytes and of the record's two states.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>

#include "mapped_files/SDL_mmap.h"

namespace {

// Both are set once by LLVMFuzzerInitialize. Each input then rewrites the same file, so no
// contents carry over from one run to the next.
std::string path;
Uint32 page;

void check(bool ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "mapped-file result broken: %s (error \"%s\")\n", what, SDL_GetError());
        abort();
    }
}

// The whole text must match, down to the trailing newline that some of the expected messages
// carry.
bool error_is(const char *text) {
    return strcmp(SDL_GetError(), text) == 0;
}

// Only the 15 characters of the prefix are compared, because the reason after them comes from the
// system and varies.
bool system_error() {
    return strncmp(SDL_GetError(), "Windows error: ", 15) == 0;
}

// Input reader: the bytes of the input, then zeros.
struct Input {
    const uint8_t *data;
    size_t size, at;
};

// Past the end it yields 0 and leaves the position alone, so an operation begun on the last byte
// still gets all its arguments.
unsigned next(Input &in) {
    return in.at < in.size ? in.data[in.at++] : 0;
}

bool done(const Input &in) {
    return in.at >= in.size;
}

struct Span {
    SDL_MemSpan *span;
    Uint16 flags;
};

// A refused view can leave the mapping object made just before it, so after
// a refusal the state is known only once a file operation shows it.
enum State { FILE_STATE, MAPPED_STATE, UNKNOWN_STATE };

// The expected state, changed in step with the real calls. A null mmap means the last open was
// refused; spans holds the views not yet unmapped, and several checks depend on whether it is
// empty.
struct Model {
    std::vector<Uint8> bytes; // the file as it must read
    SDL_MMap *mmap;
    bool writable;
    State state;
    std::vector<Span> spans;
};

void write_file(const std::vector<Uint8> &bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    check(fd >= 0, "temp file");
    check(write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size(), "temp file write");
    close(fd);
}

std::vector<Uint8> read_file() {
    std::vector<Uint8> bytes;
    FILE *f = fopen(path.c_str(), "rb");
    check(f != nullptr, "temp file read");
    int ch;
    while ((ch = fgetc(f)) != EOF)
        bytes.push_back((Uint8)ch);
    fclose(f);
    return bytes;
}

// Runs before the handle is closed, since the spans were made from that handle.
void release_all(Model &m) {
    for (Span &s : m.spans)
        check(SDL_munmap(s.span) == 0, "munmap");
    m.spans.clear();
}

// Replaces the handle with one opened by random flags and hint. The expected refusals are tested
// in the library's order: a bad hint is reported even when the mode bits are bad too.
void op_open(Model &m, Input &in) {
    release_all(m);
    SDL_mmap_close(m.mmap);
    m.mmap = nullptr;
    Uint16 flags = (Uint16)(next(in) | next(in) << 8);
    // Gives -1 to 3: a byte of 0 becomes -1 and a byte of 4 becomes 3, the two values that must be
    // refused.
    int hint = (int)(next(in) % 5) - 1;
    SDL_MMap *f = SDL_mmap_open(path.c_str(), flags, hint);
    if (hint < 0 || hint > 2) {
        char want[64];
        snprintf(want, sizeof want, "Unknown access optimization flag %d\n", hint);
        check(!f && error_is(want), "bad hint refused");
        return;
    }
    if ((flags & 3) == 2) {
        check(!f && error_is("Win32 does not allow write-only pages"), "write-only refused");
        return;
    }
    if ((flags & 3) == 0) {
        check(!f && error_is("Cannot open without read or write flags"), "no mode refused");
        return;
    }
    check(f != nullptr, "open an existing file");
    m.mmap = f;
    m.writable = (flags & 3) == 3;
    m.state = FILE_STATE;
}

void op_len(Model &m) {
    // A marker value, so that a failed call which still stored a size would show.
    Uint64 size = 0xDEADBEEF;
    int rc = SDL_mmap_len(m.mmap, &size);
    if (!m.spans.empty()) {
        check(rc == -1 && error_is("Cannot do file ops, mappings still exist"), "len with spans");
        check(size == 0xDEADBEEF, "nothing stored on failure");
    } else if (m.state == MAPPED_STATE) {
        // Unmapping the last span does not bring the file state back: the length query keeps
        // failing until a truncate or a new open.
        check(rc == -1 && system_error(), "len in the mapped state");
    } else if (m.state == FILE_STATE || rc == 0) {
        check(rc == 0 && size == m.bytes.size(), "len in the file state");
        // In the unknown state the result itself settles the matter: success means the file state,
        // a system error the mapped one.
        m.state = FILE_STATE;
    } else {
        check(rc == -1 && system_error(), "len after a refused view");
        m.state = MAPPED_STATE;
    }
}

void check_bytes(const Model &m, const Span &s) {
    if (!(s.flags & SDL_MMAP_READ))
        return;
    // The span's offset counts pages, not bytes: offset 2 with pages of 4096 starts at byte 8192.
    size_t from = (size_t)s.span->offset * s.span->pagesize;
    check(from + (size_t)s.span->length <= m.bytes.size(), "span inside the file");
    check(s.span->length == 0 ||
              memcmp(s.span->data, m.bytes.data() + from, (size_t)s.span->length) == 0,
          "span shows the file");
}

void op_map(Model &m, Input &in) {
    size_t size = m.bytes.size();
    // The offset is in pages and may reach the end of the file. With 10000 bytes and pages of 4096
    // it is 0 to 2, and at 2 the rest is 1808 bytes. A size that is an exact multiple allows an
    // offset with no rest at all.
    Uint64 offset = next(in) % (size / page + 1);
    size_t rest = size - (size_t)offset * page;
    bool whole = next(in) & 1;
    // Any negative length, here -1 to -8, asks for everything from the offset to the end;
    // otherwise the length stays within 0 to rest.
    int length = whole ? -1 - (int)(next(in) & 7) : (int)(rest ? next(in) * 31 % (rest + 1) : 0);
    Uint16 flags = (Uint16)(next(in) | next(in) << 8);
    SDL_MemSpan *span = SDL_mmap(m.mmap, length, flags, offset);
    if (length < 0) {
        if (!m.spans.empty()) {
            check(!span && error_is("Cannot do file ops, mappings still exist"),
                  "whole with spans");
            return;
        }
        // A refusal in the unknown state fits either state, so the model stays unknown; a span
        // returned there goes on to the full checks below.
        if (m.state == MAPPED_STATE || (m.state == UNKNOWN_STATE && !span)) {
            check(!span && system_error(), "whole in the mapped state");
            return;
        }
        length = (int)rest;
    }
    if (!span) {
        // The system may refuse (an empty view, write access to a read-only
        // file); the library says so with the system's reason.
        check(system_error(), "refusal reported");
        // A handle already known to be mapped stays so after a refusal; only the file state
        // becomes doubtful.
        if (m.state == FILE_STATE)
            m.state = UNKNOWN_STATE;
        return;
    }
    m.state = MAPPED_STATE;
    check(span->length == length && span->offset == offset && span->pagesize == page &&
              span->owner == m.mmap && span->data != nullptr,
          "span record");
    Span s = {span, flags};
    check_bytes(m, s);
    // Writing needs both access bits and a writable handle, and a nonzero length keeps the
    // remainder below from dividing by zero.
    if ((flags & 3) == 3 && m.writable && length > 0) {
        // Write through the view; every other span and the file see it.
        unsigned at = next(in) * 97u % (unsigned)length;
        Uint8 value = (Uint8)next(in);
        span->data[at] = value;
        m.bytes[(size_t)offset * page + at] = value;
    }
    // Added before the loop, so the new span is compared again after the write along with the
    // older ones.
    m.spans.push_back(s);
    for (const Span &other : m.spans)
        check_bytes(m, other);
}

void op_unmap(Model &m, Input &in) {
    if (m.spans.empty()) {
        check(SDL_munmap(nullptr) == -1 && error_is("NULL memory span"), "munmap(null)");
        return;
    }
    size_t i = next(in) % m.spans.size();
    check(SDL_munmap(m.spans[i].span) == 0, "munmap");
    m.spans.erase(m.spans.begin() + (long)i);
}

void op_truncate(Model &m, Input &in) {
    if (next(in) == 0xFF) {
        // A null handle is answered with 1, while the other failures give -1.
        check(SDL_mmap_truncate(nullptr, 0) == 1 && error_is("NULL mmap"), "truncate(null)");
        return;
    }
    size_t length = (next(in) | next(in) << 8) % (3 * page + 1);
    int rc = SDL_mmap_truncate(m.mmap, length);
    if (!m.spans.empty()) {
        check(rc == -1 && error_is("Cannot truncate, mappings still exist\n"),
              "truncate with spans");
        return;
    }
    // A read-only handle cannot set the end of its file: that is reported
    // rather than passed over, and the size stays.
    if (m.writable) {
        check(rc == 0, "truncate");
        // Growth must read as zeros, and shrinking drops the tail.
        m.bytes.resize(length, 0);
    } else {
        check(rc == -1 && system_error(), "truncate on a read-only file");
    }
    // Holds after the read-only refusal too; op_len then confirms at once that the size can be
    // queried and equals the model's.
    m.state = FILE_STATE;
    op_len(m);
}

void op_flush(Model &m, Input &in) {
    if (m.spans.empty())
        return;
    SDL_MemSpan *span = m.spans[next(in) % m.spans.size()].span;
    int offset = (int)(next(in) % 4);
    // Reaches up to two bytes more than the span holds, so counts that are too long come up even
    // at offset 0.
    int count = (int)((next(in) | next(in) << 8) % ((unsigned)span->length + 3));
    int rc = SDL_mmap_flush(span, offset, count);
    // The offset is in pages, the count in bytes. For a span of 5000 bytes and pages of 4096,
    // offset 1 leaves 904 bytes, so a count of 905 is refused, and offset 2 starts past the end
    // whatever the count.
    int start = offset * (int)span->pagesize;
    if (start >= span->length)
        check(rc == -1 && error_is("Offset is beyond end of segment"), "flush past the end");
    else if (span->length - start < count)
        check(rc == -1 && error_is("End goes beyond end of segment"), "flush count too long");
    else
        check(rc == 0, "flush inside the span");
}

void op_mapfile(Model &m, Input &in) {
    // A second opening must not ask more than the open handle shares.
    if (m.writable)
        return;
    int hint = (int)(next(in) % 3);
    // Opens the file by path, apart from the model's handle, so it works in any state and with
    // spans still mapped, and leaves m unchanged.
    SDL_MemSpan *span = SDL_mmap_mapfile(path.c_str(), SDL_MMAP_READ, hint);
    if (!span) {
        // Only an empty file has no view to show.
        check(m.bytes.empty() && system_error(), "mapfile");
        return;
    }
    check(span->length == (Sint32)m.bytes.size() && span->offset == 0, "mapfile span");
    check(m.bytes.empty() || memcmp(span->data, m.bytes.data(), m.bytes.size()) == 0,
          "mapfile shows the file");
    check(SDL_mmap_freefile(span) == 0, "freefile");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    const char *tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_mmap.XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> name(dir.begin(), dir.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        perror("mkdtemp");
        abort();
    }
    path = std::string(name.data()) + "/book.bin";
    page = SDL_mmap_pagesize();
    // A power of two shares no bit with the number below it: 4096 and 4095 give 0.
    check(page > 0 && (page & (page - 1)) == 0, "page size");
    check(SDL_mmap_maxchunk() == 0x40000000u, "maxchunk");
    const SDL_mmap_version *v = SDL_mmap_linked_version();
    check(v == SDL_mmap_linked_version() && v->major == 1 && v->minor == 0 && v->patch == 0,
          "version");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in = {data, size, 0};
    Model m = {};
    // The file: up to three pages and a bit, in a pattern seeded by the input.
    size_t length = (next(in) | next(in) << 8) % (3 * page + 100);
    unsigned seed = next(in);
    m.bytes.resize(length);
    // Bytes wrap at 256: with seed 5 the file begins 5, 36, 67. As 31 is odd, any 256 bytes in a
    // row are all different, so a view shifted by a few bytes shows.
    for (size_t i = 0; i < length; i++)
        m.bytes[i] = (Uint8)(i * 31 + seed);
    write_file(m.bytes);

    m.mmap = SDL_mmap_open(path.c_str(), SDL_MMAP_READ | SDL_MMAP_WRITE, SDL_MMAP_NORMAL);
    check(m.mmap != nullptr, "first open");
    m.writable = true;
    m.state = FILE_STATE;
    // Ends when the input is used up, or after 64 steps to bound the time of long inputs.
    for (int steps = 0; steps < 64 && !done(in); steps++) {
        // Every other operation needs a handle, so without one the step goes straight to opening
        // and spends no byte on a choice.
        if (!m.mmap) {
            op_open(m, in);
            continue;
        }
        switch (next(in) % 7) {
        case 0:
            op_open(m, in);
            break;
        case 1:
            op_len(m);
            break;
        case 2:
            op_map(m, in);
            break;
        case 3:
            op_unmap(m, in);
            break;
        case 4:
            op_truncate(m, in);
            break;
        case 5:
            op_flush(m, in);
            break;
        case 6:
            op_mapfile(m, in);
            break;
        }
    }
    release_all(m);
    SDL_mmap_close(m.mmap);
    // Read through stdio once the views and the handle are gone, so writes made through views must
    // have reached the file itself.
    check(read_file() == m.bytes, "the file holds what was written and truncated");
    return 0;
}
