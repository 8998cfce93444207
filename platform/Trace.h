// The trace: what the show did, one event a line, for tests and for anyone who wants
// to see the show's timing. Each line starts with the number of retrace waits
// completed before the event. Its format is an interface: events are only added.
#pragma once

#include <cstdarg>

bool TraceOn();
// Writes "<F> <event>" where event is printf-formatted; does nothing when tracing is off.
void TraceEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));
