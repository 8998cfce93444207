// The interrupts from outside that end the run (Ctrl+C, SIGTERM, SIGHUP, a console
// closed), kept apart from the rest of the start-up so that whatever waits (the back
// ends, the recorder) can act on one without knowing the host.
#pragma once

// SIGINT, SIGTERM and SIGHUP only note that the process should end; the host's wrapper
// calls HostHaltOnSignal before a back end pumps or sleeps (and whatever else waits, the
// recorder, calls it while it waits), and the end then goes through Halt
// with code 128 + the signal's number. A second such signal ends the process at once.
// SIGPIPE and SIGXFSZ are ignored: a write they would stop fails instead, and is reported.
void HostCatchSignals();
void HostHaltOnSignal();
// Whether one has come and not been acted on.
bool HostSignalPending();
