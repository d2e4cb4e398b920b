// Temporary directories and file helpers for the mapped-file tests.
#ifndef MMAP_FIXTURE_H
#define MMAP_FIXTURE_H

#include "mapped_files/SDL_mmap.h"
#include "mapped_files/mmap_record.h"
#include "platform/wince_fault.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// A fresh directory per test, removed with everything in it afterwards; every
// armed failure is disarmed on both sides.
class MmapTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Path of a name inside the directory.
    std::string path(const std::string &name) const;
    // Writes bytes to a new file and returns its path.
    std::string write_file(const std::string &name, const std::string &bytes) const;
    // A sparse file of the given size (holes read as zero bytes).
    std::string sparse_file(const std::string &name, uint64_t size) const;

    std::string dir;
};

std::string read_file(const std::string &path);
uint64_t file_size(const std::string &path);
// Pages from one possible view offset to the next: the system's allocation
// granularity (64 KiB) in pages of SDL_mmap_pagesize().
Uint32 view_step();
// Number of descriptors (handles) this process holds open.
int open_descriptors();
std::string sdl_error();
// What set_system_error makes of the system's code.
std::string system_error(DWORD code);

#endif
