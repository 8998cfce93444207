// The Sound Blaster probe: which base port answers, and on which interrupt line.
#pragma once

#include <cstdint>

extern uint16_t DetectedPort;
extern volatile int16_t DetectedIrq;

void DetectSoundBlaster();
