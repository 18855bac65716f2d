// How many terminal columns a UTF-8 text takes, as the C library's wcwidth counts them: a
// table of the terminal aligns Chinese machine names, which take two columns a character.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The columns text takes. A byte that is no part of a UTF-8 character counts one column
// (a terminal shows one sign for it); a character that shows nothing counts none.
std::size_t displayWidth(std::string_view text);

// How many bytes at the start of text fit in columns, never cutting a character.
std::size_t prefixOfWidth(std::string_view text, std::size_t columns);

} // namespace platform
