// --frame-times: for each frame the window showed, its retrace number and when it was
// shown (monotonic microseconds), a line each.
#pragma once

#include <cstdint>
#include <string>

// Before the show: a file that cannot be made ends the run with code 2 and its reason.
void FrameTimesOpen(const std::string& path);
bool FrameTimesOpened();
// A frame shown at monotonic time nanos; a write that fails ends the run with code 2.
void FrameTimesNote(uint32_t retrace, uint64_t nanos);
// The file whole, or removed and the run's code 2.
void FrameTimesClose();
