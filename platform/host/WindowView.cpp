// Placement and colour conversion of the window's picture.
#include "platform/host/WindowView.h"

#include <cmath>
#include <cstring>
#include <vector>

// Works out where the 320x200 screen goes in an output and turns its colour indices into 32-bit
// pixels. PictureRect chooses between whole-number pixel blocks from EvenBlock and the largest
// fitting rectangle from AspectRect. DacToArgb builds the colour table that ConvertScreen copies
// through at original size and ScaleScreen at any size. FrameRowsChanged compares a frame with the
// caller's FrameCopy and can mark the changed rows in the form ScaleScreen takes, so that only
// those are redrawn.
ViewRect AspectRect(int outputWidth, int outputHeight, int aspectWidth, int aspectHeight) {
  if (outputWidth <= 0 || outputHeight <= 0) return {0, 0, 0, 0};
  int64_t width = outputWidth;
  int64_t height = outputHeight;
  // Cross-multiplying compares the two shapes without dividing, in 64 bits so that large sizes do
  // not overflow. For 1920x1080 at 4:3, 5760 > 4320: the height limits, the width becomes 1440 and
  // 240 columns stay free on each side.
  if (width * aspectHeight > height * aspectWidth) {
    width = (height * 2 * aspectWidth + aspectHeight) / (2 * aspectHeight);   // rounded
  } else {
    // Adding half the divisor rounds to the nearest: a width of 1001 at 4:3 gives 6010 / 8 = 751,
    // where plain division would give 750.
    height = (width * 2 * aspectHeight + aspectWidth) / (2 * aspectWidth);
  }
  int w = static_cast<int>(width);
  int h = static_cast<int>(height);
  return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

ViewRect LetterboxRect(int outputWidth, int outputHeight) { return AspectRect(outputWidth, outputHeight, 4, 3); }

// Gives the output pixels that one screen pixel covers, the same for the whole picture. The result
// is 0 x 0 when the output is smaller than 320x200 either way.
PixelBlock EvenBlock(int outputWidth, int outputHeight, Aspect shape) {
  int widest = outputWidth > 0 ? outputWidth / VgaWidth : 0;
  int tallest = outputHeight > 0 ? outputHeight / VgaHeight : 0;
  if (widest < 1 || tallest < 1) return {0, 0};
  if (shape == Aspect::Square) {
    int side = widest < tallest ? widest : tallest;
    return {side, side};
  }
  // 4:3 from 320x200 wants pixels 5 wide to 6 tall; the closest whole width to
  // 5/6 of each height, compared as ratios (on a log scale: 3:3 and 2:3 are not
  // equally far from 5:6).
  const double ideal = std::log(5.0 / 6.0);
  // Takes the tallest block for which a near-ideal width fits. In 1920x1080 the limits are 6 wide
  // and 5 tall; widths 4 and 5 are tried, 4:5 is closer to 5:6, and the picture is 1280x1000. When
  // both widths are too wide, the next smaller height is tried.
  for (int height = tallest; height >= 1; --height) {
    int best = 0;
    double bestDistance = 0;
    // The whole widths on either side of the ideal; for height 1 the first is 0 and is skipped.
    for (int width : {height * 5 / 6, height * 5 / 6 + 1}) {
      if (width < 1 || width > widest) continue;
      double distance = std::fabs(std::log(static_cast<double>(width) / height) - ideal);
      if (best == 0 || distance < bestDistance) {
        best = width;
        bestDistance = distance;
      }
    }
    if (best != 0) return {best, height};
  }
  return {0, 0};
}

ViewRect PictureRect(int outputWidth, int outputHeight, PixelMode pixels, Aspect shape) {
  if (pixels == PixelMode::Even) {
    PixelBlock block = EvenBlock(outputWidth, outputHeight, shape);
    // An output too small for even blocks falls through to the fitted rectangle, which can shrink
    // the picture.
    if (block.Width > 0) {
      int width = VgaWidth * block.Width;
      int height = VgaHeight * block.Height;
      return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
    }
  }
  return shape == Aspect::Square ? AspectRect(outputWidth, outputHeight, 16, 10)
                                 : LetterboxRect(outputWidth, outputHeight);
}

ViewRect InitialWindowSize(int usableWidth, int usableHeight, uint32_t scale, Aspect shape) {
  const int unitWidth = VgaWidth;
  const int unitHeight = shape == Aspect::Square ? VgaHeight : 240;
  int n = static_cast<int>(scale);
  // A scale of 0 means choose one: the largest whole multiple within three quarters of the usable
  // desktop. At 1920x1080 and 4:3 that is the smaller of 1440 / 320 = 4 and 810 / 240 = 3, so
  // 960x720.
  if (n == 0) {
    if (usableWidth <= 0 || usableHeight <= 0) {
      n = 3;
    } else {
      int byWidth = static_cast<int>(static_cast<int64_t>(usableWidth) * 3 / 4 / unitWidth);
      int byHeight = static_cast<int>(static_cast<int64_t>(usableHeight) * 3 / 4 / unitHeight);
      n = byWidth < byHeight ? byWidth : byHeight;
      // A tiny desktop still gets one full unit, even if that is more than three quarters of it.
      if (n < 1) n = 1;
    }
  }
  return {0, 0, n * unitWidth, n * unitHeight};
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
    // Steps by the pitch, so padding after the 320 pixels of a row is left untouched.
    uint32_t* target = pixels + static_cast<size_t>(y) * pitchPixels;
    for (int x = 0; x < VgaWidth; ++x) target[x] = argb[source[x]];
  }
}

bool FrameChanged(FrameCopy& copy, const uint8_t* screen, const uint8_t* dac) {
  return FrameRowsChanged(copy, screen, dac, nullptr);
}

bool FrameRowsChanged(FrameCopy& copy, const uint8_t* screen, const uint8_t* dac,
                      bool* rowChanged) {
  // A changed colour table can alter any pixel, so it marks every row. An invalid copy is not
  // compared at all.
  bool all = !copy.Valid || std::memcmp(copy.Dac, dac, sizeof copy.Dac) != 0;
  bool any = all;
  // Goes through all rows even after a difference, because rowChanged needs an entry for each; it
  // is filled in when the result is false too.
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
    // Each span ends where the next begins, so rows neither overlap nor leave gaps. At height 500,
    // row 0 gets output rows 0 to 2 and row 1 gets 3 and 4. Below height 200 some counts are 0.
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
  // The table stays allocated between calls, one for each thread, but is refilled each time as the
  // width may differ.
  columns.resize(static_cast<size_t>(box.Width));
  for (int x = 0; x < box.Width; ++x) {
    columns[static_cast<size_t>(x)] =
        static_cast<uint16_t>(static_cast<int64_t>(x) * VgaWidth / box.Width);
  }
  size_t rowBytes = static_cast<size_t>(box.Width) * sizeof(uint32_t);
  for (int y = 0; y < VgaHeight; ++y) {
    // A skipped row leaves its pixels as they were, so the target must still hold the previous
    // picture in the same box.
    if (rows != nullptr && !rows[y]) continue;
    int first = 0, count = 0;
    ScreenRowSpan(y, box.Height, first, count);
    if (count == 0) continue;
    const uint8_t* source = screen + y * VgaWidth;
    // Nothing is clipped here: the box has to lie wholly inside the pixel buffer.
    uint32_t* target =
        pixels + static_cast<size_t>(box.Y + first) * pitchPixels + static_cast<size_t>(box.X);
    for (int x = 0; x < box.Width; ++x) target[x] = colours[source[columns[static_cast<size_t>(x)]]];
    // The rest of the span repeats that row.
    for (int i = 1; i < count; ++i) std::memcpy(target + i * pitchPixels, target, rowBytes);
  }
}
