/* The runtime's entry: options, then running the AppDir from a FUSE mount or, where FUSE cannot
   mount, from a temporary extracted copy. */
#define _GNU_SOURCE
#include "runtime.h"

#include <errno.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* The prefix of each message from say; main replaces it with the name the program was started
   under. */
const char* runtime_name = "AppImage";

void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  /* Messages go to stderr, which leaves stdout to results such as the offset. */
  fprintf(stderr, "%s: ", runtime_name);
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
  va_end(args);
}

static void print_help(void) {
  printf(
      "Usage: %s [ARGUMENT]...\n"
      "Runs the program packed in this AppImage with the given arguments.\n\n"
      "Options for the AppImage itself (only as the first argument):\n"
      "  --appimage-extract [PATTERN]  extract the image (or the paths matching PATTERN) into squashfs-root/\n"
      "  --appimage-extract-and-run    run from a temporary extracted copy instead of a FUSE mount\n"
      "  --appimage-offset             print where the image starts in this file\n"
      "  --appimage-version            print the runtime's version\n"
      "  --appimage-help               print this help\n\n"
      "APPIMAGE_EXTRACT_AND_RUN=1 in the environment acts like --appimage-extract-and-run. Without a\n"
      "usable FUSE (/dev/fuse and fusermount3) the AppImage extracts and runs on its own.\n",
      runtime_name);
}

/* A private folder for the mount or the extracted copy: mode 0700, random name. */
static bool make_private_folder(const struct appimage* image, const char* kind, char* folder, size_t size) {
  const char* tmp = getenv("TMPDIR");
  const char* base = strrchr(image->path, '/');
  /* At most 16 characters of the file's name go into the folder's: for My-Program-1.2.AppImage and
     kind ".mount_", without TMPDIR, the template is /tmp/.mount_My-Program-1.2.AXXXXXX. mkdtemp
     replaces the six X's in place, so folder then holds the real path. */
  base = base ? base + 1 : image->path;
  if (!tmp || !*tmp) tmp = "/tmp";
  if (snprintf(folder, size, "%s/%s%.16sXXXXXX", tmp, kind, base) >= (int)size || !mkdtemp(folder)) {
    say("cannot create a temporary folder in %s: %s", tmp, strerror(errno));
    return false;
  }
  return true;
}

/* Returns only when FUSE could not mount the image. */
static void run_mounted(const struct appimage* image, char** args) {
  char folder[PATH_MAX];
  struct mounted mounted = {.ll = calloc(1, sizeof(sqfs_ll))};
  /* This exits where the later failures return: an image that cannot be opened could not be
     extracted either. */
  if (!mounted.ll || !image_open(image, &mounted.ll->fs)) exit(EXIT_CANNOT_RUN);
  if (!make_private_folder(image, ".mount_", folder, sizeof folder)) return;
  if (!image_mount(folder, &mounted)) {
    rmdir(folder);
    return;
  }
  /* A signal that arrived during mounting means the program is not started at all, but the mount
     is still taken down below. */
  int sig = termination_pending();
  pid_t child = sig ? -1 : start_apprun(image, folder, args);
  int status = 0;
  /* If serving fails, the program can no longer read its files, so it is killed; otherwise the
     wait below might not end. */
  if (child > 0 && !image_serve(&mounted)) {
    say("cannot serve the mounted image");
    kill(child, SIGKILL);
  }
  if (child > 0) status = wait_apprun(child);
  /* The program must have ended before the unmount, and the mount must be gone before rmdir can
     remove the folder. Only then does the runtime end itself, with the signal or the program's own
     status. */
  image_unmount(&mounted);
  rmdir(folder);
  if (sig) die_by_signal(sig);
  if (child < 0) exit(EXIT_CANNOT_RUN);
  exit_like(status);
}

static _Noreturn void run_extracted(const struct appimage* image, char** args) {
  char folder[PATH_MAX];
  if (!make_private_folder(image, "appimage_extracted_", folder, sizeof folder)) exit(EXIT_CANNOT_RUN);
  pid_t child = -1;
  int status = 0;
  /* child stays -1 when extraction fails or a signal is pending, and the lines after the cleanup
     use that to pick the exit. */
  if (image_extract(image, folder, NULL) >= 0 && !termination_pending()) {
    child = start_apprun(image, folder, args);
    if (child > 0) status = wait_apprun(child);
  }
  /* Runs on every outcome, since a failed or interrupted extraction leaves files behind too. */
  remove_tree(folder);
  int sig = termination_pending();
  if (child < 0 && sig) die_by_signal(sig);
  if (child < 0) exit(EXIT_CANNOT_RUN);
  exit_like(status);
}

static int extract_here(const struct appimage* image, const char* pattern) {
  /* With the signals held, image_extract can stop between two entries and still set the folder
     modes. */
  signals_hold();
  long count = image_extract(image, "squashfs-root", pattern);
  int sig = termination_pending();
  /* Checked before count, because an interrupted extraction also returns -1 and should end as the
     signal would have ended it. */
  if (sig) die_by_signal(sig);
  if (count < 0) return 1;
  if (count == 0 && pattern) {
    say("nothing in the image matches %s", pattern);
    return 1;
  }
  printf("extracted %ld entries into squashfs-root/\n", count);
  return 0;
}

int main(int argc, char** argv) {
  /* A caller of exec can pass an empty argument list, and argv[0] is used just below. */
  if (argc < 1) {
    say("started without a program name");
    return EXIT_CANNOT_RUN;
  }
  const char* slash = strrchr(argv[0], '/');
  runtime_name = slash ? slash + 1 : argv[0];
  /* Eleven is the length of "--appimage-", so "--appimage-extract" leaves "extract". Only the
     first argument is looked at; the same text later on belongs to the program. */
  const char* option = argc > 1 && strncmp(argv[1], "--appimage-", 11) == 0 ? argv[1] + 11 : NULL;
  bool extract_and_run = option && strcmp(option, "extract-and-run") == 0;

  if (option && strcmp(option, "help") == 0) {
    print_help();
    return 0;
  }
  if (option && strcmp(option, "version") == 0) {
    printf("Quillmere AppImage runtime %s (type 2)\n", RUNTIME_VERSION);
    return 0;
  }
  /* Refused here and not handed on, so a mistyped option does not start the program. */
  if (option && !extract_and_run && strcmp(option, "offset") != 0 && strcmp(option, "extract") != 0) {
    say("unknown option %s (see --appimage-help)", argv[1]);
    return 2;
  }

  struct appimage image;
  if (!image_locate(&image)) return EXIT_CANNOT_RUN;
  /* Answered before image_check, so it also works on a bare runtime, where it prints the position
     an appended image would have. */
  if (option && strcmp(option, "offset") == 0) {
    printf("%lld\n", (long long)image.offset);
    return 0;
  }
  if (!image_check(&image)) return EXIT_CANNOT_RUN;
  if (option && strcmp(option, "extract") == 0) return extract_here(&image, argc > 2 ? argv[2] : NULL);

  /* The program's arguments: the runtime's own option taken out, argv[0] kept for ARGV0. */
  char** args = argv;
  /* Only extract-and-run gets this far. The arguments {app, --appimage-extract-and-run, a} become
     {app, a}: the name is written over the option's slot. */
  if (option) {
    args = argv + 1;
    args[0] = argv[0];
  }
  const char* env = getenv("APPIMAGE_EXTRACT_AND_RUN");
  if (env && strcmp(env, "1") == 0) extract_and_run = true;

  /* Held before any temporary folder exists, so that a termination signal leads through the
     cleanup. */
  signals_hold();
  if (!extract_and_run) {
    const char* reason = fuse_unavailable_reason();
    if (!reason) {
      /* Does not return if the program ran, so reaching the next line means falling back to
         extraction. */
      run_mounted(&image, args);
      reason = "FUSE could not mount it";
    }
    say("cannot mount the image (%s); extracting it to a temporary folder to run from there", reason);
  }
  run_extracted(&image, args);
}
