// Every refusal of the system, made to happen through the layer's fault
// injection and seen through the library's own code.
#include "tests/mapped_files/mmap_fixture.h"
#include "tests/support/system_test.h"

#include <errno.h>
#include <string.h>

#include <functional>

namespace {

// Holds a three-page file of 'b' and the number of open descriptors before the library has touched
// it. Tests compare against that number at the end, so a handle leaked on a failure path is
// noticed.
class Faults : public MmapTest {
  public:
    void SetUp() override {
        MmapTest::SetUp();
        name = write_file("book", std::string(3 * SDL_mmap_pagesize(), 'b'));
        descriptors = open_descriptors();
    }
    SDL_MMap *open_rw() {
        SDL_MMap *mmap = SDL_mmap_open(name.c_str(), SDL_MMAP_READ | SDL_MMAP_WRITE, 0);
        // The check does not stop the test, because a fatal assertion cannot be used in a function
        // that returns a value.
        EXPECT_NE(mmap, nullptr) << sdl_error();
        return mmap;
    }

    std::string name;
    int descriptors = 0;
};

// A scenario arms nothing itself; it returns the failing call's result and
// checks what must survive the failure.
struct FaultCase {
    const char *what;
    WinceOperation operation;
    DWORD code;
    const char *error; // null: "Windows error: " + the code's text
    std::function<int(Faults &)> scenario;
};

// Combines the fixture with the table, so each scenario gets a fresh file and descriptor count.
class FaultTable : public Faults, public testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTable, IsReported) {
    const FaultCase &c = GetParam();
    // Set beforehand so that a failure which reports nothing leaves this text in place. The unmap
    // case expects exactly that; in the others it would be a mismatch.
    SDL_SetError("untouched");
    int result = c.scenario(*this);
    EXPECT_EQ(result, -1);
    std::string expected = c.error != nullptr ? c.error : system_error(c.code);
    EXPECT_EQ(sdl_error(), expected);
    // Scenarios close what they opened, so any surplus descriptor was left behind by the failing
    // call.
    EXPECT_EQ(open_descriptors(), descriptors) << "a handle was left open";
}

// On the expected path the open returns null and SDL_mmap_close is handed that null. The close
// must accept it and keep the error text, which the caller compares afterwards.
int open_fails(Faults &, const std::string &name, WinceOperation op, DWORD code) {
    wince_fail_next(op, code);
    SDL_MMap *mmap = SDL_mmap_open(name.c_str(), SDL_MMAP_READ, 0);
    SDL_mmap_close(mmap);
    return mmap == nullptr ? -1 : 0;
}

// The table is built when the tests are registered, before any fixture exists. The scenarios
// therefore capture nothing and get the running fixture as an argument.
std::vector<FaultCase> cases() {
    std::vector<FaultCase> table;
    table.push_back({"open_refused", WINCE_CREATE_FILE, EROFS, nullptr,
                     [](Faults &f) { return open_fails(f, f.name, WINCE_CREATE_FILE, EROFS); }});
    table.push_back(
        {"path_not_convertible", WINCE_MULTI_BYTE_TO_WIDE, EILSEQ, nullptr,
         [](Faults &f) { return open_fails(f, f.name, WINCE_MULTI_BYTE_TO_WIDE, EILSEQ); }});
    // The caller of mapfile gets no SDL_MMap back on failure and cannot close one, so mapfile must
    // do it; the descriptor count in IsReported checks this.
    table.push_back({"mapfile_length_refused", WINCE_GET_FILE_SIZE, EIO, nullptr, [](Faults &f) {
                         wince_fail_next(WINCE_GET_FILE_SIZE, EIO);
                         return SDL_mmap_mapfile(f.name.c_str(), SDL_MMAP_READ, 0) ? 0 : -1;
                     }});
    // This fails one step later, after the length was read, and must release whatever was opened
    // by then.
    table.push_back({"mapfile_view_refused", WINCE_MAP_VIEW, ENOMEM, nullptr, [](Faults &f) {
                         wince_fail_next(WINCE_MAP_VIEW, ENOMEM);
                         return SDL_mmap_mapfile(f.name.c_str(), SDL_MMAP_READ, 0) ? 0 : -1;
                     }});
    table.push_back(
        {"mapping_object_refused", WINCE_CREATE_MAPPING, ENFILE, nullptr, [](Faults &f) {
             SDL_MMap *mmap = f.open_rw();
             // Armed only after the open, so that the fault falls in the call under test.
             wince_fail_next(WINCE_CREATE_MAPPING, ENFILE);
             SDL_MemSpan *span = SDL_mmap(mmap, -1, SDL_MMAP_READ, 0);
             EXPECT_EQ(span, nullptr);
             EXPECT_NE(mmap->file, INVALID_HANDLE_VALUE) << "file stays held";
             EXPECT_EQ(mmap->mapping, INVALID_HANDLE_VALUE);
             EXPECT_EQ(mmap->spans, 0);
             // The error is saved before the retry and the close, since later calls may change the
             // text that IsReported compares.
             std::string error = sdl_error();
             // The armed fault was used up by the first attempt, so this one reaches the system.
             SDL_MemSpan *retry = SDL_mmap(mmap, -1, SDL_MMAP_READ, 0);
             EXPECT_NE(retry, nullptr) << "the file state allows a retry";
             SDL_munmap(retry);
             SDL_mmap_close(mmap);
             // SDL_SetError takes a format, so the saved text goes through %s; a percent sign in
             // it would otherwise be read as a directive.
             SDL_SetError("%s", error.c_str());
             return span ? 0 : -1;
         }});
    table.push_back({"view_refused", WINCE_MAP_VIEW, EACCES, nullptr, [](Faults &f) {
                         SDL_MMap *mmap = f.open_rw();
                         wince_fail_next(WINCE_MAP_VIEW, EACCES);
                         SDL_MemSpan *span = SDL_mmap(mmap, 10, SDL_MMAP_READ, 0);
                         // Once the mapping object exists the file handle is given up, so a
                         // refused view leaves only the mapping held.
                         EXPECT_EQ(mmap->file, INVALID_HANDLE_VALUE);
                         EXPECT_NE(mmap->mapping, INVALID_HANDLE_VALUE)
                             << "the mapping object made before the view stays";
                         EXPECT_EQ(mmap->spans, 0);
                         SDL_mmap_close(mmap);
                         return span ? 0 : -1;
                     }});
    table.push_back({"unmap_refused", WINCE_UNMAP_VIEW, EFAULT, "untouched", [](Faults &f) {
                         SDL_MMap *mmap = f.open_rw();
                         SDL_MemSpan *span = SDL_mmap(mmap, 10, SDL_MMAP_READ, 0);
                         // Cleared again just before the failing call, because SDL_munmap returns
                         // -1 here without setting an error of its own.
                         SDL_SetError("untouched");
                         wince_fail_next(WINCE_UNMAP_VIEW, EFAULT);
                         int result = SDL_munmap(span);
                         // A refused unmap must change nothing: the span still counts, keeps its
                         // owner and can be read, so the second SDL_munmap can release it.
                         EXPECT_EQ(mmap->spans, 1) << "the span stays live";
                         EXPECT_EQ(span->owner, mmap);
                         EXPECT_EQ(span->data[0], 'b');
                         std::string error = sdl_error();
                         EXPECT_EQ(SDL_munmap(span), 0);
                         EXPECT_EQ(mmap->spans, 0);
                         SDL_mmap_close(mmap);
                         SDL_SetError("%s", error.c_str());
                         return result;
                     }});
    table.push_back({"flush_refused", WINCE_FLUSH_VIEW, EIO, nullptr, [](Faults &f) {
                         SDL_MMap *mmap = f.open_rw();
                         SDL_MemSpan *span = SDL_mmap(mmap, 10, SDL_MMAP_READ | SDL_MMAP_WRITE, 0);
                         // The range 0 to 10 fits the span exactly, so the bounds check passes and
                         // the failure comes from the system's flush.
                         wince_fail_next(WINCE_FLUSH_VIEW, EIO);
                         int result = SDL_mmap_flush(span, 0, 10);
                         SDL_munmap(span);
                         SDL_mmap_close(mmap);
                         return result;
                     }});
    table.push_back({"length_refused", WINCE_GET_FILE_SIZE, EOVERFLOW, nullptr, [](Faults &f) {
                         SDL_MMap *mmap = f.open_rw();
                         wince_fail_next(WINCE_GET_FILE_SIZE, EOVERFLOW);
                         // A value other than 0 shows whether a failed call writes to its output.
                         Uint64 size = 5;
                         int result = SDL_mmap_len(mmap, &size);
                         EXPECT_EQ(size, 5u) << "nothing stored";
                         SDL_mmap_close(mmap);
                         return result;
                     }});
    table.push_back({"position_refused", WINCE_SET_FILE_POINTER, EFBIG, nullptr, [](Faults &f) {
                         SDL_MMap *mmap = f.open_rw();
                         // Truncation first moves the file position and then sets the end of file
                         // there. Failing at the first step must leave the size alone.
                         wince_fail_next(WINCE_SET_FILE_POINTER, EFBIG);
                         int result = SDL_mmap_truncate(mmap, 10);
                         EXPECT_EQ(file_size(f.name), 3u * SDL_mmap_pagesize());
                         SDL_mmap_close(mmap);
                         return result;
                     }});
    table.push_back({"end_of_file_refused", WINCE_SET_END_OF_FILE, ENOSPC, nullptr, [](Faults &f) {
                         SDL_MMap *mmap = f.open_rw();
                         // The position has already moved when this step fails, yet the size is
                         // unchanged and the file handle stays held.
                         wince_fail_next(WINCE_SET_END_OF_FILE, ENOSPC);
                         int result = SDL_mmap_truncate(mmap, 10);
                         EXPECT_EQ(file_size(f.name), 3u * SDL_mmap_pagesize());
                         EXPECT_NE(mmap->file, INVALID_HANDLE_VALUE);
                         SDL_mmap_close(mmap);
                         return result;
                     }});
    table.push_back({"message_text_unavailable", WINCE_FORMAT_MESSAGE, ENOMEM,
                     "Windows error: Unknown", [](Faults &f) {
                         SDL_MMap *mmap = f.open_rw();
                         // Two faults are armed together, one for the call and one for looking up
                         // its message. The failure is still reported, with "Unknown" in place of
                         // the text for EIO.
                         wince_fail_next(WINCE_CREATE_MAPPING, EIO);
                         wince_fail_next(WINCE_FORMAT_MESSAGE, ENOMEM);
                         SDL_MemSpan *span = SDL_mmap(mmap, 10, SDL_MMAP_READ, 0);
                         SDL_mmap_close(mmap);
                         return span ? 0 : -1;
                     }});
    table.push_back({"message_not_convertible", WINCE_WIDE_TO_MULTI_BYTE, EILSEQ,
                     "Windows error: Unknown", [](Faults &f) {
                         SDL_MMap *mmap = f.open_rw();
                         wince_fail_next(WINCE_MAP_VIEW, EIO);
                         // The message text is wide and is converted to bytes on its way into the
                         // SDL error. Opening the file converts the other way, so it could not use
                         // up this fault.
                         wince_fail_next(WINCE_WIDE_TO_MULTI_BYTE, EILSEQ);
                         SDL_MemSpan *span = SDL_mmap(mmap, 10, SDL_MMAP_READ, 0);
                         SDL_mmap_close(mmap);
                         return span ? 0 : -1;
                     }});
    return table;
}

INSTANTIATE_TEST_SUITE_P(Table, FaultTable, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<FaultCase> &info) {
                             return std::string(info.param.what);
                         });

// The re-opening after a mapping object was closed fails: neither handle is
// held, mapping and length fail with system errors, and the next truncation
// opens the file again.
TEST_F(Faults, ReopeningRefusedLeavesNeitherHandle) {
    SDL_MMap *mmap = open_rw();
    // Leaves the file known only through its mapping object, so the truncation must close that and
    // open the file again by name.
    ASSERT_EQ(SDL_munmap(SDL_mmap(mmap, -1, SDL_MMAP_READ, 0)), 0);
    wince_fail_next(WINCE_CREATE_FILE, EMFILE);
    EXPECT_EQ(SDL_mmap_truncate(mmap, 100), -1);
    EXPECT_EQ(sdl_error(), system_error(EMFILE));
    EXPECT_EQ(mmap->file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(mmap->mapping, INVALID_HANDLE_VALUE);
    // Equal to the count taken before the open, which shows that the old mapping was closed and
    // not merely forgotten.
    EXPECT_EQ(open_descriptors(), descriptors);

    // The SDL_MMap itself stays usable: calls on it fail with an error, and no span is counted for
    // the failed mapping.
    EXPECT_EQ(SDL_mmap(mmap, 10, SDL_MMAP_READ, 0), nullptr);
    EXPECT_EQ(sdl_error(), system_error(SYSTEM_NO_FILE_TO_MAP));
    Uint64 size = 0;
    EXPECT_EQ(SDL_mmap_len(mmap, &size), -1);
    EXPECT_EQ(sdl_error(), system_error(SYSTEM_BAD_HANDLE));
    EXPECT_EQ(mmap->spans, 0);

    // The armed fault is spent, so the file is opened again, and the object recovers without a new
    // SDL_mmap_open.
    EXPECT_EQ(SDL_mmap_truncate(mmap, 100), 0) << sdl_error();
    EXPECT_EQ(SDL_mmap_len(mmap, &size), 0);
    EXPECT_EQ(size, 100u);
    SDL_mmap_close(mmap);
    EXPECT_EQ(open_descriptors(), descriptors);
}

// A fault waits through other operations: mapping the file does not use it up, the first flush
// does, and the second flush succeeds.
TEST_F(Faults, ArmedFailureIsUsedOnceAndOnlyByItsOperation) {
    wince_fail_next(WINCE_FLUSH_VIEW, EIO);
    SDL_MemSpan *span = SDL_mmap_mapfile(name.c_str(), SDL_MMAP_READ, 0);
    ASSERT_NE(span, nullptr) << sdl_error();
    EXPECT_EQ(SDL_mmap_flush(span, 0, 1), -1);
    EXPECT_EQ(SDL_mmap_flush(span, 0, 1), 0) << sdl_error();
    EXPECT_EQ(SDL_mmap_freefile(span), 0);
}

} // namespace
