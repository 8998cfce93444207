// A test of the window on SDL's dummy video and audio (no display, no sound card
// needed): each test starts with an empty keyboard, and whatever it started (the host's
// files, the window, a back end) is stopped after it.
#pragma once

#include <gtest/gtest.h>

#include <string>

class DummyWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A small module playing from folder, and SDL's disk audio writing what the window
  // gives it into device.
  static void PlayIntoDiskDevice(const std::string& folder, const std::string& device);
};
