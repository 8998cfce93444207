// Placement and colour conversion of the window's picture.
#include "platform/backends/ScreenView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

ViewRect AspectRect(int outputWidth, int outputHeight, int aspectWidth, int aspectHeight) {
  if (outputWidth <= 0 || outputHeight <= 0) return {0, 0, 0, 0};
  int64_t width = outputWidth;
  int64_t height = outputHeight;
  if (width * aspectHeight > height * aspectWidth) {
    width = (height * 2 * aspectWidth + aspectHeight) / (2 * aspectHeight);   // rounded
  } else {
    height = (width * 2 * aspectHeight + aspectWidth) / (2 * aspectWidth);
  }
  int w = static_cast<int>(width);
  int h = static_cast<int>(height);
  return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

ViewRect LetterboxRect(int outputWidth, int outputHeight) { return AspectRect(outputWidth, outputHeight, 4, 3); }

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
  for (int height = tallest; height >= 1; --height) {
    int best = 0;
    double bestDistance = 0;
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
  if (n == 0) {
    if (usableWidth <= 0 || usableHeight <= 0) {
      n = 3;
    } else {
      int byWidth = static_cast<int>(static_cast<int64_t>(usableWidth) * 3 / 4 / unitWidth);
      int byHeight = static_cast<int>(static_cast<int64_t>(usableHeight) * 3 / 4 / unitHeight);
      n = byWidth < byHeight ? byWidth : byHeight;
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
    uint32_t* target = pixels + static_cast<size_t>(y) * pitchPixels;
    for (int x = 0; x < VgaWidth; ++x) target[x] = argb[source[x]];
  }
}

bool FrameChanged(FrameCopy& copy, const uint8_t* screen, const uint8_t* dac) {
  if (copy.Valid && std::memcmp(copy.Dac, dac, sizeof copy.Dac) == 0 &&
      std::memcmp(copy.Screen, screen, sizeof copy.Screen) == 0)
    return false;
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

void ScreenColumnSpan(int x, int boxWidth, int& first, int& count) {
  auto firstColumn = [boxWidth](int column) {
    return static_cast<int>((static_cast<int64_t>(column) * boxWidth + VgaWidth - 1) / VgaWidth);
  };
  first = firstColumn(x);
  count = firstColumn(x + 1) - first;
}

namespace {

// One rectangle more costs about as much as copying this many pixels that did not
// change (a request to the display and its round of clipping).
constexpr int64_t AreaCostPixels = 2 * VgaWidth;

// The columns [first, end) in which two screen rows differ; false when they do not.
bool RowDifference(const uint8_t* kept, const uint8_t* row, int& first, int& end) {
  if (std::memcmp(kept, row, VgaWidth) == 0) return false;
  // Eight bytes at a time to the first and the last word that differ.
  auto word = [](const uint8_t* bytes, int at) {
    uint64_t value = 0;
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
  };
  int left = 0;
  while (word(kept, left) == word(row, left)) left += 8;
  while (kept[left] == row[left]) ++left;
  int right = VgaWidth;
  while (word(kept, right - 8) == word(row, right - 8)) right -= 8;
  while (kept[right - 1] == row[right - 1]) --right;
  first = left;
  end = right;
  return true;
}

int64_t Pixels(const ViewRect& area) {
  return static_cast<int64_t>(area.Width) * area.Height;
}

}  // namespace

bool FrameChanges(FrameCopy& copy, const uint8_t* screen, const uint8_t* dac, FrameChange& change) {
  change.All = !copy.Valid || std::memcmp(copy.Dac, dac, sizeof copy.Dac) != 0;
  change.Count = 0;
  if (change.All) {
    change.Areas[change.Count++] = ViewRect{0, 0, VgaWidth, VgaHeight};
  } else {
    // Row by row from the top: a changed row joins the rectangle above when one
    // rectangle round both costs less than two.
    ViewRect open{0, 0, 0, 0};
    for (int y = 0; y < VgaHeight; ++y) {
      size_t offset = static_cast<size_t>(y) * VgaWidth;
      int first = 0, end = 0;
      if (!RowDifference(copy.Screen + offset, screen + offset, first, end)) continue;
      ViewRect row{first, y, end - first, 1};
      if (open.Height > 0) {
        int left = std::min(open.X, row.X);
        int right = std::max(open.X + open.Width, row.X + row.Width);
        ViewRect joined{left, open.Y, right - left, y + 1 - open.Y};
        if (Pixels(joined) <= Pixels(open) + Pixels(row) + AreaCostPixels ||
            change.Count == MaxChangedAreas - 1) {
          open = joined;
          continue;
        }
        change.Areas[change.Count++] = open;
      }
      open = row;
    }
    if (open.Height > 0) change.Areas[change.Count++] = open;
    if (change.Count == 0) return false;
    // Only what changed needs keeping.
    for (int i = 0; i < change.Count; ++i) {
      const ViewRect& area = change.Areas[i];
      for (int y = area.Y; y < area.Y + area.Height; ++y) {
        size_t offset = static_cast<size_t>(y) * VgaWidth + static_cast<size_t>(area.X);
        std::memcpy(copy.Screen + offset, screen + offset, static_cast<size_t>(area.Width));
      }
    }
    return true;
  }
  std::memcpy(copy.Screen, screen, sizeof copy.Screen);
  std::memcpy(copy.Dac, dac, sizeof copy.Dac);
  copy.Valid = true;
  return true;
}

ViewRect OutputArea(ViewRect area, ViewRect box) {
  if (area.Width <= 0 || area.Height <= 0 || box.Width <= 0 || box.Height <= 0) {
    return {box.X, box.Y, 0, 0};
  }
  int left = 0, right = 0, top = 0, bottom = 0, count = 0;
  ScreenColumnSpan(area.X, box.Width, left, count);
  ScreenColumnSpan(area.X + area.Width - 1, box.Width, right, count);
  right += count;
  ScreenRowSpan(area.Y, box.Height, top, count);
  ScreenRowSpan(area.Y + area.Height - 1, box.Height, bottom, count);
  bottom += count;
  return {box.X + left, box.Y + top, right - left, bottom - top};
}

namespace {

// One screen row into output pixels: each screen pixel's colour repeated over the
// output columns that show it (counts), or a fixed Repeat of them.
template <int Repeat>
void ExpandRow(const uint8_t* source, int width, const uint16_t* counts, const uint32_t* colours,
               uint32_t* target) {
  for (int x = 0; x < width; ++x) {
    uint32_t colour = colours[source[x]];
    int count = Repeat > 0 ? Repeat : counts[x];
    for (int i = 0; i < count; ++i) *target++ = colour;
  }
}

}  // namespace

void ScaleScreenArea(const uint8_t* screen, const uint32_t* colours, ViewRect area, ViewRect box,
                     uint32_t* pixels, size_t pitchPixels) {
  area.X = std::clamp(area.X, 0, VgaWidth);
  area.Y = std::clamp(area.Y, 0, VgaHeight);
  area.Width = std::clamp(area.Width, 0, VgaWidth - area.X);
  area.Height = std::clamp(area.Height, 0, VgaHeight - area.Y);
  ViewRect out = OutputArea(area, box);
  if (out.Width <= 0 || out.Height <= 0) return;
  // How many output columns show each screen column of the area, once a call; where
  // the box is a whole multiple of the screen's width, all the same.
  uint16_t counts[VgaWidth];
  bool even = box.Width % VgaWidth == 0 && box.Width / VgaWidth <= 6;
  for (int x = 0; !even && x < area.Width; ++x) {
    int first = 0, count = 0;
    ScreenColumnSpan(area.X + x, box.Width, first, count);
    counts[x] = static_cast<uint16_t>(count);
  }
  size_t rowBytes = static_cast<size_t>(out.Width) * sizeof(uint32_t);
  for (int y = area.Y; y < area.Y + area.Height; ++y) {
    int first = 0, count = 0;
    ScreenRowSpan(y, box.Height, first, count);
    if (count == 0) continue;
    const uint8_t* source = screen + y * VgaWidth + area.X;
    uint32_t* target =
        pixels + static_cast<size_t>(box.Y + first) * pitchPixels + static_cast<size_t>(out.X);
    switch (even ? box.Width / VgaWidth : 0) {
      case 1: ExpandRow<1>(source, area.Width, counts, colours, target); break;
      case 2: ExpandRow<2>(source, area.Width, counts, colours, target); break;
      case 3: ExpandRow<3>(source, area.Width, counts, colours, target); break;
      case 4: ExpandRow<4>(source, area.Width, counts, colours, target); break;
      case 5: ExpandRow<5>(source, area.Width, counts, colours, target); break;
      case 6: ExpandRow<6>(source, area.Width, counts, colours, target); break;
      default: ExpandRow<0>(source, area.Width, counts, colours, target); break;
    }
    // The rest of the span repeats that row.
    for (int i = 1; i < count; ++i) std::memcpy(target + i * pitchPixels, target, rowBytes);
  }
}
