/*
 * Builds mapping objects and views over mmap. CreateFileMappingW moves the descriptor from a file
 * record into a mapping record together with the file's size; MapViewOfFile maps from an offset to
 * that size and enters the view in a list. UnmapViewOfFile and FlushViewOfFile look the view up
 * there, so they accept only addresses that came from MapViewOfFile and are still mapped.
 */
#include "platform/wince_internal.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

/* Live views, newest first: munmap and msync need the extent that
 * UnmapViewOfFile and FlushViewOfFile are not given. */
struct WinceView {
    unsigned char *base;
    size_t length;
    WinceView *next;
};

static WinceView *views = NULL;

/* Views start on 64 KiB, as on Windows, or on the page where pages are
 * larger. */
#define WINCE_GRANULARITY 65536u

void GetSystemInfo(SYSTEM_INFO *info) {
    info->dwPageSize = (DWORD)sysconf(_SC_PAGESIZE);
    // With 4 KiB pages this is 65536. Larger pages win because mmap needs offsets that are
    // multiples of the page size.
    info->dwAllocationGranularity =
        info->dwPageSize > WINCE_GRANULARITY ? info->dwPageSize : WINCE_GRANULARITY;
}

HANDLE CreateFileMappingW(HANDLE handle, void *, DWORD protect, DWORD max_size_high,
                          DWORD max_size_low, LPCWSTR name) {
    if (wince_fault_hit(WINCE_CREATE_MAPPING))
        return NULL;
    WinceFile *file = wince_file_of(handle);
    if (file == NULL) {
        wince_set_last_error(EBADF);
        return NULL;
    }
    if ((protect != PAGE_READONLY && protect != PAGE_READWRITE) || max_size_high != 0 ||
        max_size_low != 0 || name != NULL) {
        wince_set_last_error(EINVAL);
        return NULL;
    }
    if (protect == PAGE_READWRITE && !file->writable) {
        wince_set_last_error(EACCES);
        return NULL;
    }
    struct stat status;
    if (fstat(file->fd, &status) != 0) {
        wince_set_last_error((DWORD)errno);
        return NULL;
    }
    // mmap cannot map a length of 0, so an empty file is refused before there is an object.
    if (status.st_size == 0) {
        wince_set_last_error(ENODATA);
        return NULL;
    }
    WinceMapping *mapping = (WinceMapping *)malloc(sizeof *mapping);
    if (mapping == NULL) {
        wince_set_last_error(ENOMEM);
        return NULL;
    }
    // Nothing can fail any more from here. Each refusal above leaves the file record alone, so
    // after a failure the caller still owns the file handle and must close it.
    mapping->kind = WINCE_KIND_MAPPING;
    mapping->fd = file->fd;
    mapping->writable = protect == PAGE_READWRITE;
    mapping->random_access = file->random_access;
    // Later views use this size and do not ask the file again.
    mapping->size = status.st_size;
    /* The mapping object takes the file over. */
    free(file);
    return mapping;
}

BOOL VirtualUnlock(LPVOID address, size_t size) {
    if (madvise(address, size, MADV_DONTNEED) != 0) {
        wince_set_last_error((DWORD)errno);
        return 0;
    }
    return 1;
}

static int view_protection(DWORD access, bool writable) {
    if (access == FILE_MAP_READ)
        return PROT_READ;
    // Write access includes reading. The result -1 can stand for a refusal because it is no valid
    // combination of PROT_ flags.
    if (access == FILE_MAP_WRITE || access == (FILE_MAP_READ | FILE_MAP_WRITE))
        return writable ? PROT_READ | PROT_WRITE : -1;
    return -1;
}

LPVOID MapViewOfFile(HANDLE handle, DWORD access, DWORD offset_high, DWORD offset_low,
                     size_t bytes) {
    if (wince_fault_hit(WINCE_MAP_VIEW))
        return NULL;
    WinceMapping *mapping = wince_mapping_of(handle);
    if (mapping == NULL) {
        wince_set_last_error(EBADF);
        return NULL;
    }
    int protection = view_protection(access, mapping->writable);
    if (protection < 0) {
        // Only an access of 0 counts as a bad argument; every other refused access is reported as
        // EACCES.
        wince_set_last_error(access == 0 ? EINVAL : EACCES);
        return NULL;
    }
    uint64_t offset = ((uint64_t)offset_high << 32) | offset_low;
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    // For a file of 200000 bytes and a granularity of 65536, offset 131072 is accepted and leaves
    // an extent of 68928 bytes; 262144 is past the end and 4096 is not aligned.
    if (bytes != 0 || offset >= (uint64_t)mapping->size ||
        offset % system.dwAllocationGranularity != 0) {
        wince_set_last_error(EINVAL);
        return NULL;
    }
    /* Where size_t is 32 bits, a view past 4 GiB is refused as too large for
     * the address space rather than cut to its extent's low word. */
    uint64_t extent = (uint64_t)mapping->size - offset;
    if (extent > SIZE_MAX) {
        wince_set_last_error(ENOMEM);
        return NULL;
    }
    // Allocated before the mapping is made, so running out of memory leaves nothing to unmap.
    WinceView *view = (WinceView *)malloc(sizeof *view);
    if (view == NULL) {
        wince_set_last_error(ENOMEM);
        return NULL;
    }
    size_t length = (size_t)extent;
    // MAP_SHARED makes writes through the view reach the file.
    void *base = mmap(NULL, length, protection, MAP_SHARED, mapping->fd, (off_t)offset);
    if (base == MAP_FAILED) {
        wince_set_last_error((DWORD)errno);
        free(view);
        return NULL;
    }
    // This is a hint only, so its result does not matter to the view.
    if (mapping->random_access)
        madvise(base, length, MADV_RANDOM);
    view->base = (unsigned char *)base;
    view->length = length;
    view->next = views;
    views = view;
    return base;
}

// Returns the link that points to the view rather than the view, so the caller can unlink the
// first and later ones alike. Without a match it is the link that holds NULL.
static WinceView **view_link_at(LPCVOID base) {
    WinceView **link = &views;
    while (*link != NULL && (*link)->base != base)
        link = &(*link)->next;
    return link;
}

static WinceView *view_containing(const unsigned char *address) {
    for (WinceView *view = views; view != NULL; view = view->next)
        if (address >= view->base && address < view->base + view->length)
            return view;
    return NULL;
}

BOOL UnmapViewOfFile(LPCVOID base) {
    if (wince_fault_hit(WINCE_UNMAP_VIEW))
        return 0;
    WinceView **link = view_link_at(base);
    WinceView *view = *link;
    if (view == NULL) {
        wince_set_last_error(EINVAL);
        return 0;
    }
    // The record is unlinked only once munmap has succeeded, so a view that could not be unmapped
    // can still be found.
    if (munmap(view->base, view->length) != 0) {
        wince_set_last_error((DWORD)errno);
        return 0;
    }
    *link = view->next;
    free(view);
    return 1;
}

BOOL FlushViewOfFile(LPCVOID address, size_t bytes) {
    if (wince_fault_hit(WINCE_FLUSH_VIEW))
        return 0;
    const unsigned char *first = (const unsigned char *)address;
    WinceView *view = view_containing(first);
    // Counts from the address to the end of its view; a longer range is refused rather than
    // shortened.
    size_t available = view != NULL ? (size_t)(view->base + view->length - first) : 0;
    if (view == NULL || bytes > available) {
        wince_set_last_error(EINVAL);
        return 0;
    }
    if (bytes == 0)
        bytes = available;
    /* msync wants a page-aligned start. */
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    // The view's base is page-aligned, so the offset within the view gives the distance to the
    // page start. With 4096-byte pages, 100 bytes at offset 5000 have a lead of 904, and 1004
    // bytes are written back from offset 4096.
    size_t lead = (size_t)(first - view->base) % page;
    if (msync((void *)(first - lead), bytes + lead, MS_SYNC) != 0) {
        wince_set_last_error((DWORD)errno);
        return 0;
    }
    return 1;
}
