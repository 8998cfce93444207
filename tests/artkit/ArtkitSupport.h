// What the tests of our art tools share: paths of the built tools and data (and, from
// support/, the plain-files fixture and ImageMagick).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/PlainFilesTest.h"
#include "support/Shell.h"

std::string BuiltTool(const std::string& name);   // a program in the build tree's root
std::string BuiltData(const std::string& name);   // a file the data build made
std::string SourceFile(const std::string& path);  // a file of the source tree
