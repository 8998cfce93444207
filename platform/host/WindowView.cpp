// Placement and colour conversion of the window's picture.
#include "platform/host/WindowView.h"

#include <cstring>

ViewRect LetterboxRect(int outputWidth, int outputHeight) {
  if (outputWidth <= 0 || outputHeight <= 0) return {0, 0, 0, 0};
  int64_t width = outputWidth;
  int64_t height = outputHeight;
  if (width * 3 > height * 4) {
    width = (height * 8 + 3) / 6;   // height * 4 / 3, rounded
  } else {
    height = (width * 6 + 4) / 8;   // width * 3 / 4, rounded
  }
  int w = static_cast<int>(width);
  int h = static_cast<int>(height);
  return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

ViewRect InitialWindowSize(int usableWidth, int usableHeight) {
  constexpr int Width = 960, Height = 720;
  constexpr int MinimumWidth = 320, MinimumHeight = 240;
  if (usableWidth <= 0 || usableHeight <= 0) return {0, 0, Width, Height};
  // Leave room for the window's frame.
  int roomWidth = usableWidth - usableWidth / 10;
  int roomHeight = usableHeight - usableHeight / 10;
  if (roomWidth >= Width && roomHeight >= Height) return {0, 0, Width, Height};
  ViewRect fit = LetterboxRect(roomWidth, roomHeight);
  if (fit.Width < MinimumWidth || fit.Height < MinimumHeight) {
    return {0, 0, MinimumWidth, MinimumHeight};
  }
  return {0, 0, fit.Width, fit.Height};
}

void DacToArgb(const uint8_t* dac, uint32_t* argb) {
  for (int entry = 0; entry < 256; ++entry) {
    uint32_t red = ExpandColour(dac[entry * 3]);
    uint32_t green = ExpandColour(dac[entry * 3 + 1]);
    uint32_t blue = ExpandColour(dac[entry * 3 + 2]);
    argb[entry] = 0xFF000000u | (red << 16) | (green << 8) | blue;
  }
}

void ConvertScreen(const uint8_t* screen, const uint32_t* argb, uint32_t* pixels,
                   size_t pitchPixels) {
  for (int y = 0; y < VgaHeight; ++y) {
    const uint8_t* source = screen + y * VgaWidth;
    uint32_t* target = pixels + static_cast<size_t>(y) * pitchPixels;
    for (int x = 0; x < VgaWidth; ++x) target[x] = argb[source[x]];
  }
}

bool FrameChanged(FrameCopy& copy, const uint8_t* screen, const uint8_t* dac) {
  if (copy.Valid && std::memcmp(copy.Screen, screen, sizeof copy.Screen) == 0 &&
      std::memcmp(copy.Dac, dac, sizeof copy.Dac) == 0) {
    return false;
  }
  std::memcpy(copy.Screen, screen, sizeof copy.Screen);
  std::memcpy(copy.Dac, dac, sizeof copy.Dac);
  copy.Valid = true;
  return true;
}
