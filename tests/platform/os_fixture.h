// The fixture of the operating-system seam's tests: a folder of the test's
// own, and environment variables set for one test only.
#ifndef OS_FIXTURE_H
#define OS_FIXTURE_H

#include "platform/os.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/support/system_test.h"

#ifdef _WIN32
// GetTempPathW's folder, then the state folder.
const int TEMPORARY_PLACES = 2;
// GetTempPathW returns its folder with a trailing backslash.
const bool TEMPORARY_FOLDER_ENDS_WITH_SEPARATOR = true;
const bool TEMPORARY_FILE_NAMED_WHILE_OPEN = true;
#else
// $TMPDIR, /var/tmp, /tmp.
const int TEMPORARY_PLACES = 3;
const bool TEMPORARY_FOLDER_ENDS_WITH_SEPARATOR = false;
// A POSIX system lets an open file exist without a name.
const bool TEMPORARY_FILE_NAMED_WHILE_OPEN = false;
#endif

// SetUp makes the folder, the helpers build names and files inside it, and TearDown puts the
// environment back before removing everything. Variables must be changed through env(), or they
// stay changed for later tests.
class Os : public testing::Test {
  protected:
    std::string dir;
    // Each changed variable's value from before the test. "\x01" marks one that was unset, since
    // an empty string is a value a variable can have.
    std::map<std::string, std::string> saved;

    void SetUp() override {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        ASSERT_FALSE(error) << error.message();
        std::random_device seed;
        // A name already taken makes create_directory return false without an error, so the loop
        // tries another number; dir stays empty until one succeeds.
        for (int attempt = 0; attempt < 100 && dir.empty(); attempt++) {
            std::filesystem::path candidate = base / ("lectov-os-" + std::to_string(seed()));
            if (std::filesystem::create_directory(candidate, error))
                dir = candidate.string();
        }
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        for (auto &kept : saved)
            set_environment(kept.first.c_str(),
                            kept.second == "\x01" ? nullptr : kept.second.c_str());
        std::error_code error;
        // Gives the owner's rights back first, since a folder left without them could not be
        // emptied. Errors here are passed over; the check below looks at the removal's own result.
        for (auto &entry : std::filesystem::recursive_directory_iterator(dir, error))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(dir, error);
        EXPECT_FALSE(error) << error.message();
    }
    // Set for this test only; null unsets.
    void env(const char *name, const char *value) {
        // Saves on the first change alone; a second call for the same name would otherwise record
        // the test's own value.
        if (!saved.count(name)) {
            const char *old = getenv(name);
            saved[name] = old ? old : "\x01";
        }
        set_environment(name, value);
    }
    std::string path(const std::string &name) const {
        return dir + (char)std::filesystem::path::preferred_separator + name;
    }
    void write(const std::string &name, const std::string &bytes) {
        FILE *f = fopen(path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        // The callback captures nothing and reaches the vector through its void pointer argument.
        os_list_folder(
            dir.c_str(),
            [](void *arg, const OsEntry *entry) {
                ((std::vector<std::string> *)arg)->push_back(entry->name);
                return 0;
            },
            &found);
        // Folder order is not defined, so sorting makes the result comparable.
        std::sort(found.begin(), found.end());
        return found;
    }
};

#endif
