// Case as DOS folds it in file names and as the program matches names: the letters a to
// z and their capitals, nothing else (no locale, no bytes above 127).
#pragma once

#include <cstddef>
#include <string_view>

constexpr char UpperCaseAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char LowerCaseAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperCaseAscii(a[i]) != UpperCaseAscii(b[i])) return false;
  return true;
}
