// The Sound Blaster probe: reset the DSP at each base until one answers AAh, then ask
// it for an interrupt and see which of lines 2, 3, 5 and 7 brings it.
#include "music/Probe.h"

#include "platform/Pc.h"

uint16_t DetectedPort = 0;
volatile int16_t DetectedIrq = 0;

namespace {

// The DSP's ports, from the card's base.
constexpr uint16_t DspReset = 0x06;
constexpr uint16_t DspReadData = 0x0A;
constexpr uint16_t DspWrite = 0x0C;        // bit 7 of a read: busy, not taking a byte
constexpr uint16_t DspReadStatus = 0x0E;   // bit 7: a byte to read; a read acknowledges the interrupt
constexpr uint8_t DspBusy = 0x80;
constexpr uint8_t DspDataWaiting = 0x80;
constexpr uint8_t DspResetAnswer = 0xAA;
constexpr uint8_t DspRaiseInterrupt = 0xF2;
constexpr uint8_t EndOfInterrupt = 0x20;

// The lines a card may use; the 8259 mask bit of line n is 1 << n.
constexpr uint8_t ProbedLines = 1 << 2 | 1 << 3 | 1 << 5 | 1 << 7;

constexpr int StatusPolls = 100;
constexpr int32_t IrqPolls = 65536;
// A DSP that never takes the command must not hold up the start.
constexpr int32_t ReadyPolls = 65536;

void AnswerLine(int16_t line) {
  DetectedIrq = line;
  PortIn(static_cast<uint16_t>(DetectedPort + DspReadStatus));
  PortOut(PicCommandPort, EndOfInterrupt);
}

void Line2Handler() { AnswerLine(2); }
void Line3Handler() { AnswerLine(3); }
void Line5Handler() { AnswerLine(5); }
void Line7Handler() { AnswerLine(7); }

bool DspAnswers(uint16_t base) {
  // The reset line is held high for a few port reads, the DSP's 3 microseconds.
  PortOut(static_cast<uint16_t>(base + DspReset), 1);
  for (int i = 0; i < 4; ++i) PortIn(static_cast<uint16_t>(base + DspReset));
  PortOut(static_cast<uint16_t>(base + DspReset), 0);
  bool answered = false;
  for (int poll = 0; poll < StatusPolls && !answered; ++poll) {
    if (PortIn(static_cast<uint16_t>(base + DspReadStatus)) & DspDataWaiting) {
      answered = PortIn(static_cast<uint16_t>(base + DspReadData)) == DspResetAnswer;
    }
  }
  return answered;
}

}  // namespace

void DetectSoundBlaster() {
  uint16_t found = 0;
  for (uint16_t base = 0x210; base <= 0x260 && found == 0; base = static_cast<uint16_t>(base + 0x10)) {
    if (DspAnswers(base)) found = base;
  }
  if (found == 0) return;
  DetectedPort = found;

  // Lines 2 to 7 of the master 8259 are vectors 08h + line.
  static const uint8_t Numbers[4] = {0x0A, 0x0B, 0x0D, 0x0F};
  static const InterruptHandler Handlers[4] = {Line2Handler, Line3Handler, Line5Handler,
                                               Line7Handler};
  InterruptHandler saved[4];

  DisableInterrupts();
  uint8_t mask = PortIn(PicMaskPort);
  PortOut(PicMaskPort, 0xFF);
  for (int i = 0; i < 4; ++i) {
    saved[i] = GetInterruptVector(Numbers[i]);
    SetInterruptVector(Numbers[i], Handlers[i]);
  }
  // Only the probed lines are opened; the others keep the mask they had.
  PortOut(PicMaskPort, static_cast<uint8_t>(mask & ~ProbedLines));
  EnableInterrupts();

  DetectedIrq = 0;
  bool ready = false;
  for (int32_t poll = 0; poll < ReadyPolls && !ready; ++poll) {
    ready = !(PortIn(static_cast<uint16_t>(DetectedPort + DspWrite)) & DspBusy);
  }
  if (ready) {
    PortOut(static_cast<uint16_t>(DetectedPort + DspWrite), DspRaiseInterrupt);
    for (int32_t poll = 0; poll < IrqPolls && DetectedIrq == 0; ++poll) InstructionBoundary();
  }

  PortOut(PicMaskPort, mask);
  DisableInterrupts();
  for (int i = 0; i < 4; ++i) SetInterruptVector(Numbers[i], saved[i]);
  EnableInterrupts();
}
