// A test whose datafiles are plain files in a fresh folder of its own, which is the data
// folder while the test runs: no link file, an empty heap, and the folder gone, its
// files closed, when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <string>

class PlainFilesTest : public ::testing::Test {
 protected:
  explicit PlainFilesTest(const char* tag) : Tag(tag) {}
  void SetUp() override;
  void TearDown() override;
  const char* Tag;   // carried in the folder's name
  std::string Dir;
};
