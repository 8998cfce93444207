// Sprite animations: frames cut once from a sheet, then drawn straight into the screen.
#include "demo/Animation.h"

#include <cstring>

#include "platform/LoadFailure.h"
#include "platform/Pc.h"

namespace {

// The part of a span of count screen bytes from offset that lies inside the screen's
// 64,000 bytes, as first..last relative to offset.
bool SpanOnScreen(int32_t offset, int32_t count, int32_t& first, int32_t& last) {
  first = offset < 0 ? -offset : 0;
  last = offset + count > ScreenBytes ? ScreenBytes - offset : count;
  return first < last;
}

void PutSpan(int32_t offset, const uint8_t* buffer, int32_t count) {
  int32_t first, last;
  if (SpanOnScreen(offset, count, first, last)) {
    std::memcpy(Screen + offset + first, buffer + first, static_cast<size_t>(last - first));
  }
}

void SaveSpan(int32_t offset, uint8_t* buffer, int32_t count) {
  int32_t first, last;
  if (SpanOnScreen(offset, count, first, last)) {
    std::memcpy(buffer + first, Screen + offset + first, static_cast<size_t>(last - first));
  }
}

}  // namespace

void InitAnimation(Animation& anim, const Picture sheet, int16_t x, int16_t y, int16_t delay,
                   int16_t frames, int16_t sheetX, int16_t sheetY, int16_t width, int16_t height,
                   uint8_t mode, uint8_t once) {
  anim.X = x;
  anim.Y = y;
  anim.Delay = delay;
  anim.LastFrame = static_cast<int16_t>(frames - 1);
  anim.FrameSize = static_cast<uint16_t>(width * height);
  anim.Width = width;
  anim.Height = height;
  anim.Mode = mode;
  anim.Once = once;

  // Sizes are 16-bit: a frame block of 64 KiB or more, or an empty one, cannot be had.
  const int32_t frameSize = static_cast<int32_t>(width) * height;
  const int64_t blockSize = static_cast<int64_t>(frameSize) * frames;   // beyond 32 bits for the largest
  const bool sizesFit = frames >= 1 && width >= 1 && height >= 1 && blockSize <= 0xFFFF;
  anim.Frames = nullptr;
  anim.SaveBuffer = nullptr;
  if (sizesFit) {
    anim.Frames = static_cast<uint8_t*>(HeapAlloc(static_cast<size_t>(blockSize)));
    anim.SaveBuffer = static_cast<uint8_t*>(HeapAlloc(static_cast<size_t>(frameSize)));
  }
  if (anim.Frames == nullptr || anim.SaveBuffer == nullptr) FailLoad("InitAnimation: ", "Out of memory");

  // Frames lie left to right in bands of the animation's height; a frame may not end in
  // the sheet's last column, so the band wraps before that.
  const uint8_t* pixels = sheet + PaletteBytes;
  int32_t cursorX = sheetX;
  int32_t cursorY = sheetY;
  for (int32_t f = 0; f < frames; ++f) {
    uint8_t* target = anim.Frames + f * frameSize;
    for (int32_t r = 0; r < height; ++r) {
      for (int32_t c = 0; c < width; ++c) {
        const int32_t source = (cursorY + r) * ScreenWidth + cursorX + c;
        target[r * width + c] = (source >= 0 && source < ScreenBytes) ? pixels[source] : 0;
      }
    }
    cursorX += width;
    if (cursorX + width > 319) {
      cursorX = 0;
      cursorY += height;
    }
  }

  anim.Frame = 0;
  anim.DelayCount = 0;
  anim.Done = 0;
}

void DrawAnimation(Animation& anim) {
  if (anim.Done != 0) return;
  if (anim.X > 319 || anim.X + anim.Width < 0) return;

  const uint8_t* source = anim.Frames + anim.Frame * static_cast<int32_t>(anim.FrameSize);
  const int32_t width = anim.Width;
  const int32_t start = static_cast<int32_t>(anim.Y) * ScreenWidth + anim.X;

  if (anim.Mode == 1) {
    for (int32_t r = 0; r < anim.Height; ++r) {
      PutSpan(start + r * ScreenWidth, source + r * width, width);
    }
  } else {
    for (int32_t r = 0; r < anim.Height; ++r) {
      SaveSpan(start + r * ScreenWidth, anim.SaveBuffer + r * width, width);
    }

    // The clipping is decided once per draw; the rows below only copy.
    int32_t skip = 0;
    int32_t visible = width;
    int32_t sourceStart = 0;
    int32_t target = start;
    if (anim.X < 0) {
      skip = -anim.X;
      visible = width - skip;
      sourceStart = skip;
      target = static_cast<int32_t>(anim.Y) * ScreenWidth;
    } else {
      const int32_t over = anim.X + width - ScreenWidth;
      if (over > 0) {
        visible = width - over;
        skip = over;
      }
    }
    const uint8_t* row = source + sourceStart;
    for (int32_t r = 0; r < anim.Height; ++r) {
      if (target >= 0 && target + visible <= ScreenBytes) {
        uint8_t* screenRow = Screen + target;
        for (int32_t c = 0; c < visible; ++c) {
          const uint8_t value = row[c];
          if (value != 0) screenRow[c] = value;
        }
      }
      target += ScreenWidth;
      row += width;
    }
  }

  anim.DelayCount = static_cast<int16_t>(anim.DelayCount + 1);
  if (anim.DelayCount <= anim.Delay) return;
  anim.DelayCount = 0;
  anim.Frame = static_cast<int16_t>(anim.Frame + 1);
  if (anim.Frame <= anim.LastFrame) return;
  anim.Frame = 0;
  if (anim.Once == 1) anim.Done = 1;
}

void RestoreAnimation(const Animation& anim) {
  if (anim.X > 319 || anim.X + anim.Width < 0) return;
  const int32_t start = static_cast<int32_t>(anim.Y) * ScreenWidth + anim.X;
  for (int32_t r = 0; r < anim.Height; ++r) {
    PutSpan(start + r * ScreenWidth, anim.SaveBuffer + r * anim.Width, anim.Width);
  }
}
