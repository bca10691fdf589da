# Finds SDL3, Dear ImGui and rcheevos where scripts/bootstrap.sh put them (deps.cmake in the
# dependency cache), plus the system libraries. ImGui and rcheevos are compiled here from their
# cached sources so they share the project's compiler and flags.
set(QUILLMERE_DEPS_DIR "$ENV{QUILLMERE_DEPS_DIR}" CACHE PATH "Dependency cache written by scripts/bootstrap.sh")
if(NOT QUILLMERE_DEPS_DIR)
  if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(QUILLMERE_DEPS_DIR "$ENV{XDG_CACHE_HOME}/quillmere-deps")
  else()
    set(QUILLMERE_DEPS_DIR "$ENV{HOME}/.cache/quillmere-deps")
  endif()
endif()
if(NOT EXISTS "${QUILLMERE_DEPS_DIR}/deps.cmake")
  message(FATAL_ERROR "No dependency cache at ${QUILLMERE_DEPS_DIR}: run scripts/bootstrap.sh first.")
endif()
include("${QUILLMERE_DEPS_DIR}/deps.cmake")

if(QUILLMERE_SDL3_PREFIX)
  list(PREPEND CMAKE_PREFIX_PATH "${QUILLMERE_SDL3_PREFIX}")
endif()
find_package(SDL3 3.2 REQUIRED CONFIG COMPONENTS SDL3-shared)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

set(imgui_dir "${QUILLMERE_IMGUI_SOURCE}")
add_library(imgui STATIC
  ${imgui_dir}/imgui.cpp ${imgui_dir}/imgui_draw.cpp ${imgui_dir}/imgui_tables.cpp ${imgui_dir}/imgui_widgets.cpp
  ${imgui_dir}/backends/imgui_impl_sdl3.cpp ${imgui_dir}/backends/imgui_impl_sdlrenderer3.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${imgui_dir} ${imgui_dir}/backends)
target_link_libraries(imgui PUBLIC SDL3::SDL3)

# rcheevos: this checkout's scripts/deps.lock names the versions it builds with, preferred first, and
# the first of them that the cache holds is used. Checkouts of different ages share one cache, and
# deps.cmake names only what the last bootstrap of any of them picked.
set(rc_dir "${QUILLMERE_RCHEEVOS_SOURCE}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/scripts/deps.lock")
file(STRINGS "${PROJECT_SOURCE_DIR}/scripts/deps.lock" rc_lines REGEX "^rcheevos[ \t]")
foreach(rc_line IN LISTS rc_lines)
  string(REGEX REPLACE "[ \t]+" ";" rc_fields "${rc_line}")
  list(GET rc_fields 2 rc_version)
  if(EXISTS "${QUILLMERE_DEPS_DIR}/src/rcheevos-${rc_version}/.unpacked")
    set(rc_dir "${QUILLMERE_DEPS_DIR}/src/rcheevos-${rc_version}")
    break()
  endif()
endforeach()
if(EXISTS "${rc_dir}/src/rc_client.c")
  # A source tree: compiled here with the project's compiler and flags.
  file(GLOB_RECURSE rc_sources CONFIGURE_DEPENDS ${rc_dir}/src/*.c)
  list(FILTER rc_sources EXCLUDE REGEX "rc_libretro\\.c$|rc_client_raintegration\\.c$")
  add_library(rcheevos STATIC ${rc_sources})
  target_include_directories(rcheevos SYSTEM PUBLIC ${rc_dir}/include)
  target_include_directories(rcheevos PRIVATE ${rc_dir}/src)
  target_compile_definitions(rcheevos PUBLIC RC_DISABLE_LUA)
  set_target_properties(rcheevos PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
else()
  # Debian's librcheevos-dev unpacked: its public headers and its static library.
  file(GLOB rc_library "${rc_dir}/usr/lib/*/rcheevoslib.a")
  if(NOT rc_library OR NOT EXISTS "${rc_dir}/usr/include/rcheevos/rc_client.h")
    message(FATAL_ERROR "No rcheevos at ${rc_dir}: run scripts/bootstrap.sh.")
  endif()
  add_library(rcheevos_package STATIC IMPORTED)
  set_target_properties(rcheevos_package PROPERTIES IMPORTED_LOCATION "${rc_library}"
    INTERFACE_INCLUDE_DIRECTORIES "${rc_dir}/usr/include/rcheevos")
  # The package is built against a newer C library, whose headers send strtol, strtoul and sscanf
  # to their C23 entry points; an older one (Debian 12's) gets them from rcheevos_c23_entries.c.
  include(CheckFunctionExists)
  check_function_exists(__isoc23_strtol QUILLMERE_LIBC_HAS_C23_ENTRIES)
  add_library(rcheevos INTERFACE)
  target_link_libraries(rcheevos INTERFACE rcheevos_package Threads::Threads m)
  if(NOT QUILLMERE_LIBC_HAS_C23_ENTRIES)
    add_library(rcheevos_c23_entries STATIC "${PROJECT_SOURCE_DIR}/cmake/rcheevos_c23_entries.c")
    target_link_libraries(rcheevos INTERFACE rcheevos_c23_entries)
  endif()
endif()

if(QUILLMERE_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(QUILLMERE_BUILD_BENCH)
  find_package(benchmark QUIET)
endif()
