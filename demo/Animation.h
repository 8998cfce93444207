// Sprite animations cut from a sprite sheet and drawn frame by frame.
#pragma once

#include <cstdint>

#include "screen/Screen.h"

struct Animation {
  int16_t X;
  int16_t Y;
  int16_t Delay;
  int16_t LastFrame;
  uint16_t FrameSize;
  int16_t Width;
  int16_t Height;
  uint8_t Mode;   // 1 opaque, else colour 0 transparent
  uint8_t Once;   // 1 play once, else loop
  uint8_t* SaveBuffer;
  uint8_t* Frames;
  int16_t Frame;
  int16_t DelayCount;
  uint8_t Done;
};

void InitAnimation(Animation& anim, const Picture sheet, int16_t x, int16_t y, int16_t delay,
                   int16_t frames, int16_t sheetX, int16_t sheetY, int16_t width, int16_t height,
                   uint8_t mode, uint8_t once);
void DrawAnimation(Animation& anim);
void RestoreAnimation(const Animation& anim);
