// Screen and keyboard services, each one standard PC service.
#include "screen/Screen.h"

#include <cstring>

#include "platform/Trace.h"

void SetGraphicsMode() { BiosSetVideoMode(0x13); }

void SetTextMode() { BiosSetVideoMode(0x03); }

// Returns as a retrace ends: the first loop waits for the bit to rise, the second for it to fall.
// A call made during a retrace passes the first loop at once.
void WaitRetrace() {
  while (!(PortIn(InputStatus1Port) & RetraceBit)) {
  }
  while (PortIn(InputStatus1Port) & RetraceBit) {
  }
}

void SetColourZero(uint8_t red, uint8_t green, uint8_t blue) {
  // No interrupt handler may touch the colour registers between these four writes. Interrupts come
  // back on only if the caller had them on.
  bool wereEnabled = InterruptsEnabled();
  DisableInterrupts();
  PortOut(DacWriteIndexPort, 0);
  PortOut(DacDataPort, red);
  PortOut(DacDataPort, green);
  PortOut(DacDataPort, blue);
  if (wereEnabled) EnableInterrupts();
}

void SetPaletteBytes(const Palette& palette, uint16_t count) {
  // The table holds 768 bytes; more than that would read past the palette.
  if (count > PaletteBytes) count = PaletteBytes;
  // The index moves on by itself after every three data bytes, so one write serves the whole run.
  PortOut(DacWriteIndexPort, 0);
  for (uint16_t i = 0; i < count; ++i) PortOut(DacDataPort, palette[i]);
}

void SetPalette(const Palette& palette) { SetPaletteBytes(palette, PaletteBytes); }

void ShowPicture(const Picture picture) {
  std::memcpy(Screen, picture + PaletteBytes, ScreenBytes);
}

void CopyPalette(const uint8_t* source, Palette& destination) {
  std::memcpy(destination, source, PaletteBytes);
}

bool KeyPressed() { return BiosKeystrokeWaiting(); }

void ReadKey() {
  DosReadCharacter();
  TraceEvent("key");
}
