/* The AppImage runtime: an ELF program followed by a SquashFS image of an AppDir. It mounts the
   image (or extracts it) and runs the AppDir's AppRun with the user's arguments. */
#ifndef QUILLMERE_APPIMAGE_RUNTIME_H
#define QUILLMERE_APPIMAGE_RUNTIME_H

#include <limits.h>
#include <stdbool.h>
#include <sys/types.h>

#undef _POSIX_C_SOURCE /* squashfuse's config.h sets its own */
#include <squashfuse/ll.h>

#define RUNTIME_VERSION "1.0"

/* Exit status when the program could not be started at all (as a shell reports it). */
#define EXIT_CANNOT_RUN 127

extern const char* runtime_name; /* the name the user invoked, for messages */
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* image.c: the AppImage file and where its image starts. */
struct appimage {
  char path[PATH_MAX]; /* absolute path of the AppImage file */
  int fd;
  off_t offset; /* the image starts where the ELF ends */
  off_t size;   /* of the whole file */
};
bool image_locate(struct appimage* image);
bool image_check(const struct appimage* image); /* present, complete, readable compression */
bool image_open(const struct appimage* image, sqfs* fs);

/* mount.c: the image as a read-only FUSE file system served by a thread of this process. */
struct mounted {
  sqfs_ll* ll;
  struct fuse_session* session;
};
const char* fuse_unavailable_reason(void);                  /* NULL when mounting can be tried */
bool image_mount(const char* dir, struct mounted* mounted); /* mounted->ll holds the opened image */
bool image_serve(struct mounted* mounted);
void image_unmount(struct mounted* mounted);

/* extract.c */
long image_extract(const struct appimage* image, const char* dest, const char* pattern); /* entries, or -1 */
bool remove_tree(const char* path);

/* run.c: AppRun as a child process; termination signals go to it. */
void signals_hold(void);
int termination_pending(void); /* the pending SIGTERM/SIGINT/SIGHUP, or 0 */
pid_t start_apprun(const struct appimage* image, const char* appdir, char** args); /* -1: failed */
int wait_apprun(pid_t child);                                                      /* its wait status */
_Noreturn void exit_like(int wait_status);
_Noreturn void die_by_signal(int sig);

#endif
