// Listing a folder for the library, beside its target with PASS or MISS.
//
//     library_bench [folder to make the test folders in]
//
// Makes a folder of 10,000 books (and a few subfolders and other files), and
// one of 100,000 books, in a new folder under the one named (else $TMPDIR,
// else /tmp), and lists each as the library does: read, kept, sorted in
// natural order. Beside it, in the same run: the system's listing alone
// (os_list_folder, nothing kept or sorted) and GNU ls sorting by version
// (`ls -1v`, a program started for each run). The fastest of seven runs of
// each counts; the folders are listed once first, so all runs read a warm
// cache.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <random>
#include <string>

#include "app/library/library.h"

namespace {

const double LIST_TARGET_MS = 100.0; // 10,000 books
const int RUNS = 7;

double now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec * 1e-6;
}

std::string processor() {
    FILE *info = fopen("/proc/cpuinfo", "r");
    char line[512];
    std::string name = "unknown processor";
    while (info && fgets(line, sizeof line, info)) {
        const char *colon = strchr(line, ':');
        if (colon && strncmp(line, "model name", 10) == 0) {
            name = colon + 2;
            name.erase(name.find_last_not_of("\n") + 1);
            break;
        }
    }
    if (info)
        fclose(info);
    return name;
}

// Names as a shelf of books has them: authors, titles, numbered volumes
// and chapters, mixed case, a few of them not UTF-8.
std::string book_name(std::mt19937 &rng, int i) {
    static const char *const authors[] = {"Tolstoy",
                                          "austen",
                                          "Dickens",
                                          "Cao Xueqin",
                                          "\xD0\x93\xD0\xBE\xD0\xB3\xD0\xBE\xD0\xBB\xD1\x8C",
                                          "Murasaki",
                                          "eliot",
                                          "Hugo"};
    static const char *const titles[] = {"War and Peace",
                                         "Emma",
                                         "bleak house",
                                         "Chapter",
                                         "Volume",
                                         "Notes",
                                         "\xE7\xBA\xA2\xE6\xA5\xBC\xE6\xA2\xA6",
                                         "Les Mis\xE9rables"};
    std::string name = authors[rng() % 8];
    name += " - ";
    name += titles[rng() % 8];
    name += " " + std::to_string(rng() % 500) + "." + std::to_string(i);
    name += rng() % 4 ? ".txt" : ".TXT";
    return name;
}

bool make_folder(const std::string &path, int books, std::mt19937 &rng) {
    if (mkdir(path.c_str(), 0700) != 0)
        return false;
    int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (folder < 0)
        return false;
    for (int i = 0; i < books; i++) {
        int made = openat(folder, book_name(rng, i).c_str(), O_WRONLY | O_CREAT, 0600);
        if (made < 0)
            return false;
        close(made);
    }
    for (int i = 0; i < books / 100; i++) {
        std::string other = "Series " + std::to_string(i);
        if (mkdirat(folder, other.c_str(), 0700) != 0)
            return false;
        int made = openat(folder, (other + ".md").c_str(), O_WRONLY | O_CREAT, 0600);
        if (made >= 0)
            close(made);
    }
    close(folder);
    return true;
}

int count_entry(void *arg, const OsEntry *entry) {
    (void)entry;
    ++*(long *)arg;
    return 0;
}

double best_of(double (*run)(const std::string &), const std::string &folder) {
    double best = 1e30;
    run(folder);
    for (int i = 0; i < RUNS; i++) {
        double took = run(folder);
        best = took < best ? took : best;
    }
    return best;
}

Sint32 listed, left_out;

double library_run(const std::string &folder) {
    LibraryList list;
    library_list_init(&list);
    double start = now_ms();
    int result = library_list_folder(&list, folder.c_str());
    double took = now_ms() - start;
    listed = result == 0 ? list.count : -1;
    left_out = list.more;
    library_list_free(&list);
    return took;
}

double system_run(const std::string &folder) {
    long count = 0;
    double start = now_ms();
    os_list_folder(folder.c_str(), count_entry, &count);
    return now_ms() - start;
}

double ls_run(const std::string &folder) {
    std::string command = "ls -1v -- '" + folder + "' > /dev/null";
    double start = now_ms();
    int status = system(command.c_str());
    double took = now_ms() - start;
    return status == 0 ? took : -1;
}

void measure(const char *what, const std::string &folder, double target) {
    double ours = best_of(library_run, folder);
    double system_alone = best_of(system_run, folder);
    double ls = best_of(ls_run, folder);
    printf("%s: %d entries listed%s\n", what, (int)listed, left_out ? " (the rest left out)" : "");
    printf("  library_list_folder     %8.2f ms", ours);
    if (target > 0)
        printf("   target <= %.0f ms   %s", target, ours <= target ? "PASS" : "MISS");
    printf("\n  os_list_folder alone    %8.2f ms\n", system_alone);
    if (ls >= 0)
        printf("  ls -1v                  %8.2f ms (a program started each run)\n", ls);
}

void remove_tree(const std::string &path) {
    std::string command = "rm -rf -- '" + path + "'";
    if (system(command.c_str()) != 0)
        printf("could not remove %s\n", path.c_str());
}

} // namespace

int main(int argc, char **argv) {
    const char *tmp = getenv("TMPDIR");
    std::string base = argc > 1 ? argv[1] : tmp && *tmp ? tmp : "/tmp";
    std::string work = base + "/library-bench-XXXXXX";
    if (!mkdtemp(&work[0])) {
        printf("cannot make a folder in %s\n", base.c_str());
        return 1;
    }
    printf("processor: %s\n", processor().c_str());
    std::mt19937 rng(16);
    std::string ten = work + "/ten-thousand", hundred = work + "/hundred-thousand";
    if (!make_folder(ten, 10000, rng) || !make_folder(hundred, 100000, rng)) {
        printf("cannot make the test folders in %s\n", work.c_str());
        remove_tree(work);
        return 1;
    }
    measure("10,000 books", ten, LIST_TARGET_MS);
    measure("100,000 books", hundred, 0);
    remove_tree(work);
    return 0;
}
