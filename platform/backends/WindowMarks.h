// The small marks the window shows in full screen, where the title bar is out of
// sight: "paused", the screenshot saved, the volume. They go in the black border
// beside the picture, never on it, so no screenshot or recording can hold them.
#pragma once

#include <string>
#include <vector>

#include "platform/backends/ScreenView.h"

// Where a mark of that many characters goes in an output with the picture at picture:
// its box and the size of one of its pixels (Scale 0: no border has room for it). The
// border right of the picture when it is wide enough, else the one below it.
struct MarkPlace {
  ViewRect Box;
  int Scale;
};
MarkPlace PlaceMark(int outputWidth, int outputHeight, ViewRect picture, size_t characters);

// The lit pixels of text drawn at place, as rectangles of the output (a row's run of
// lit pixels one rectangle). Characters the font lacks are drawn as spaces.
std::vector<ViewRect> MarkRectangles(const std::string& text, const MarkPlace& place);

// The colour of a mark, 0x00RRGGBB: a quiet grey on the black.
constexpr uint32_t MarkColour = 0xA8A8A8;
