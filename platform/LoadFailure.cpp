/*
 * Builds the whole line first, so DosWriteLine flushes it before Halt runs.
 */
#include "platform/LoadFailure.h"

#include <string>

#include "platform/Pc.h"

void FailLoad(std::string_view prefix, std::string_view words) {
  std::string line(prefix);
  line.append(words);
  DosWriteLine(line.data(), line.size());
  Halt(1);
}
