// Messages built from a text the system gave (an error description, a library's reason) read as
// sentences: the system's text rarely ends with a full stop of its own.
#pragma once

#include <string>

namespace quillmere {

// `text` with a full stop added unless it already ends a sentence (".", "!" or "?"); trailing
// spaces are dropped first. An empty text stays empty.
std::string as_sentence(std::string text);

}  // namespace quillmere
