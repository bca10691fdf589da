/* A stand-in for a newly installed program: each time it is started it adds the line "ran" to
   "<its path>.ran" beside itself, so a test can see that the relaunch really started the new file,
   and how many times. */
#include <stdio.h>

int main(int argc, char** argv) {
  char path[4096];
  if (argc < 1 || snprintf(path, sizeof path, "%s.ran", argv[0]) >= (int)sizeof path) return 1;
  FILE* f = fopen(path, "a");
  if (!f) return 1;
  fputs("ran\n", f);
  return fclose(f) != 0;
}
