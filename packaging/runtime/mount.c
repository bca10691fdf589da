/* Mounting the image read-only through FUSE: squashfuse's low-level operations, served by a thread of
   this process. libfuse mounts through the system's setuid fusermount3, which with auto_unmount also
   unmounts should this process die without cleaning up. */
#define _GNU_SOURCE
#include "runtime.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const struct fuse_lowlevel_ops image_operations = {
    .lookup = sqfs_ll_op_lookup,
    .forget = sqfs_ll_op_forget,
    .getattr = sqfs_ll_op_getattr,
    .readlink = sqfs_ll_op_readlink,
    .open = sqfs_ll_op_open,
    .read = sqfs_ll_op_read,
    .release = sqfs_ll_op_release,
    .opendir = sqfs_ll_op_opendir,
    .readdir = sqfs_ll_op_readdir,
    .releasedir = sqfs_ll_op_releasedir,
    .statfs = stfs_ll_op_statfs,
    .getxattr = sqfs_ll_op_getxattr,
    .listxattr = sqfs_ll_op_listxattr,
    .create = sqfs_ll_op_create,
};

static bool on_path(const char* program) {
  const char* path = getenv("PATH");
  if (!path) return false;
  for (const char* p = path; *p;) {
    size_t n = strcspn(p, ":");
    char candidate[PATH_MAX];
    if (n > 0 && snprintf(candidate, sizeof candidate, "%.*s/%s", (int)n, p, program) < (int)sizeof candidate &&
        access(candidate, X_OK) == 0)
      return true;
    p += n + (p[n] == ':');
  }
  return false;
}

const char* fuse_unavailable_reason(void) {
  struct stat st;
  if (stat("/dev/fuse", &st) != 0 || !S_ISCHR(st.st_mode)) return "no /dev/fuse";
  if (!on_path("fusermount3")) return "no fusermount3 on PATH";
  return NULL;
}

/* Which descriptors are open, for the first FD_LIMIT of them. */
#define FD_LIMIT 1024
static void open_descriptors(bool open[FD_LIMIT]) {
  for (int fd = 0; fd < FD_LIMIT; fd++) open[fd] = false;
  DIR* listing = opendir("/proc/self/fd");
  if (!listing) return;
  for (struct dirent* entry; (entry = readdir(listing));) {
    int fd = atoi(entry->d_name);
    if (entry->d_name[0] != '.' && fd != dirfd(listing) && fd < FD_LIMIT) open[fd] = true;
  }
  closedir(listing);
}

bool image_mount(const char* dir, struct mounted* mounted) {
  bool open_before[FD_LIMIT], open_after[FD_LIMIT];
  open_descriptors(open_before);
  if (sqfs_ll_init(mounted->ll) != SQFS_OK) {
    say("out of memory");
    return false;
  }
  char* args_list[] = {"appimage", "-o", "ro,nodev,nosuid,auto_unmount,subtype=appimage", NULL};
  struct fuse_args args = FUSE_ARGS_INIT(3, args_list);
  mounted->session = fuse_session_new(&args, &image_operations, sizeof image_operations, mounted->ll);
  if (!mounted->session) return false;
  if (fuse_session_mount(mounted->session, dir) != 0) {
    fuse_session_destroy(mounted->session);
    mounted->session = NULL;
    return false;
  }
  /* The program started from the mount must hold neither the FUSE channel nor the socket that
     keeps fusermount3 waiting to unmount (libfuse leaves that one inheritable). */
  open_descriptors(open_after);
  for (int fd = 3; fd < FD_LIMIT; fd++)
    if (open_after[fd] && !open_before[fd]) fcntl(fd, F_SETFD, FD_CLOEXEC);
  return true;
}

static void* serve(void* session) {
  fuse_session_loop(session);
  return NULL;
}

bool image_serve(struct mounted* mounted) {
  pthread_t thread;
  if (pthread_create(&thread, NULL, serve, mounted->session) != 0) return false;
  pthread_detach(thread);
  return true;
}

/* Lazy: a process the program left behind may still hold a file; the serving thread ends with this
   process, so nothing waits for it. */
void image_unmount(struct mounted* mounted) {
  fuse_session_exit(mounted->session);
  fuse_session_unmount(mounted->session);
}
