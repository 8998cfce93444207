/*
 * Cuts trace lines at their first space, into count and event or down to the event alone, and
 * formats checksums the way the trace writes them.
 */
#include "support/TraceFile.h"

#include <zlib.h>

#include <cstdio>

#include "support/Files.h"
#include "support/RunProgram.h"

std::vector<TraceLine> ParseTrace(const std::string& text) {
  std::vector<TraceLine> lines;
  for (const std::string& line : SplitLines(text)) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    // Later spaces stay in the event: "12 key a b" gives 12 and "key a b". stoul throws if no
    // number comes first.
    lines.push_back({static_cast<uint32_t>(std::stoul(line.substr(0, space))), line.substr(space + 1)});
  }
  return lines;
}

std::vector<std::string> TraceEvents(const std::string& path) {
  std::vector<std::string> events;
  for (const std::string& line : SplitLines(ReadFileText(path))) {
    size_t space = line.find(' ');
    // A line with no space is kept whole here, where ParseTrace drops it.
    events.push_back(space == std::string::npos ? line : line.substr(space + 1));
  }
  return events;
}

std::string TraceCrc(const uint8_t* data, size_t size) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lx", crc32(0L, data, static_cast<uInt>(size)));
  return text;
}
