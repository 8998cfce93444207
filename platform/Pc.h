// The PC stand-in: every service the show asks of the machine, each with the
// semantics the BIOS, the VGA, DOS and the sound hardware give it on a real PC.
// Nothing here knows about the show; nothing above this layer knows which
// back end carries it.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- video (BIOS INT 10h, VGA)

// The display memory of mode 13h at A000:0000, 320 x 200 bytes, one colour index a pixel.
constexpr int VgaWidth = 320;
constexpr int VgaHeight = 200;
constexpr int VgaBytes = VgaWidth * VgaHeight;
extern uint8_t VgaMemory[VgaBytes];

// INT 10h, AH = 00h: set video mode 13h (320x200x256) or 03h (80x25 text). A switch
// clears the screen memory; the colour table is left alone. Writes a `mode` trace line.
void BiosSetVideoMode(uint8_t mode);
uint8_t BiosVideoMode();

// The VGA ports the show uses, reached through PortIn / PortOut below:
constexpr uint16_t DacWriteIndexPort = 0x3C8;  // colour table: entry to load next
constexpr uint16_t DacDataPort = 0x3C9;        // colour table: red, green, blue of that entry
constexpr uint16_t InputStatus1Port = 0x3DA;   // bit 3: vertical retrace in progress
constexpr uint8_t RetraceBit = 0x08;
constexpr int RetracesPerSecond = 70;

// The colour table as the DAC holds it: 256 entries of red, green, blue, 6 bits each.
// An entry takes its new colour only when its third byte arrives.
const uint8_t* DacTable();   // 768 bytes

// Number of vertical retraces that have ended so far (each ends one WaitRetrace).
uint32_t RetraceCount();

// ---------------------------------------------------------------- ports and interrupts

uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// The processor's interrupt flag (CLI / STI / PUSHF).
void DisableInterrupts();
void EnableInterrupts();
bool InterruptsEnabled();

// The real-mode vector table. A handler runs at interrupt time and returns from the
// interrupt by returning; it sends its own end of interrupt to the 8259.
using InterruptHandler = void (*)();
InterruptHandler GetInterruptVector(uint8_t number);
void SetInterruptVector(uint8_t number, InterruptHandler handler);

// The boundary between two instructions of a polling loop: where a pending hardware
// interrupt whose line is unmasked (while interrupts are enabled) gets delivered.
// Every PortIn / PortOut / EnableInterrupts is such a boundary too.
void InstructionBoundary();

// The 8259 interrupt controller: mask at 21h (bit n set = line n masked), EOI at 20h.
constexpr uint16_t PicCommandPort = 0x20;
constexpr uint16_t PicMaskPort = 0x21;

// The simulated Sound Blaster cards on the bus. Tests and back ends configure them;
// by default no card answers.
struct SimulatedCard {
  uint16_t Base = 0x220;       // 210h .. 260h
  uint8_t Irq = 5;             // the line F2h raises; lines above 7 never reach the master 8259
  uint8_t ResetAnswer = 0xAA;  // what +0Ah gives after a reset
  bool StaysBusy = false;      // +0Ch bit 7 never clears
  uint16_t AnswerAfterPolls = 0;     // reads of +0Eh after a reset that show no byte yet
  uint32_t IrqAfterBoundaries = 0;   // instruction boundaries from F2h to the interrupt
};
void SimulateCards(const SimulatedCard* cards, size_t count);   // count 0: no card
void SimulateNoCard();

// ---------------------------------------------------------------- keyboard (BIOS INT 16h, DOS INT 21h)

// Scan codes of the keys the host can type.
namespace ScanCode {
constexpr uint8_t Esc = 0x01, Backspace = 0x0E, Tab = 0x0F, Enter = 0x1C, Space = 0x39;
constexpr uint8_t F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40, F7 = 0x41,
                  F8 = 0x42, F9 = 0x43, F10 = 0x44, F11 = 0x85, F12 = 0x86;
constexpr uint8_t Up = 0x48, Left = 0x4B, Right = 0x4D, Down = 0x50;
// The letters a to z and the digits 0 to 9 of a US keyboard.
constexpr uint8_t Letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr uint8_t Digits[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
}  // namespace ScanCode

// The BIOS type-ahead buffer holds 15 keystrokes; a 16th is dropped (the PC beeps).
constexpr int KeyboardBufferKeys = 15;
bool BiosKeyboardPush(uint8_t character, uint8_t scanCode);   // false when dropped
// INT 16h, AH = 01h: is a keystroke waiting? It stays waiting.
bool BiosKeystrokeWaiting();
// DOS INT 21h, AH = 08h: one character without echo, waiting when none is there.
// An extended key (character 0) gives 0 now and its scan code to the next call; that
// second byte lives in DOS, so BiosKeystrokeWaiting does not report it.
uint8_t DosReadCharacter();
void KeyboardReset();   // empties the buffer and the pending byte (tests, start-up)

// ---------------------------------------------------------------- DOS

// One message line on standard output, ended with CR LF.
void DosWriteLine(const char* text, size_t length);
void DosWriteLine(const char* text);

// The end of the process, and the only one: stops the music, releases the host's
// window and audio, writes the `exit` trace line, then exits with the code.
[[noreturn]] void Halt(int code);

struct DosTime { uint8_t Hour, Minute, Second, Hundredths; };
DosTime DosGetTime();   // INT 21h, AH = 2Ch

// ---------------------------------------------------------------- memory

// The program's heap: a fixed arena from which all of its own blocks come.
constexpr size_t HeapArenaBytes = 230000;
// nullptr when the arena cannot hold the block, and whenever 0 bytes are asked for.
void* HeapAlloc(size_t bytes);
void HeapFree(void* block);      // nullptr is ignored; freed space is reused
size_t HeapBytesFree();          // largest single block that could be had now
void HeapReset();                // tests only: an empty arena again

// ---------------------------------------------------------------- random numbers

// One program-wide generator. Random(n): exactly uniform over 0 .. n-1 (0 for n = 0).
uint16_t Random(uint16_t n);
// Seeds from the time of day, or from the host's --seed when one was given.
void Randomize();
void RandomSeed(uint32_t seed);   // tests
// Tests may replace the generator with a script: each Random(n) takes the next value
// (which must be below n). nullptr restores the generator.
void RandomScript(const uint16_t* values, size_t count);
