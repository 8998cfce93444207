// Trace files as the tests read them back: one line an event, the retrace count first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TraceLine {
  uint32_t Frame;
  std::string Event;
};

// The lines of a trace that hold a count and an event; any other line is passed over.
std::vector<TraceLine> ParseTrace(const std::string& text);

// The events of a trace file, one a line, each without its retrace count.
std::vector<std::string> TraceEvents(const std::string& path);
