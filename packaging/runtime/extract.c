/* Extracting the image into a folder with squashfuse's reader: folders, files and symbolic links with
   their permission bits (no owners, no set-id bits, no device files). */
#define _GNU_SOURCE
#include "runtime.h"

#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Folder modes are set at the end, so that read-only folders can still be filled. */
struct folder_mode {
  char* path;
  mode_t mode;
};
static struct folder_mode* folders;
static size_t folder_count, folder_capacity;

/* Doubles the array when it is full (64, 128, 256 and so on). The result of realloc goes into its
   own variable first, so a failure leaves the old array and its paths reachable. */
static bool remember_folder(const char* path, mode_t mode) {
  if (folder_count == folder_capacity) {
    size_t capacity = folder_capacity ? folder_capacity * 2 : 64;
    struct folder_mode* grown = realloc(folders, capacity * sizeof *grown);
    if (!grown) return false;
    folders = grown, folder_capacity = capacity;
  }
  folders[folder_count].path = strdup(path);
  folders[folder_count].mode = mode;
  return folders[folder_count++].path != NULL;
}

/* A pattern selects the paths it matches and everything inside them. */
static bool selected(const char* pattern, const char* path) {
  /* Without a pattern the whole image is wanted. */
  if (!pattern) return true;
  char prefix[PATH_MAX];
  snprintf(prefix, sizeof prefix, "%s", path);
  /* Tries the path, then each of its parents. With pattern "usr/lib" and path "usr/lib/a/b.so" the
     tries are "usr/lib/a/b.so", "usr/lib/a" and "usr/lib", which matches. With flags 0 a "*" in
     the pattern also matches slashes. */
  for (;;) {
    if (fnmatch(pattern, prefix, 0) == 0) return true;
    char* slash = strrchr(prefix, '/');
    if (!slash) return false;
    *slash = '\0';
  }
}

/* An entry must be one plain path component. An empty name, "." or "..", or a name with a slash
   would make the joined path point somewhere other than a new entry in its folder. */
static bool safe_name(const char* name) {
  return name[0] && strcmp(name, ".") != 0 && strcmp(name, "..") != 0 && !strchr(name, '/');
}

static void make_parents(char* path) {
  /* Cuts the path at each slash in turn and puts the slash back. The search starts at path + 1 so
     that the leading slash of an absolute path does not yield an empty name. Results of mkdir are
     ignored because most parents usually exist already; a real failure shows up when the entry
     itself is created. */
  for (char* slash = strchr(path + 1, '/'); slash; slash = strchr(slash + 1, '/')) {
    *slash = '\0';
    mkdir(path, 0755);
    *slash = '/';
  }
}

static bool remove_existing(const char* path) {
  struct stat st;
  /* lstat looks at a symbolic link itself, so the link is removed and not its target. A folder
     goes only if it is empty. */
  if (lstat(path, &st) != 0) return true;
  return S_ISDIR(st.st_mode) ? rmdir(path) == 0 : unlink(path) == 0;
}

static bool copy_file(sqfs* fs, sqfs_inode* inode, const char* path, mode_t mode) {
  /* O_EXCL relies on extract_entry having removed whatever stood at this path. The file stays
     private at 0600 until its contents are complete. */
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  static char buffer[1 << 17];
  sqfs_off_t done = 0, total = (sqfs_off_t)inode->xtra.reg.file_size;
  while (done < total) {
    /* A file of 300,000 bytes is copied in reads of 131,072, 131,072 and 37,856 bytes. The reader
       changes n to what it delivered; zero is treated as damage, since the loop would otherwise
       never advance. */
    sqfs_off_t n = total - done < (sqfs_off_t)sizeof buffer ? total - done : (sqfs_off_t)sizeof buffer;
    if (sqfs_read_range(fs, inode, done, &n, buffer) != SQFS_OK || n <= 0) {
      close(fd);
      errno = EIO;
      return false;
    }
    for (sqfs_off_t written = 0; written < n;) {
      ssize_t w = write(fd, buffer + written, (size_t)(n - written));
      if (w < 0) {
        close(fd);
        return false;
      }
      written += w;
    }
    done += n;
  }
  /* fchmod sets the exact bits, which the umask would have trimmed at open. The file is closed
     even when that fails, and close itself can report a late write error. */
  bool ok = fchmod(fd, mode) == 0;
  return close(fd) == 0 && ok;
}

static bool make_symlink(sqfs* fs, sqfs_inode* inode, const char* path) {
  char target[PATH_MAX];
  size_t size = 0;
  /* The first call, without a buffer, only asks for the size needed, so an overlong target is
     refused and not cut short. */
  if (sqfs_readlink(fs, inode, NULL, &size) != SQFS_OK || size >= sizeof target) {
    errno = EIO;
    return false;
  }
  size = sizeof target;
  if (sqfs_readlink(fs, inode, target, &size) != SQFS_OK) {
    errno = EIO;
    return false;
  }
  return symlink(target, path) == 0;
}

/* Returns false with errno set for image_extract's message, where EIO stands for a damaged image. */
static bool extract_entry(sqfs* fs, sqfs_traverse* walk, const char* dest, bool make_parent_folders) {
  char path[PATH_MAX];
  if (snprintf(path, sizeof path, "%s/%s", dest, walk->path) >= (int)sizeof path) {
    errno = ENAMETOOLONG;
    return false;
  }
  sqfs_inode inode;
  if (sqfs_inode_get(fs, &inode, walk->entry.inode) != SQFS_OK) {
    errno = EIO;
    return false;
  }
  if (make_parent_folders) make_parents(path);
  /* Keeps the permission and sticky bits: 04755 becomes 0755. */
  mode_t mode = inode.base.mode & 07777 & ~(mode_t)(S_ISUID | S_ISGID);
  if (S_ISDIR(inode.base.mode)) {
    struct stat st;
    /* A folder left by an earlier extraction is kept and opened to its owner so that it can be
       filled; a link to a folder fails this test and is replaced by a real one. */
    if (lstat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
      chmod(path, st.st_mode | S_IRWXU);
    } else if (!remove_existing(path) || mkdir(path, 0700) != 0) {
      return false;
    }
    /* The walk reaches a folder before its contents, so its final mode has to wait. */
    return remember_folder(path, mode);
  }
  if (!S_ISREG(inode.base.mode) && !S_ISLNK(inode.base.mode)) return true; /* devices, pipes, sockets */
  if (!remove_existing(path)) return false;
  return S_ISREG(inode.base.mode) ? copy_file(fs, &inode, path, mode) : make_symlink(fs, &inode, path);
}

long image_extract(const struct appimage* image, const char* dest, const char* pattern) {
  sqfs fs;
  if (!image_open(image, &fs)) return -1;
  /* An existing folder is fine: run_extracted passes one it has just made, and squashfs-root may
     remain from before. */
  if (mkdir(dest, 0755) != 0 && errno != EEXIST) {
    say("cannot create %s: %s", dest, strerror(errno));
    return -1;
  }
  sqfs_traverse walk;
  sqfs_err err = sqfs_traverse_open(&walk, &fs, sqfs_inode_root(&fs));
  bool ok = err == SQFS_OK;
  long count = 0;
  while (ok && sqfs_traverse_next(&walk, &err)) {
    /* The walk reports a folder a second time when it leaves it; that visit is skipped so the
       folder is not extracted or counted twice. */
    if (walk.dir_end || !selected(pattern, walk.path)) continue;
    int sig = termination_pending();
    if (sig) {
      say("extraction stopped by signal %d", sig);
      ok = false;
    } else if (!safe_name(walk.entry.name)) {
      say("the image is damaged: it holds an entry named \"%s\"", walk.entry.name);
      ok = false;
    } else if (!extract_entry(&fs, &walk, dest, pattern != NULL)) {
      say("cannot extract %s: %s%s", walk.path, strerror(errno), errno == EIO ? " (the image is damaged)" : "");
      ok = false;
    }
    count += ok;
  }
  /* The walk ends with false both after the last entry and on a read error; only err tells the two
     apart. */
  if (ok && err != SQFS_OK) {
    say("the image is damaged: its folders cannot be read");
    ok = false;
  }
  sqfs_traverse_close(&walk);
  sqfs_destroy(&fs);
  /* Goes backwards so that inner folders get their modes before outer ones; an outer folder that
     lost its search bit first would block the way to them. This also runs after a failure, and
     leaves the list empty for another call. */
  while (folder_count > 0) {
    struct folder_mode* folder = &folders[--folder_count];
    chmod(folder->path, folder->mode);
    free(folder->path);
  }
  return ok ? count : -1;
}

static int open_up(const char* path, const struct stat* st, int type, struct FTW* where) {
  (void)where;
  /* Removing an entry needs write permission on its folder, so a read-only 0555 folder becomes
     0755 here. */
  if (type == FTW_D) chmod(path, (st->st_mode & 07777) | S_IRWXU);
  return 0;
}

static int remove_one(const char* path, const struct stat* st, int type, struct FTW* where) {
  (void)st, (void)where;
  /* Returning 0 even after a failure keeps the walk going, so as much as possible is removed;
     remove_tree checks the outcome. */
  if (type == FTW_DP) rmdir(path);
  else unlink(path);
  return 0;
}

bool remove_tree(const char* path) {
  /* Two walks are needed: the first visits folders before their contents to open them up, the
     second after their contents, when they are empty. FTW_PHYS keeps both from following links out
     of the tree. */
  nftw(path, open_up, 16, FTW_PHYS);
  nftw(path, remove_one, 16, FTW_PHYS | FTW_DEPTH);
  if (access(path, F_OK) == 0) {
    say("cannot remove the temporary folder %s", path);
    return false;
  }
  return true;
}
