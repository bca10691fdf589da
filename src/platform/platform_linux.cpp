// Linux implementation of platform.h.
#include "platform/platform.h"

#include <SDL3/SDL.h>

#include <system_error>

namespace quillmere::platform {

std::filesystem::path executable_dir() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && !exe.empty()) return exe.parent_path();
    // Without /proc (a sandbox, say) SDL may still know.
    if (const char* base = SDL_GetBasePath()) return std::filesystem::path(base);
    return {};
}

std::filesystem::path user_data_dir(const char* organisation, const char* application) {
    // SDL creates both levels below $XDG_DATA_HOME (or ~/.local/share) and needs no SDL_Init.
    char* folder = SDL_GetPrefPath(organisation, application);
    if (folder == nullptr) return {};
    std::filesystem::path result(folder);
    SDL_free(folder);
    return result;
}

bool show_error_box(const std::string& title, const std::string& text) {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

}  // namespace quillmere::platform
