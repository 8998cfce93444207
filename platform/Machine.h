// The stand-in's own wiring between its files, and the hooks its tests use. The show
// never includes this; only platform/ and the tests do.
#pragma once

#include <cstddef>
#include <cstdint>

// Video: lets the beam run through one whole retrace (start and end), as the display
// does while a program waits for something else.
void PassOneRetrace();
// Tests: no retrace counted yet, the DAC black, and forget what the status port last
// showed and the trace's last checksums.
void VideoReset();

// Keyboard: true while the back end may still deliver a key (headless: scripted keys left).
bool HostKeysMayArrive();

// Trace file.
bool TraceOpen(const char* path);
void TraceClose();
// Once a frame, so that a run killed from outside leaves its trace up to that frame.
void TraceFlush();

// Snapshot: an 8-bit indexed PNG of the screen through the 6-bit colour table.
bool WritePng(const char* path, const uint8_t* screen, const uint8_t* dac);
// The PNG's bytes, for tests. out must hold PngBufferBytes; 0 when it cannot be made.
constexpr size_t PngBytesMax = 80000;   // the compressed pixels at most
constexpr size_t PngBufferBytes = PngBytesMax + 1024;
size_t EncodePng(const uint8_t* screen, const uint8_t* dac, uint8_t* out);

// Headless clock, for tests.
void HeadlessClockSet(uint64_t nanoseconds);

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
