// The BIOS type-ahead buffer and DOS's character input on top of it.
#include <cstdio>

#include "platform/BackEnd.h"
#include "platform/Machine.h"
#include "platform/Pc.h"

namespace {

struct Keystroke {
  uint8_t Character;
  uint8_t ScanCode;
};

// The BIOS ring has 16 slots and keeps one free to tell full from empty.
Keystroke Buffer[KeyboardBufferKeys + 1];
int Head = 0;
int Tail = 0;

// DOS keeps the scan code of an extended key for the next function 08h call.
bool SecondBytePending = false;
uint8_t SecondByte = 0;

int Next(int index) { return (index + 1) % (KeyboardBufferKeys + 1); }

}  // namespace

bool BiosKeyboardPush(uint8_t character, uint8_t scanCode) {
  if (Next(Tail) == Head) return false;
  Buffer[Tail] = Keystroke{character, scanCode};
  Tail = Next(Tail);
  return true;
}

bool BiosKeystrokeWaiting() {
  InstalledBackEnd().PumpEvents();
  return Head != Tail;
}

uint8_t DosReadCharacter() {
  if (SecondBytePending) {
    SecondBytePending = false;
    return SecondByte;
  }
  InstalledBackEnd().PumpEvents();
  while (Head == Tail) {
    if (!InstalledBackEnd().KeysMayArrive()) {
      std::fprintf(stderr, "xmasdemo: waiting for a key, and no key is left to come\n");
      Halt(3);
    }
    // The display keeps refreshing while DOS waits.
    PassOneRetrace();
  }
  Keystroke key = Buffer[Head];
  Head = Next(Head);
  if (key.Character == 0) {
    SecondBytePending = true;
    SecondByte = key.ScanCode;
  }
  return key.Character;
}

void KeyboardReset() {
  Head = Tail = 0;
  SecondBytePending = false;
  SecondByte = 0;
}
