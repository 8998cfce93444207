// The stand-in's own wiring between its files, and the hooks its tests use. The show
// never includes this; only platform/ and the tests do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os/Os.h"

// Video: lets the beam run through one whole retrace (start and end), as the display
// does while a program waits for something else.
void PassOneRetrace();
// When the beam's first retrace begins: machine nanoseconds after time 0.
uint64_t FirstRetraceBegins();
// Tests: no retrace counted yet, the DAC black, and forget what the status port last
// showed and the trace's last checksums.
void VideoReset();

// Trace file. It is written whole or not at all: a write that fails ends the run with
// code 2 (128 + N when signal N ended a wait for its reader) and removes the file.
// TraceOpen fails with reason saying why.
bool TraceOpen(const char* path, std::string* reason = nullptr);
// False when the trace could not be written whole (it is then removed).
bool TraceClose();
// The code a run ends with for the trace that could not be written: 2, or the signal's
// (128 + N) when one ended a wait for the trace's reader.
int TraceFailureCode();
// Once a frame, so that a run killed from outside leaves its trace up to that frame.
void TraceFlush();

// Port access counters, for tests of what touched the hardware.
uint32_t PortReads(uint16_t port);
uint32_t PortWrites(uint16_t port);
void PortCountersReset();
// Tests: interrupts on, mask B8h, no request pending, vectors empty.
void InterruptsReset();
// Tests: another device raises interrupt line 0..7 of the 8259.
void RaiseInterruptLine(uint8_t line);

// Halt's guard: set while the process is ending.
bool Halting();
// While the process ends: a file owed to the user (the trace, the WAV, a snapshot) was
// not written whole, so a run that was to end with 0 ends with code instead. Outside
// Halt it does nothing.
void HaltFailed(int code);
// The end's registry, as with atexit: Halt calls each handler once, in the order they
// were registered, before it closes the files, stops the back end and writes the
// `exit` trace line. Registering a handler again does nothing.
void AtHalt(void (*handler)());
// What Halt finally calls with the code: std::exit unless replaced. A harness that
// must survive a fatal load failure passes one that throws; Halt is ready to run
// again after it. nullptr restores std::exit.
void SetHaltExit(void (*exitFunction)(int code));

// The DOS code a host failure stands for (31, general failure, when none fits).
uint16_t DosErrorFromHost(OsError error);

// Random: Randomize seeds from this instead of the time of day (the host's --seed).
void RandomFixSeed(uint32_t seed);
void RandomUnfixSeed();
