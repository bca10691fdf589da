/* Stops the program dead (SIGKILL) just before its Nth file operation below one folder, for
 * bench/kill_points.py. Loaded with LD_PRELOAD; set by the environment:
 *   QUILLMERE_KILL_UNDER  the folder whose files count (the data folder, the program's folder)
 *   QUILLMERE_KILL_AT     the operation to stop at (1 is the first); unset or 0: never stop
 *   QUILLMERE_KILL_COUNT  a file that receives, at exit, how many operations the run made
 * An operation is anything that changes a file there: an open for writing, a write, an fsync, a
 * truncation, a rename, a link, an unlink, a new or removed folder, a change of mode, a close of a
 * file opened for writing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

/* Wraps the C library's file calls, counts those that concern one folder, and passes the call on
   to the next definition in load order. The constructor reads the folder and the stopping point
   from the environment into shared variables when the library is loaded. Open wrappers decide by
   path and mark the new descriptor in a table; calls that take a descriptor consult only that
   table, while renames, links, removals and the like test their paths directly. Counting comes
   before the real call, so the operation the process is killed at has not taken place. */
static char under[PATH_MAX];
static size_t under_length;
static long stop_at;
static long counted;
static unsigned char tracked[65536]; /* descriptors opened for writing below the folder */

/* The atomic add hands each caller its own number, so with several threads exactly one call can
   match the stopping point. With stop_at 3, two operations have been passed on and the third never
   reaches the real function. SIGKILL cannot be caught, so no exit handler runs and stdio buffers
   are not flushed. */
static void count_operation(void) {
  long n = __atomic_add_fetch(&counted, 1, __ATOMIC_SEQ_CST);
  if (stop_at > 0 && n == stop_at) syscall(SYS_kill, getpid(), SIGKILL);
}

static void write_count(void) {
  const char* file = getenv("QUILLMERE_KILL_COUNT");
  if (file == NULL) return;
  char text[32];
  int length = snprintf(text, sizeof text, "%ld\n", counted);
  /* Raw system calls go past the wrappers here, so saving the count neither adds to it nor
     triggers the kill. */
  int fd = (int)syscall(SYS_openat, AT_FDCWD, file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  syscall(SYS_write, fd, text, (size_t)length);
  syscall(SYS_close, fd);
}

__attribute__((constructor)) static void start(void) {
  const char* folder = getenv("QUILLMERE_KILL_UNDER");
  /* realpath needs an existing folder and gives an absolute name without symbolic links or a
     trailing slash. If it fails or the variable is unset, the length stays 0 and below() rejects
     every path, so nothing is counted. */
  if (folder != NULL && realpath(folder, under) != NULL) under_length = strlen(under);
  const char* at = getenv("QUILLMERE_KILL_AT");
  stop_at = at != NULL ? atol(at) : 0;
  atexit(write_count);
}

/* Whether a path (relative to `dirfd`) lies below the folder. */
static int below(int dirfd, const char* path) {
  if (under_length == 0 || path == NULL) return 0;
  char full[PATH_MAX * 2];
  if (path[0] == '/') {
    snprintf(full, sizeof full, "%s", path);
  } else {
    char base[PATH_MAX];
    if (dirfd == AT_FDCWD) {
      if (getcwd(base, sizeof base) == NULL) return 0;
    } else {
      char link[64];
      snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
      /* readlink adds no terminator, so one byte is kept back for the one written below. */
      ssize_t n = readlink(link, base, sizeof base - 1);
      if (n < 0) return 0;
      base[n] = '\0';
    }
    snprintf(full, sizeof full, "%s/%s", base, path);
  }
  /* The character after the prefix must end a path component. With the folder /tmp/data,
     /tmp/data/x and /tmp/data itself match, but /tmp/database has 'b' at index 9 and does not. The
     index is in range because the prefix comparison has succeeded first. */
  return strncmp(full, under, under_length) == 0 && (full[under_length] == '/' || full[under_length] == '\0');
}

/* O_RDONLY is 0 on Linux, so a plain read yields 0 here, while O_RDONLY with O_CREAT still counts
   because it may create the file. */
static int writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

static void track(int fd) {
  /* A failed open gives -1 and is ignored. Descriptors beyond the table are not marked, so later
     calls on them are not counted. */
  if (fd >= 0 && fd < (int)sizeof tracked) tracked[fd] = 1;
}
static int is_tracked(int fd) { return fd >= 0 && fd < (int)sizeof tracked && tracked[fd]; }

/* RTLD_NEXT finds the definition after this library's own; calling the plain name instead would
   recurse into the wrapper. The pointer is static, so the lookup result is kept for later calls. */
#define REAL(name)                      \
  static __typeof__(name)* real_##name; \
  if (!real_##name) real_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

static int open_common(int dirfd, const char* path, int flags, mode_t mode, int at) {
  /* Decided once, before the open, and used again to mark the descriptor. An attempt that fails is
     counted all the same. */
  int counts = writes(flags) && below(dirfd, path);
  if (counts) count_operation();
  int fd;
  if (at) {
    REAL(openat);
    fd = real_openat(dirfd, path, flags, mode);
  } else {
    REAL(open);
    fd = real_open(path, flags, mode);
  }
  if (counts) track(fd);
  return fd;
}

/* The mode argument the open calls take only with O_CREAT or O_TMPFILE. */
#define MODE_ARGUMENT(flags)               \
  ({                                       \
    mode_t mode_ = 0;                      \
    if ((flags) & (O_CREAT | O_TMPFILE)) { \
      va_list list_;                       \
      va_start(list_, flags);              \
      mode_ = (mode_t)va_arg(list_, int);  \
      va_end(list_);                       \
    }                                      \
    mode_;                                 \
  })

/* The mode macro uses va_start, so it has to be expanded inside the variadic function itself and
   cannot move into open_common. */
int open(const char* path, int flags, ...) { return open_common(AT_FDCWD, path, flags, MODE_ARGUMENT(flags), 0); }
int open64(const char* path, int flags, ...) { return open_common(AT_FDCWD, path, flags, MODE_ARGUMENT(flags), 0); }
int openat(int dirfd, const char* path, int flags, ...) {
  return open_common(dirfd, path, flags, MODE_ARGUMENT(flags), 1);
}
int openat64(int dirfd, const char* path, int flags, ...) {
  return open_common(dirfd, path, flags, MODE_ARGUMENT(flags), 1);
}
int creat(const char* path, mode_t mode) { return open_common(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode, 0); }

FILE* fopen(const char* path, const char* mode) {
  REAL(fopen);
  /* Modes such as "r" and "rb" contain none of these letters; "r+" matches through the plus sign. */
  int counts = strpbrk(mode, "wa+") != NULL && below(AT_FDCWD, path);
  if (counts) count_operation();
  FILE* file = real_fopen(path, mode);
  if (counts && file) track(fileno(file));
  return file;
}
FILE* fopen64(const char* path, const char* mode) { return fopen(path, mode); }

int fclose(FILE* file) {
  REAL(fclose);
  /* The descriptor must be read before the real fclose, after which the stream may no longer be
     used. */
  int fd = fileno(file);
  if (is_tracked(fd)) {
    count_operation();
    tracked[fd] = 0;
  }
  return real_fclose(file);
}

ssize_t write(int fd, const void* data, size_t size) {
  REAL(write);
  if (is_tracked(fd)) count_operation();
  return real_write(fd, data, size);
}
ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
  REAL(pwrite);
  if (is_tracked(fd)) count_operation();
  return real_pwrite(fd, data, size, at);
}
ssize_t pwrite64(int fd, const void* data, size_t size, off_t at) { return pwrite(fd, data, size, at); }
int fsync(int fd) {
  REAL(fsync);
  if (is_tracked(fd)) count_operation();
  return real_fsync(fd);
}
int fdatasync(int fd) {
  REAL(fdatasync);
  if (is_tracked(fd)) count_operation();
  return real_fdatasync(fd);
}
int ftruncate(int fd, off_t length) {
  REAL(ftruncate);
  if (is_tracked(fd)) count_operation();
  return real_ftruncate(fd, length);
}
int ftruncate64(int fd, off_t length) { return ftruncate(fd, length); }
int fchmod(int fd, mode_t mode) {
  REAL(fchmod);
  if (is_tracked(fd)) count_operation();
  return real_fchmod(fd, mode);
}
int close(int fd) {
  REAL(close);
  if (is_tracked(fd)) {
    count_operation();
    /* The mark is cleared before the real close, since the kernel may give the same number to
       another thread's open as soon as it is free. */
    tracked[fd] = 0;
  }
  return real_close(fd);
}
ssize_t copy_file_range(int in, off_t* in_at, int out, off_t* out_at, size_t size, unsigned flags) {
  REAL(copy_file_range);
  /* Only the destination matters: copying out of the folder into an unmarked descriptor changes
     nothing there. */
  if (is_tracked(out)) count_operation();
  return real_copy_file_range(in, in_at, out, out_at, size, flags);
}
ssize_t sendfile(int out, int in, off_t* at, size_t size) {
  REAL(sendfile);
  if (is_tracked(out)) count_operation();
  return real_sendfile(out, in, at, size);
}
/* Forwarding to the wrapper above leaves the counting to it, so one call counts once. */
ssize_t sendfile64(int out, int in, off_t* at, size_t size) { return sendfile(out, in, at, size); }

/* The check is an expression over the wrapper's own parameter names, evaluated before the real
   call. */
#define PATH_OP(name, params, args, check) \
  int name params {                        \
    REAL(name);                            \
    if (check) count_operation();          \
    return real_##name args;               \
  }

/* Either end inside the folder is enough, so moves in and out both count, and a rename within it
   counts once. The link entries below test only the new name, because the existing file's folder
   entry stays as it is. */
PATH_OP(rename, (const char* a, const char* b), (a, b), below(AT_FDCWD, a) || below(AT_FDCWD, b))
PATH_OP(renameat, (int da, const char* a, int db, const char* b), (da, a, db, b), below(da, a) || below(db, b))
PATH_OP(renameat2, (int da, const char* a, int db, const char* b, unsigned f), (da, a, db, b, f),
        below(da, a) || below(db, b))
PATH_OP(link, (const char* a, const char* b), (a, b), below(AT_FDCWD, b))
PATH_OP(linkat, (int da, const char* a, int db, const char* b, int f), (da, a, db, b, f), below(db, b))
PATH_OP(symlink, (const char* a, const char* b), (a, b), below(AT_FDCWD, b))
PATH_OP(unlink, (const char* a), (a), below(AT_FDCWD, a))
PATH_OP(unlinkat, (int d, const char* a, int f), (d, a, f), below(d, a))
PATH_OP(remove, (const char* a), (a), below(AT_FDCWD, a))
PATH_OP(rmdir, (const char* a), (a), below(AT_FDCWD, a))
PATH_OP(mkdir, (const char* a, mode_t m), (a, m), below(AT_FDCWD, a))
PATH_OP(mkdirat, (int d, const char* a, mode_t m), (d, a, m), below(d, a))
PATH_OP(chmod, (const char* a, mode_t m), (a, m), below(AT_FDCWD, a))
PATH_OP(truncate, (const char* a, off_t n), (a, n), below(AT_FDCWD, a))
