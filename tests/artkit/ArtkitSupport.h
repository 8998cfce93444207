// What the tests of our art tools share: paths of the built tools and data, and a
// fixture of plain files (ImageMagick and the shell: support/Shell.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/Shell.h"

std::string BuiltTool(const std::string& name);   // a program in the build tree's root
std::string BuiltData(const std::string& name);   // a file the data build made
std::string SourceFile(const std::string& path);  // a file of the source tree


// A test whose datafiles are plain files in a fresh directory of its own, with an empty
// heap; the directory goes when the test ends.
class PlainFilesTest : public ::testing::Test {
 protected:
  explicit PlainFilesTest(const char* tag) : Tag(tag) {}
  void SetUp() override;
  void TearDown() override;
  const char* Tag;
  std::string Dir;
};
