// Trace files as the tests read them back: one line an event, the retrace count first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TraceLine {
  uint32_t Frame;
  std::string Event;
};

// The lines of a trace that hold a count and an event; any other line is passed over.
std::vector<TraceLine> ParseTrace(const std::string& text);

// A block's checksum as the trace writes it: its CRC-32 in eight lower-case hex digits.
std::string TraceCrc(const uint8_t* data, size_t size);

// The events of a trace file, one a line, each without its retrace count.
std::vector<std::string> TraceEvents(const std::string& path);
