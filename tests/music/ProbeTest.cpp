// The Sound Blaster probe against the simulated bus.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/MachineReset.h"
#include "music/Probe.h"
#include "platform/Machine.h"
#include "platform/Pc.h"

namespace {

constexpr uint16_t Bases[6] = {0x210, 0x220, 0x230, 0x240, 0x250, 0x260};
constexpr uint8_t ProbeVectors[4] = {0x0A, 0x0B, 0x0D, 0x0F};

int SentinelCalls = 0;
void Sentinel0A() { ++SentinelCalls; PortOut(PicCommandPort, 0x20); }
void Sentinel0B() { ++SentinelCalls; PortOut(PicCommandPort, 0x20); }
void Sentinel0D() { ++SentinelCalls; PortOut(PicCommandPort, 0x20); }
void Sentinel0F() { ++SentinelCalls; PortOut(PicCommandPort, 0x20); }
constexpr InterruptHandler Sentinels[4] = {Sentinel0A, Sentinel0B, Sentinel0D, Sentinel0F};

struct ProbeCase {
  const char* Name;
  std::vector<SimulatedCard> Cards;
  uint8_t MaskBefore;
  bool InterruptsBefore;
  uint16_t Port;   // expected DetectedPort
  int16_t Irq;     // expected DetectedIrq
};

SimulatedCard Card(uint16_t base, uint8_t irq, uint8_t answer = 0xAA, bool busy = false) {
  SimulatedCard card;
  card.Base = base;
  card.Irq = irq;
  card.ResetAnswer = answer;
  card.StaysBusy = busy;
  return card;
}

// A card whose AAh shows only after some status reads.
SimulatedCard SlowToAnswer(uint16_t polls) {
  SimulatedCard card = Card(0x220, 5);
  card.AnswerAfterPolls = polls;
  return card;
}

// A card whose interrupt arrives some instruction boundaries after F2h. The probe's
// write of F2h is the first boundary and each poll of DetectedIrq is followed by one,
// so the last of its 65536 polls is followed by boundary 65537; at the next one the
// mask is back, and line 5 is masked in the BIOS's mask.
SimulatedCard SlowToInterrupt(uint32_t boundaries) {
  SimulatedCard card = Card(0x220, 5);
  card.IrqAfterBoundaries = boundaries;
  return card;
}

void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.Name; }

class Probe : public ::testing::TestWithParam<ProbeCase> {
 protected:
  void SetUp() override {
    ResetMachine();
    const ProbeCase& c = GetParam();
    SimulateCards(c.Cards.data(), c.Cards.size());
    for (int i = 0; i < 4; ++i) SetInterruptVector(ProbeVectors[i], Sentinels[i]);
    PortOut(PicMaskPort, c.MaskBefore);
    if (!c.InterruptsBefore) DisableInterrupts();
    PortCountersReset();
    SentinelCalls = 0;
    DetectedPort = 0;
    DetectedIrq = 0;
  }
};

TEST_P(Probe, FindsThePortAndLine) {
  const ProbeCase& c = GetParam();
  DetectSoundBlaster();
  EXPECT_EQ(DetectedPort, c.Port);
  EXPECT_EQ(DetectedIrq, c.Irq);
}

TEST_P(Probe, LeavesMaskVectorsAndInterruptsAsTheyWere) {
  const ProbeCase& c = GetParam();
  DetectSoundBlaster();
  uint32_t maskReads = PortReads(PicMaskPort), maskWrites = PortWrites(PicMaskPort);
  EXPECT_EQ(PortIn(PicMaskPort), c.MaskBefore);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(GetInterruptVector(ProbeVectors[i]), Sentinels[i]) << "vector " << i;
  }
  // The handlers it replaced are never called while its own are in place.
  EXPECT_EQ(SentinelCalls, 0);
  if (c.Port != 0) {
    EXPECT_TRUE(InterruptsEnabled());
  } else {
    // Without a card nothing of the interrupt machinery is touched.
    EXPECT_EQ(InterruptsEnabled(), c.InterruptsBefore);
    EXPECT_EQ(maskReads, 0u);
    EXPECT_EQ(maskWrites, 0u);
  }
}

TEST_P(Probe, ResetsEachBaseUpToTheOneThatAnswers) {
  const ProbeCase& c = GetParam();
  DetectSoundBlaster();
  for (uint16_t base : Bases) {
    bool tried = c.Port == 0 || base <= c.Port;
    uint16_t reset = static_cast<uint16_t>(base + 6);
    EXPECT_EQ(PortWrites(reset), tried ? 2u : 0u) << std::hex << base;
    EXPECT_EQ(PortReads(reset), tried ? 4u : 0u) << std::hex << base;
    uint32_t polls = PortReads(static_cast<uint16_t>(base + 0x0E));
    if (!tried) {
      EXPECT_EQ(polls, 0u) << std::hex << base;
    } else if (base != c.Port) {
      EXPECT_EQ(polls, 100u) << std::hex << base;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cards, Probe,
    ::testing::Values(
        ProbeCase{"NoCard", {}, 0xB8, true, 0, 0},
        ProbeCase{"NoCardInterruptsOff", {}, 0xB8, false, 0, 0},
        ProbeCase{"At210", {Card(0x210, 5)}, 0xB8, true, 0x210, 5},
        ProbeCase{"At220", {Card(0x220, 5)}, 0xB8, true, 0x220, 5},
        ProbeCase{"At230", {Card(0x230, 7)}, 0xB8, true, 0x230, 7},
        ProbeCase{"At240", {Card(0x240, 3)}, 0xB8, true, 0x240, 3},
        ProbeCase{"At250", {Card(0x250, 2)}, 0xB8, true, 0x250, 2},
        ProbeCase{"At260", {Card(0x260, 5)}, 0xB8, true, 0x260, 5},
        ProbeCase{"At220And240", {Card(0x240, 7), Card(0x220, 5)}, 0xB8, true, 0x220, 5},
        ProbeCase{"WrongByte", {Card(0x220, 5, 0xAB)}, 0xB8, true, 0, 0},
        ProbeCase{"WrongByteThenAGoodCard", {Card(0x220, 5, 0x55), Card(0x250, 3)}, 0xB8,
                  true, 0x250, 3},
        ProbeCase{"Line2", {Card(0x220, 2)}, 0xB8, true, 0x220, 2},
        ProbeCase{"Line3", {Card(0x220, 3)}, 0xB8, true, 0x220, 3},
        ProbeCase{"Line5", {Card(0x220, 5)}, 0xB8, true, 0x220, 5},
        ProbeCase{"Line7", {Card(0x220, 7)}, 0xB8, true, 0x220, 7},
        ProbeCase{"Line10", {Card(0x220, 10)}, 0xB8, true, 0x220, 0},
        ProbeCase{"Line2AllMaskedBefore", {Card(0x220, 2)}, 0xFF, true, 0x220, 2},
        ProbeCase{"Line3AllMaskedBefore", {Card(0x220, 3)}, 0xFF, true, 0x220, 3},
        ProbeCase{"Line5AllMaskedBefore", {Card(0x220, 5)}, 0xFF, true, 0x220, 5},
        ProbeCase{"Line7AllMaskedBefore", {Card(0x220, 7)}, 0xFF, true, 0x220, 7},
        ProbeCase{"Line5InterruptsOffBefore", {Card(0x220, 5)}, 0x00, false, 0x220, 5},
        ProbeCase{"BusyDsp", {Card(0x220, 5, 0xAA, true)}, 0xB8, true, 0x220, 0},
        ProbeCase{"AnswerOnTheHundredthPoll", {SlowToAnswer(99)}, 0xB8, true, 0x220, 5},
        ProbeCase{"AnswerAfterTheHundredthPoll", {SlowToAnswer(100)}, 0xB8, true, 0, 0},
        ProbeCase{"InterruptWithinThePolls", {SlowToInterrupt(65537)}, 0xB8, true, 0x220, 5},
        ProbeCase{"InterruptAfterThePolls", {SlowToInterrupt(65538)}, 0xB8, true, 0x220, 0}),
    NameOfCase());

TEST(ProbeRun, LeavesDetectedPortAloneWhenNoCardAnswers) {
  ResetMachine();
  DetectedPort = 0x330;
  DetectSoundBlaster();
  EXPECT_EQ(DetectedPort, 0x330);   // the driver clears it before the call
}

TEST(ProbeRun, InterruptOnTheOpenedLineIsTakenForTheAnswer) {
  // The line's handler stores its number; the card is acknowledged and the
  // interrupt ended, so the controller is free again afterwards.
  ResetMachine();
  SimulatedCard card = Card(0x220, 7);
  SimulateCards(&card, 1);
  DetectSoundBlaster();
  EXPECT_EQ(DetectedIrq, 7);
  EXPECT_EQ(PortReads(0x22E), 2u);   // the poll that saw AAh waiting, the acknowledge
  EXPECT_EQ(PortWrites(PicCommandPort), 1u);
  // A second interrupt on another line goes to its own (restored) handler.
  SetInterruptVector(0x0D, Sentinel0D);
  SentinelCalls = 0;
  SimulatedCard other = Card(0x220, 5);
  SimulateCards(&other, 1);
  PortOut(PicMaskPort, 0x00);
  PortOut(0x22C, 0xF2);
  EXPECT_EQ(SentinelCalls, 1);
}

// Lines 0, 1, 4 and 6 keep the mask they had while the probe's lines are open: a
// request waiting on one of them is served during the test exactly when it was open.
struct KeptLineCase {
  const char* Name;
  uint8_t Line;
  uint8_t MaskBefore;
  bool Served;
};

uint8_t MaskWhenServed = 0;
int ServedCount = 0;
void RecordingHandler() {
  ++ServedCount;
  MaskWhenServed = PortIn(PicMaskPort);
  PortOut(PicCommandPort, 0x20);
}

class KeptLine : public ::testing::TestWithParam<KeptLineCase> {};

TEST_P(KeptLine, IsServedDuringTheTestOnlyWhenItWasOpen) {
  const KeptLineCase& c = GetParam();
  ResetMachine();
  SimulatedCard card = Card(0x220, 5);
  SimulateCards(&card, 1);
  SetInterruptVector(static_cast<uint8_t>(0x08 + c.Line), RecordingHandler);
  PortOut(PicMaskPort, c.MaskBefore);
  DisableInterrupts();
  RaiseInterruptLine(c.Line);
  ServedCount = 0;
  MaskWhenServed = 0;
  DetectSoundBlaster();
  EXPECT_EQ(DetectedIrq, 5);
  EXPECT_EQ(ServedCount, c.Served ? 1 : 0);
  // Served as soon as the probe enabled interrupts with the lines it opened.
  if (c.Served) {
    EXPECT_EQ(MaskWhenServed, c.MaskBefore & 0x53);
  }
  EXPECT_EQ(PortIn(PicMaskPort), c.MaskBefore);
}

INSTANTIATE_TEST_SUITE_P(Lines, KeptLine,
                         ::testing::Values(KeptLineCase{"TimerOpen", 0, 0xB8, true},
                                           KeptLineCase{"TimerMasked", 0, 0x01, false},
                                           KeptLineCase{"KeyboardOpen", 1, 0xB8, true},
                                           KeptLineCase{"KeyboardMasked", 1, 0xFE, false},
                                           KeptLineCase{"Line4Masked", 4, 0xB8, false},
                                           KeptLineCase{"Line4Open", 4, 0x00, true},
                                           KeptLineCase{"Line6Open", 6, 0xB8, true},
                                           KeptLineCase{"Line6Masked", 6, 0x40, false}),
                         NameOfCase());

TEST(ProbeRun, ACardNotAcknowledgedRaisesNoSecondInterrupt) {
  // The 8259 sees a rising edge: the probe's handler must read +0Eh for the card to
  // interrupt again.
  ResetMachine();
  SimulatedCard card = Card(0x220, 3);
  SimulateCards(&card, 1);
  DetectSoundBlaster();
  ASSERT_EQ(DetectedIrq, 3);
  SetInterruptVector(0x0B, Sentinel0B);
  PortOut(PicMaskPort, 0x00);
  SentinelCalls = 0;
  PortOut(0x22C, 0xF2);
  EXPECT_EQ(SentinelCalls, 1);   // acknowledged by the probe: a new edge
  PortOut(0x22C, 0xF2);
  EXPECT_EQ(SentinelCalls, 1);   // the sentinel never read +0Eh
  PortIn(0x22E);
  PortOut(0x22C, 0xF2);
  EXPECT_EQ(SentinelCalls, 2);
}

}  // namespace
