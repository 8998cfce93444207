// The interrupts from outside that end the run (Ctrl+C, SIGTERM, SIGHUP, a console
// closed), kept apart from the rest of the start-up so that whatever waits (the back
// ends, the recorder) can act on one without knowing the host.
#pragma once

// SIGINT, SIGTERM and SIGHUP only note that the process should end; the host's wrapper
// calls HostHaltOnSignal before a back end pumps or sleeps (and whatever else waits, the
// recorder, calls it while it waits), and the end then goes through Halt with code
// 128 + the signal's number. A second such signal ends the process at once, unless a
// wait that it may cut short is under way (HostAwaitSecondSignal). One that was ignored
// when the program started stays ignored, as whoever started it meant (a script's
// background job keeps out of the Ctrl+C meant for the script, a run under nohup out of
// the hang-up). SIGPIPE and SIGXFSZ are ignored: a write they would stop fails instead,
// and is reported. Called at the program's first instruction and again at start-up;
// the second call changes nothing.
void HostCatchSignals();
void HostHaltOnSignal();
// Whether one has come and not been acted on.
bool HostSignalPending();
// The exit code the first signal asks for (128 + its number); 0 none.
int HostSignalExit();
// Around a wait at the end that a second signal should cut short (the recording being
// finished): meanwhile a second signal is only noted, and HostSecondSignal tells.
void HostAwaitSecondSignal(bool awaited);
bool HostSecondSignal();
