// Puts the PC stand-in back into its power-on state between tests of one program.
#pragma once

#include <cstdint>

// Clock at t, beam idle, DAC black, screen clear, keyboard and heap empty, no card,
// interrupts on with the BIOS mask, port counters cleared, no random script.
void ResetMachine(uint64_t clock = 0);

struct HostOptions;
// Starts the headless back end with these options (its keys, its WAV) and installs it
// in place of the null one.
void StartHeadless(const HostOptions& options);

// Virtual time of the end of the k-th retrace after time 0, in nanoseconds.
uint64_t RetraceEndTime(uint64_t k);
// Virtual time at which the retrace of frame k (0-based) begins.
uint64_t RetraceBeginTime(uint64_t k);

#include <gtest/gtest.h>

#include <string>

// Names the cases of a parameterised test after their Name field.
struct NameOfCase {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
    return param.param.Name;
  }
};
