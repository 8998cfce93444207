// Screen and keyboard services: the mode switches, the screen array, the colour table,
// the retrace wait and the keyboard, each one standard PC service.
#pragma once

#include <cstdint>

#include "platform/Pc.h"

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;
constexpr int ScreenBytes = 64000;
constexpr int PaletteBytes = 768;
constexpr int PictureBytes = PaletteBytes + ScreenBytes;   // 64,768

// The visible picture, pixel (x, y) at y * 320 + x. Drawing code writes it directly.
inline uint8_t* const Screen = VgaMemory;

// 256 entries of red, green, blue, 0..63 each.
using Palette = uint8_t[PaletteBytes];
// One block of PictureBytes: a Palette, then 64,000 pixels in Screen order.
using Picture = uint8_t*;

void SetGraphicsMode();
void SetTextMode();
void WaitRetrace();
void SetColourZero(uint8_t red, uint8_t green, uint8_t blue);
void SetPalette(const Palette& palette);
void SetPaletteBytes(const Palette& palette, uint16_t count);
void ShowPicture(const Picture picture);
void CopyPalette(const uint8_t* source, Palette& destination);
bool KeyPressed();
void ReadKey();
