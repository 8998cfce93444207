// Around each test of the player and the music control: the player stopped before and
// after, a scratch data folder, and the trace open in it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/DosFiles.h"
#include "platform/Player.h"
#include "platform/Machine.h"
#include "support/Files.h"

class PlayerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    StopPlayer();
    Directory = MakeTempDirectory("music");
    ASSERT_FALSE(Directory.empty());
    DosSetDataDirectory(Directory);
    TracePath = Directory + "/trace.txt";
    ASSERT_TRUE(TraceOpen(TracePath.c_str()));
  }
  void TearDown() override {
    StopPlayer();
    TraceClose();
    DosSetDataDirectory("");
    RemoveDirectory(Directory);
  }

  std::string Directory;
  std::string TracePath;
};
