// Placement and colour conversion of the window's picture.
#include "platform/host/WindowView.h"

#include <cstring>
#include <vector>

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
  return FrameRowsChanged(copy, screen, dac, nullptr);
}

bool FrameRowsChanged(FrameCopy& copy, const uint8_t* screen, const uint8_t* dac,
                      bool* rowChanged) {
  bool all = !copy.Valid || std::memcmp(copy.Dac, dac, sizeof copy.Dac) != 0;
  bool any = all;
  for (int y = 0; y < VgaHeight; ++y) {
    size_t offset = static_cast<size_t>(y) * VgaWidth;
    bool changed = all || std::memcmp(copy.Screen + offset, screen + offset, VgaWidth) != 0;
    if (rowChanged != nullptr) rowChanged[y] = changed;
    any = any || changed;
  }
  if (!any) return false;
  std::memcpy(copy.Screen, screen, sizeof copy.Screen);
  std::memcpy(copy.Dac, dac, sizeof copy.Dac);
  copy.Valid = true;
  return true;
}

void ScreenRowSpan(int y, int boxHeight, int& first, int& count) {
  // Output row r shows screen row r * 200 / boxHeight; the first r for y rounds up.
  auto firstRow = [boxHeight](int row) {
    return static_cast<int>((static_cast<int64_t>(row) * boxHeight + VgaHeight - 1) / VgaHeight);
  };
  first = firstRow(y);
  count = firstRow(y + 1) - first;
}

void ScaleScreen(const uint8_t* screen, const uint32_t* colours, const bool* rows,
                 ViewRect box, uint32_t* pixels, size_t pitchPixels) {
  if (box.Width <= 0 || box.Height <= 0) return;
  // The screen column of every output column, once a call.
  static thread_local std::vector<uint16_t> columns;
  columns.resize(static_cast<size_t>(box.Width));
  for (int x = 0; x < box.Width; ++x) {
    columns[static_cast<size_t>(x)] =
        static_cast<uint16_t>(static_cast<int64_t>(x) * VgaWidth / box.Width);
  }
  size_t rowBytes = static_cast<size_t>(box.Width) * sizeof(uint32_t);
  for (int y = 0; y < VgaHeight; ++y) {
    if (rows != nullptr && !rows[y]) continue;
    int first = 0, count = 0;
    ScreenRowSpan(y, box.Height, first, count);
    if (count == 0) continue;
    const uint8_t* source = screen + y * VgaWidth;
    uint32_t* target =
        pixels + static_cast<size_t>(box.Y + first) * pitchPixels + static_cast<size_t>(box.X);
    for (int x = 0; x < box.Width; ++x) target[x] = colours[source[columns[static_cast<size_t>(x)]]];
    // The rest of the span repeats that row.
    for (int i = 1; i < count; ++i) std::memcpy(target + i * pitchPixels, target, rowBytes);
  }
}
