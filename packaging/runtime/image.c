/* Finding the SquashFS image behind the runtime's own ELF, and checking it before use. */
#define _GNU_SOURCE
#include "runtime.h"

#include <elf.h>
#include <endian.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* The linker writes the section header table last, so the ELF ends where that table ends. */
static bool elf_end(int fd, off_t* end) {
  /* The identification bytes have the same layout in both ELF classes, so they are read first to
     choose the header type. Only little-endian files are accepted, which is why the fields go
     through the le..toh conversions. */
  unsigned char ident[EI_NIDENT];
  if (pread(fd, ident, sizeof ident, 0) != (ssize_t)sizeof ident || memcmp(ident, ELFMAG, SELFMAG) != 0 ||
      ident[EI_DATA] != ELFDATA2LSB)
    return false;
  /* The end is the table's offset plus its entry count times the entry size: a table at 600,000
     with 30 entries of 64 bytes ends at 601,920, and the image starts there. */
  if (ident[EI_CLASS] == ELFCLASS64) {
    Elf64_Ehdr h;
    if (pread(fd, &h, sizeof h, 0) != (ssize_t)sizeof h) return false;
    *end = (off_t)le64toh(h.e_shoff) + (off_t)le16toh(h.e_shnum) * le16toh(h.e_shentsize);
    return true;
  }
  if (ident[EI_CLASS] == ELFCLASS32) {
    Elf32_Ehdr h;
    if (pread(fd, &h, sizeof h, 0) != (ssize_t)sizeof h) return false;
    *end = (off_t)le32toh(h.e_shoff) + (off_t)le16toh(h.e_shnum) * le16toh(h.e_shentsize);
    return true;
  }
  return false;
}

bool image_locate(struct appimage* image) {
  /* /proc/self/exe opens the running file even if its name has since been replaced. */
  image->fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (image->fd < 0) {
    say("cannot open its own file: %s", strerror(errno));
    return false;
  }
  /* realpath fails when the file's name is gone; the link's own text then still serves for
     messages and folder names. readlink adds no terminator, hence the byte held back, and a
     failure leaves an empty path. */
  if (!realpath("/proc/self/exe", image->path)) {
    ssize_t n = readlink("/proc/self/exe", image->path, sizeof image->path - 1);
    image->path[n > 0 ? n : 0] = '\0';
  }
  struct stat st;
  if (fstat(image->fd, &st) != 0 || !elf_end(image->fd, &image->offset)) {
    say("cannot read its own ELF header");
    return false;
  }
  /* The descriptor stays open on success, because image_check and image_open read through it. */
  image->size = st.st_size;
  return true;
}

bool image_check(const struct appimage* image) {
  /* The order of the checks matters: this one guarantees that the size minus the offset, used
     further down, is positive. */
  if (image->offset >= image->size) {
    say("this file has no image: it is the bare AppImage runtime (%lld bytes); "
        "an AppImage is this runtime followed by a SquashFS image",
        (long long)image->size);
    return false;
  }
  struct squashfs_super_block sb;
  if (pread(image->fd, &sb, sizeof sb, image->offset) != (ssize_t)sizeof sb || le32toh(sb.s_magic) != SQUASHFS_MAGIC) {
    say("the image is damaged: no SquashFS image starts at offset %lld of %s", (long long)image->offset, image->path);
    return false;
  }
  /* The superblock records the image's length, so an incomplete download is noticed before
     anything runs. With 5,000,000 bytes recorded and 4,000,000 present the image is refused; extra
     bytes after the image, such as padding, are accepted. */
  unsigned long long present = (unsigned long long)(image->size - image->offset);
  if (le64toh(sb.bytes_used) > present) {
    say("the image is truncated: %llu of its %llu bytes are present in %s (download it again)", present,
        (unsigned long long)le64toh(sb.bytes_used), image->path);
    return false;
  }
  if (le16toh(sb.compression) == LZO_COMPRESSION) {
    say("the image is LZO-compressed, which this runtime does not read (use zstd, xz, gzip or lz4)");
    return false;
  }
  return true;
}

bool image_open(const struct appimage* image, sqfs* fs) {
  /* The offset makes the reader treat the middle of this file as the start of the image. On
     success the caller owns fs; on failure the reason has already been printed. */
  sqfs_err err = sqfs_init(fs, image->fd, (size_t)image->offset);
  switch (err) {
    case SQFS_OK: return true;
    case SQFS_BADFORMAT: say("the image is damaged: it is not a SquashFS image"); break;
    case SQFS_BADVERSION: say("the image uses a SquashFS version this runtime does not read"); break;
    case SQFS_BADCOMP: say("the image uses a compression this runtime does not read"); break;
    default: say("the image is damaged: its tables cannot be read"); break;
  }
  return false;
}

/* squashfuse refers to the LZO decompressor; image_check refuses LZO images before any read, which
   keeps the GPL-licensed LZO library out of this MIT-licensed program. */
int lzo1x_decompress_safe(const unsigned char* src, unsigned long src_len, unsigned char* dst, unsigned long* dst_len,
                          void* work) {
  (void)src, (void)src_len, (void)dst, (void)dst_len, (void)work;
  /* Any nonzero result is an error to LZO's callers, so a call would fail and not pass off an
     unfilled buffer as data. */
  return -1;
}
