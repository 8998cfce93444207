/*
 * Joins names to the build and source roots the macros give, without checking that the path
 * exists.
 */
#include "ArtkitSupport.h"

std::string BuiltTool(const std::string& name) { return std::string(XMAS_BUILD_DIR) + "/" + name; }
std::string BuiltData(const std::string& name) {
  return std::string(XMAS_BUILD_DIR) + "/assets/" + name;
}
std::string SourceFile(const std::string& path) {
  return std::string(XMAS_SOURCE_DIR) + "/" + path;
}
