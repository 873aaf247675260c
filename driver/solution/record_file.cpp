#include "record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Copies path into buffer; false with ENAMETOOLONG when it does not fit.
bool CopyPath(const char* path, char buffer[RECORD_FILE_PATH_SIZE]) {
    if (strlen(path) >= RECORD_FILE_PATH_SIZE) {
        errno = ENAMETOOLONG;
        return false;
    }
    strcpy(buffer, path);
    return true;
}

// The folder of path ("." for a bare name, "/" for a name in the root).
bool FolderOf(const char* path, char folder[RECORD_FILE_PATH_SIZE]) {
    if (!CopyPath(path, folder)) return false;
    char* slash = strrchr(folder, '/');
    if (slash == nullptr)
        strcpy(folder, ".");
    else
        slash[slash == folder ? 1 : 0] = 0;
    return true;
}

// mkdir for one folder; one that is there already is fine, anything else there is no folder.
bool MakeFolder(const char* path) {
    if (mkdir(path, 0777) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat status;
    if (stat(path, &status) == 0 && S_ISDIR(status.st_mode)) return true;
    errno = ENOTDIR;
    return false;
}

bool WriteAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

// A new file without a name in folder (O_TMPFILE): a process killed while writing it leaves
// nothing behind. -2 where the system or the file system has no such files (the caller then
// uses a named one), -1 with errno for any other failure.
int OpenNameless(const char* folder) {
#ifdef O_TMPFILE
    if (access("/proc/self/fd", X_OK) != 0) return -2;  // the name it is linked in by
    const int fd = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // Kernels and file systems without them say so in one of these ways.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) return -2;
    return fd;
#else
    (void)folder;
    return -2;
#endif
}

bool LinkNameless(int fd, const char* path) {
    char self[64];
    snprintf(self, sizeof(self), "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0;
}

// A new named file beside path, "<folder>/.<name>.XXXXXX", with the mode a created file gets.
int OpenNamed(const char* path, char temp[RECORD_FILE_PATH_SIZE]) {
    char folder[RECORD_FILE_PATH_SIZE];
    if (!FolderOf(path, folder)) return -1;
    const char* slash = strrchr(path, '/');
    const char* name = slash == nullptr ? path : slash + 1;
    const int n = snprintf(temp, RECORD_FILE_PATH_SIZE, "%s/.%s.XXXXXX", folder, name);
    if (n < 0 || size_t(n) >= RECORD_FILE_PATH_SIZE) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = mkostemp(temp, O_CLOEXEC);
    if (fd < 0) return -1;
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return fd;
}

// Renames temp to path unless path exists (EEXIST then).
bool RenameNoReplace(const char* temp, const char* path) {
    if (renameat2(AT_FDCWD, temp, AT_FDCWD, path, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that rename: a second name, which fails if one is there.
    if (link(temp, path) != 0) return false;
    unlink(temp);
    return true;
}

}  // namespace

bool MakeFolders(const char* path) {
    char buffer[RECORD_FILE_PATH_SIZE];
    if (!CopyPath(path, buffer)) return false;
    for (char* p = buffer + 1; *p; ++p) {
        if (*p != '/') continue;
        *p = 0;
        const bool made = MakeFolder(buffer);
        *p = '/';
        if (!made) return false;
    }
    return MakeFolder(buffer);
}

bool MakeParentFolders(const char* path) {
    char folder[RECORD_FILE_PATH_SIZE];
    return FolderOf(path, folder) && MakeFolders(folder);
}

bool CanCreateFilesIn(const char* path) {
    int fd = OpenNameless(path);
    if (fd == -1) return false;
    if (fd >= 0) return close(fd) == 0;
    char probe[RECORD_FILE_PATH_SIZE], name[RECORD_FILE_PATH_SIZE];
    const int n = snprintf(name, sizeof(name), "%s/probe", path);
    if (n < 0 || size_t(n) >= sizeof(name)) {
        errno = ENAMETOOLONG;
        return false;
    }
    fd = OpenNamed(name, probe);
    if (fd < 0) return false;
    close(fd);
    unlink(probe);
    return true;
}

bool WriteWholeFile(const char* path, const void* bytes, size_t size, bool replace) {
    const char* data = static_cast<const char*>(bytes);
    char folder[RECORD_FILE_PATH_SIZE];
    if (!FolderOf(path, folder)) return false;
    // Only a named file can replace another in one step.
    int fd = replace ? -2 : OpenNameless(folder);
    if (fd == -1) return false;
    if (fd >= 0) {
        bool ok = WriteAll(fd, data, size) && LinkNameless(fd, path);
        int error = errno;
        if (close(fd) != 0 && ok) {  // a late write error: the file is not whole
            error = errno;
            unlink(path);
            ok = false;
        }
        errno = error;
        return ok;
    }
    char temp[RECORD_FILE_PATH_SIZE];
    fd = OpenNamed(path, temp);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, data, size);
    if (close(fd) != 0 && ok) ok = false;
    if (ok) ok = replace ? rename(temp, path) == 0 : RenameNoReplace(temp, path);
    if (!ok) {
        const int error = errno;
        unlink(temp);
        errno = error;
    }
    return ok;
}
