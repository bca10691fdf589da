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

set(rc_dir "${QUILLMERE_RCHEEVOS_SOURCE}")
file(GLOB_RECURSE rc_sources CONFIGURE_DEPENDS ${rc_dir}/src/*.c)
list(FILTER rc_sources EXCLUDE REGEX "rc_libretro\\.c$|rc_client_raintegration\\.c$")
add_library(rcheevos STATIC ${rc_sources})
target_include_directories(rcheevos SYSTEM PUBLIC ${rc_dir}/include)
target_include_directories(rcheevos PRIVATE ${rc_dir}/src)
target_compile_definitions(rcheevos PUBLIC RC_DISABLE_LUA)
set_target_properties(rcheevos PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)

if(QUILLMERE_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(QUILLMERE_BUILD_BENCH)
  find_package(benchmark QUIET)
endif()
