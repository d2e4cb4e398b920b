/* Listing a folder on a POSIX system. */
#include "platform/os.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

/* The entry's own type where the file system gives it; a link, or a type it
 * does not give, is looked at through the link. */
static int os_entry_kind(DIR *folder, const struct dirent *entry) {
    struct stat status;
#ifdef _DIRENT_HAVE_D_TYPE
    if (entry->d_type == DT_REG)
        return OS_ENTRY_FILE;
    if (entry->d_type == DT_DIR)
        return OS_ENTRY_FOLDER;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return OS_ENTRY_OTHER;
#endif
    if (fstatat(dirfd(folder), entry->d_name, &status, 0) != 0)
        return OS_ENTRY_OTHER;
    if (S_ISREG(status.st_mode))
        return OS_ENTRY_FILE;
    return S_ISDIR(status.st_mode) ? OS_ENTRY_FOLDER : OS_ENTRY_OTHER;
}

int os_list_folder(const char *path, OsVisit visit, void *arg) {
    DIR *folder = opendir(path);
    if (!folder)
        return -1;
    for (;;) {
        errno = 0;
        struct dirent *entry = readdir(folder);
        if (!entry) {
            int saved = errno;
            closedir(folder);
            errno = saved;
            return saved ? -1 : 0;
        }
        const char *name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        OsEntry seen = {name, os_entry_kind(folder, entry), name[0] == '.'};
        if (visit(arg, &seen))
            break;
    }
    closedir(folder);
    return 0;
}
