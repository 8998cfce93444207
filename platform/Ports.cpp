// The bus: byte ports, the interrupt flag and vector table, an 8259 master and the
// Sound Blaster DSPs that tests and back ends put on it.
#include <cstring>

#include "platform/Machine.h"
#include "platform/Pc.h"

uint8_t VideoPortIn(uint16_t port);
void VideoPortOut(uint16_t port, uint8_t value);

namespace {

constexpr size_t MaxCards = 6;

struct CardState {
  SimulatedCard Card;
  bool InReset;        // 1 written to +6, 0 not yet
  bool ByteWaiting;    // +0Eh bit 7
  uint8_t DataByte;    // what +0Ah gives
  bool LineHigh;                // interrupt asserted, until +0Eh is read
  uint16_t PollsHidden;         // +0Eh reads still to show no byte after a reset
  uint32_t BoundariesToIrq;     // 0: no interrupt on its way
};

CardState Cards[MaxCards];
size_t CardCount = 0;

bool InterruptFlag = true;
InterruptHandler Vectors[256];
uint8_t PicMask = 0xB8;
uint8_t PicRequest = 0;    // IRR
uint8_t PicInService = 0;  // ISR
bool Delivering = false;

uint32_t ReadCounts[65536];
uint32_t WriteCounts[65536];

CardState* CardAt(uint16_t port, uint16_t& offset) {
  for (size_t i = 0; i < CardCount; ++i) {
    uint16_t base = Cards[i].Card.Base;
    if (port >= base && port < base + 0x10) {
      offset = static_cast<uint16_t>(port - base);
      return &Cards[i];
    }
  }
  return nullptr;
}

void RaiseLine(uint8_t line) {
  // Lines 8-15 sit on the slave controller, which this machine does not wire up.
  if (line < 8) PicRequest = static_cast<uint8_t>(PicRequest | (1u << line));
}

// The 8259 takes a request on the line's rising edge: a card whose last interrupt was
// never acknowledged at +0Eh raises no new one.
void CardRaises(CardState& card) {
  if (card.LineHigh) return;
  card.LineHigh = true;
  RaiseLine(card.Card.Irq);
}

// One instruction boundary passes: an interrupt on its way may arrive at it.
void PassBoundary() {
  for (size_t i = 0; i < CardCount; ++i) {
    CardState& card = Cards[i];
    if (card.BoundariesToIrq > 0 && --card.BoundariesToIrq == 0) CardRaises(card);
  }
}

void DeliverInterrupts() {
  if (Delivering) return;
  Delivering = true;
  while (InterruptFlag) {
    uint8_t ready = static_cast<uint8_t>(PicRequest & ~PicMask);
    if (ready == 0) break;
    int line = 0;
    while (!(ready & (1u << line))) ++line;
    // A line waits while one of equal or higher priority is being served.
    if (PicInService & ((2u << line) - 1)) break;
    PicRequest = static_cast<uint8_t>(PicRequest & ~(1u << line));
    PicInService = static_cast<uint8_t>(PicInService | (1u << line));
    InterruptHandler handler = Vectors[0x08 + line];
    InterruptFlag = false;   // the processor clears IF on entry; IRET restores it
    if (handler) {
      handler();
    } else {
      // The BIOS's default handler just ends the interrupt.
      PicInService = static_cast<uint8_t>(PicInService & ~(1u << line));
    }
    InterruptFlag = true;
  }
  Delivering = false;
}

uint8_t CardIn(CardState& card, uint16_t offset) {
  switch (offset) {
    case 0x06:
      return 0xFF;
    case 0x0A:
      card.ByteWaiting = false;
      return card.DataByte;
    case 0x0C:
      return card.Card.StaysBusy ? 0xFF : 0x7F;
    case 0x0E:
      card.LineHigh = false;
      if (card.PollsHidden > 0) {
        --card.PollsHidden;
        return 0x7F;
      }
      return card.ByteWaiting ? 0xFF : 0x7F;
    default:
      return 0xFF;
  }
}

void CardOut(CardState& card, uint16_t offset, uint8_t value) {
  switch (offset) {
    case 0x06:
      if (value & 1) {
        card.InReset = true;
        card.ByteWaiting = false;
      } else if (card.InReset) {
        card.InReset = false;
        card.ByteWaiting = true;
        card.DataByte = card.Card.ResetAnswer;
        card.PollsHidden = card.Card.AnswerAfterPolls;
      }
      break;
    case 0x0C:
      if (card.Card.StaysBusy) break;   // a busy DSP does not take the command
      if (value == 0xF2) {
        // The boundary right after this write is the first one counted.
        card.BoundariesToIrq = card.Card.IrqAfterBoundaries;
        if (card.BoundariesToIrq == 0) CardRaises(card);
      }
      break;
    default:
      break;
  }
}

}  // namespace

uint8_t PortIn(uint16_t port) {
  ++ReadCounts[port];
  uint8_t value = 0xFF;   // nothing on the bus answers with all ones
  uint16_t offset = 0;
  if (port == InputStatus1Port || port == DacDataPort || port == DacWriteIndexPort ||
      port == 0x3C7) {
    value = VideoPortIn(port);
  } else if (port == PicMaskPort) {
    value = PicMask;
  } else if (port == PicCommandPort) {
    value = PicRequest;
  } else if (CardState* card = CardAt(port, offset)) {
    value = CardIn(*card, offset);
  }
  PassBoundary();
  DeliverInterrupts();
  return value;
}

void PortOut(uint16_t port, uint8_t value) {
  ++WriteCounts[port];
  uint16_t offset = 0;
  if (port == DacDataPort || port == DacWriteIndexPort || port == 0x3C7) {
    VideoPortOut(port, value);
  } else if (port == PicMaskPort) {
    PicMask = value;
  } else if (port == PicCommandPort) {
    if (value == 0x20 && PicInService) {
      int line = 0;
      while (!(PicInService & (1u << line))) ++line;
      PicInService = static_cast<uint8_t>(PicInService & ~(1u << line));
    }
  } else if (CardState* card = CardAt(port, offset)) {
    CardOut(*card, offset, value);
  }
  PassBoundary();
  DeliverInterrupts();
}

void DisableInterrupts() { InterruptFlag = false; }

void EnableInterrupts() {
  InterruptFlag = true;
  PassBoundary();
  DeliverInterrupts();
}

bool InterruptsEnabled() { return InterruptFlag; }

InterruptHandler GetInterruptVector(uint8_t number) { return Vectors[number]; }
void SetInterruptVector(uint8_t number, InterruptHandler handler) { Vectors[number] = handler; }

void InstructionBoundary() {
  PassBoundary();
  DeliverInterrupts();
}

void SimulateCards(const SimulatedCard* cards, size_t count) {
  CardCount = 0;
  for (size_t i = 0; i < count && CardCount < MaxCards; ++i) {
    CardState& state = Cards[CardCount++];
    state = CardState{};
    state.Card = cards[i];
    state.DataByte = 0xFF;
  }
}

void SimulateNoCard() { CardCount = 0; }

void RaiseInterruptLine(uint8_t line) {
  RaiseLine(line);
  DeliverInterrupts();
}

uint32_t PortReads(uint16_t port) { return ReadCounts[port]; }
uint32_t PortWrites(uint16_t port) { return WriteCounts[port]; }

void PortCountersReset() {
  std::memset(ReadCounts, 0, sizeof ReadCounts);
  std::memset(WriteCounts, 0, sizeof WriteCounts);
}

void InterruptsReset() {
  InterruptFlag = true;
  std::memset(Vectors, 0, sizeof Vectors);
  PicMask = 0xB8;
  PicRequest = 0;
  PicInService = 0;
}
