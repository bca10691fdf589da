/*
 * Picks the program's file and folder by comparing paths as text, without touching the disk. An
 * executable below the mount selects the image; otherwise the executable stands for itself.
 */
#include "platform/appimage.h"

namespace quillmere::platform {

namespace {

// Whether `inner` is `outer` or lies below it, comparing normalised paths component by component.
bool lies_within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  const std::filesystem::path a = inner.lexically_normal();
  std::filesystem::path b = outer.lexically_normal();
  if (!b.has_filename()) b = b.parent_path();  // "/tmp/.mount_x/" and "/tmp/.mount_x" alike
  auto ai = a.begin();
  // With outer /tmp/.mount_x, /tmp/.mount_xy/app fails at the second name; an inner path that ends
  // first fails too.
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai)
    if (ai == a.end() || *ai != *bi) return false;
  return true;
}

}  // namespace

ProgramLocation locate_program(const char* appimage, const char* appdir, const std::filesystem::path& executable) {
  ProgramLocation where;
  // Null becomes an empty path, which is not absolute, so an unset variable leads to the plain
  // executable.
  const std::filesystem::path image = appimage ? appimage : "";
  const std::filesystem::path mount = appdir ? appdir : "";
  // has_relative_path turns down a mount of "/", which would contain every absolute path.
  if (image.is_absolute() && image.has_filename() && mount.is_absolute() && mount.has_relative_path() &&
      !executable.empty() && lies_within(executable, mount)) {
    where.file = image.lexically_normal();
    where.appdir = mount.lexically_normal();
    where.from_appimage = true;
  } else {
    where.file = executable;
  }
  where.folder = where.file.parent_path();
  return where;
}

}  // namespace quillmere::platform
