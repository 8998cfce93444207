// How a load that fails ends the program: the loaders, the link file lookups and the
// module start all end the same way.
#pragma once

#include <string_view>

// One line on standard output, the operation's own prefix and then its words (the text
// of a DOS error, or the out-of-memory words), and exit code 1. Nothing is released
// first; the display stays in its mode.
[[noreturn]] void FailLoad(std::string_view prefix, std::string_view words);
