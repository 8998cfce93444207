// The VGA: mode 13h memory, the DAC behind 3C8h/3C9h and a beam that retraces 70 times
// a second on the back end's clock. Reading the status port never spins: a read that
// would give the same value as the one before waits until the beam changes state.
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "platform/BackEnd.h"
#include "platform/Machine.h"
#include "platform/Pc.h"
#include "platform/Trace.h"

uint8_t VgaMemory[VgaBytes];

namespace {

uint8_t VideoMode = 0x03;
uint8_t Dac[768];
uint8_t DacWriteEntry = 0;
uint8_t DacReadEntry = 0;
int DacPhase = 0;          // bytes of the current entry received so far
uint8_t DacPending[3];
int DacReadPhase = 0;

uint8_t LastStatus = 0;
uint32_t Retraces = 0;

bool TracedOnce = false;
uint32_t TracedDacCrc = 0;
uint32_t TracedScreenCrc = 0;

constexpr uint64_t NanosPerSecond = 1000000000;
// In units of 1/(70 * 10^9) s one frame is 10^9 units; the retrace is its last 1.4 ms.
constexpr uint64_t FrameUnits = 1000000000;
constexpr uint64_t RetraceStartUnits = FrameUnits - 98000000;

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// The beam at time t: whether it is in the retrace, and when that next changes.
bool BeamInRetrace(uint64_t t, uint64_t& change) {
  uint64_t second = t / NanosPerSecond;
  uint64_t units = (t % NanosPerSecond) * RetracesPerSecond;
  uint64_t frame = units / FrameUnits;
  uint64_t phase = units % FrameUnits;
  bool inRetrace = phase >= RetraceStartUnits;
  uint64_t target = frame * FrameUnits + (inRetrace ? FrameUnits : RetraceStartUnits);
  change = second * NanosPerSecond + CeilDiv(target, RetracesPerSecond);
  return inRetrace;
}

}  // namespace

uint64_t FirstRetraceBegins() {
  uint64_t change = 0;
  BeamInRetrace(0, change);
  return change;
}

namespace {

void TraceFrame() {
  uint32_t dacCrc = static_cast<uint32_t>(crc32(0L, Dac, sizeof Dac));
  uint32_t screenCrc = static_cast<uint32_t>(crc32(0L, VgaMemory, VgaBytes));
  if (!TracedOnce || dacCrc != TracedDacCrc) TraceEvent("dac %08x", dacCrc);
  if (!TracedOnce || screenCrc != TracedScreenCrc) TraceEvent("screen %08x", screenCrc);
  TracedOnce = true;
  TracedDacCrc = dacCrc;
  TracedScreenCrc = screenCrc;
}

void RetraceBegins() {
  if (TraceOn()) TraceFrame();
  InstalledBackEnd().Present(VgaMemory, Dac);
}

void RetraceEnds() {
  ++Retraces;
  TraceFlush();
  InstalledBackEnd().RetraceEnded(Retraces);
}

uint8_t ReadStatus() {
  const BackEnd& backEnd = InstalledBackEnd();
  uint64_t change = 0;
  bool inRetrace = BeamInRetrace(backEnd.Now(), change);
  uint8_t status = inRetrace ? (RetraceBit | 1) : 0;
  if (status == LastStatus) {
    backEnd.SleepUntil(change);
    uint64_t ignored = 0;
    inRetrace = BeamInRetrace(backEnd.Now(), ignored);
    status = inRetrace ? (RetraceBit | 1) : 0;
  }
  if (status != LastStatus) {
    LastStatus = status;
    if (status & RetraceBit) {
      RetraceBegins();
    } else {
      RetraceEnds();
    }
  }
  return status;
}

}  // namespace

uint8_t VideoPortIn(uint16_t port) {
  switch (port) {
    case InputStatus1Port:
      return ReadStatus();
    case DacDataPort: {
      uint8_t value = Dac[DacReadEntry * 3 + DacReadPhase];
      if (++DacReadPhase == 3) {
        DacReadPhase = 0;
        DacReadEntry = static_cast<uint8_t>(DacReadEntry + 1);   // wraps from 255 to 0
      }
      return value;
    }
    case DacWriteIndexPort:
      return DacWriteEntry;
    default:
      return 0xFF;
  }
}

void VideoPortOut(uint16_t port, uint8_t value) {
  switch (port) {
    case DacWriteIndexPort:
      DacWriteEntry = value;
      DacPhase = 0;
      break;
    case 0x3C7:
      DacReadEntry = value;
      DacReadPhase = 0;
      break;
    case DacDataPort:
      DacPending[DacPhase++] = value & 0x3F;
      if (DacPhase == 3) {
        std::memcpy(&Dac[DacWriteEntry * 3], DacPending, 3);
        DacPhase = 0;
        DacWriteEntry = static_cast<uint8_t>(DacWriteEntry + 1);   // wraps from 255 to 0 as the DAC's does
      }
      break;
    default:
      break;
  }
}

void BiosSetVideoMode(uint8_t mode) {
  VideoMode = mode;
  std::memset(VgaMemory, 0, sizeof VgaMemory);
  TraceEvent("mode %x", static_cast<unsigned>(mode));
}

uint8_t BiosVideoMode() { return VideoMode; }

const uint8_t* DacTable() { return Dac; }

uint32_t RetraceCount() { return Retraces; }

void PassOneRetrace() {
  PortIn(InputStatus1Port);
  if (LastStatus & RetraceBit) {
    PortIn(InputStatus1Port);
  } else {
    PortIn(InputStatus1Port);
    PortIn(InputStatus1Port);
  }
}

void VideoReset() {
  LastStatus = 0;
  Retraces = 0;
  TracedOnce = false;
  DacWriteEntry = 0;
  DacReadEntry = 0;
  DacPhase = 0;
  DacReadPhase = 0;
  std::memset(Dac, 0, sizeof Dac);
}
