#include "support/FontFixture.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

std::vector<uint8_t> FontFileBytes(int first, int last, int width, int height,
                                   const std::function<uint8_t(int, int, int)>& value) {
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(first), static_cast<uint8_t>(last),
                                static_cast<uint8_t>(width), static_cast<uint8_t>(height)};
  for (int code = first; code <= last; ++code)
    for (int column = 0; column < width; ++column)
      for (int row = 0; row < height; ++row) bytes.push_back(value(code, column, row));
  return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write " + path);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

std::string FreshDirectory(const std::string& tag) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/xmas-" + tag + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}
