// Colours and fonts the settings menu draws with.
#pragma once

#include <imgui.h>

namespace quillmere::menu_look {

inline ImVec4 rgba(unsigned rgb, float alpha = 1.0f) {
    return ImVec4(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha);
}

inline ImVec4 background() { return rgba(0x1C0F0C); }
inline ImVec4 border() { return rgba(0xF0B496, 0.15f); }
inline ImVec4 text_dim() { return rgba(0xD6B8A6); }
inline ImVec4 text_muted() { return rgba(0x9E8070); }
inline ImVec4 warning() { return rgba(0xF7BE28); }
inline ImVec4 success() { return rgba(0x34D399); }
inline ImVec4 error() { return rgba(0xF87171); }
// The background at half brightness, 60% opaque.
inline ImVec4 modal_dim() { return rgba(0x0E0806, 0.6f); }

// Fonts: null means the default font at its own size.
inline ImFont* title_font() { return nullptr; }
inline ImFont* small_font() { return nullptr; }

}  // namespace quillmere::menu_look
