// The village's layout: where the main scene's seventeen animations stand on the screen,
// where their frames lie in the sprite sheet, how long each frame shows and how it plays.
// The scene cuts its animations by this table, the art tool draws the sheet to fit it and
// the tests hold both against it, so it is written here once. It needs nothing of the
// show, so the tools include it as it stands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Each animation is named for what it shows. The order is the order in which the scene
// cuts them from the sheet. (The enumeration lives in a namespace of its own only because
// the scene's records carry the same names and GCC takes a scoped enumerator at global
// scope for a shadow of them.)
namespace village {
enum class Animation : uint8_t {
  FrontTree,       // the lit tree that stands in front of the passing figure; loops
  WalkerWalk,      // Santa walking: the passing figure's moving frames
  WalkerStand,     // Santa standing and waving
  Snowman,         // the snowman waves its twig arms
  WindowEyes,      // eyes blink in a dark window
  WindowShadow,    // someone walks past a lit window
  DoorLamp,        // a lamp is carried past behind the door's glass
  ShutterHearts,   // candlelight flares behind the hearts of the shutters
  Robin,           // a robin drops onto the fence, hops, pecks and flies off
  PresentOpens,    // the present's lid flies off and light pours out (toggled pair A)
  PresentCloses,   // the lid comes back down (toggled pair A)
  WindowChild,     // a child lights a dark window and waves
  Cat,             // the cat comes out of its flap, washes and goes back in
  Shutters,        // the big window's shutters open on a child who waves
  Hare,            // a hare peeks over its snow mound
  CellarLampOn,    // the cellar lamp goes on (toggled pair B)
  CellarLampOff,   // the cellar lamp goes off (toggled pair B)
};
}  // namespace village
using VillageAnimation = village::Animation;

constexpr size_t VillageAnimationCount = 17;

struct AnimationLayout {
  VillageAnimation Which;
  const char* Name;          // for messages
  int16_t X, Y;              // the frame's top left corner on the screen
  int16_t Delay;             // each frame shows for Delay + 1 draws
  int16_t Frames;
  int16_t SheetX, SheetY;    // the first frame's top left corner in the sheet
  int16_t Width, Height;
  uint8_t Mode;              // 1 opaque, 0 colour 0 transparent
  uint8_t Once;              // 1 play once, 0 loop
  bool IdleAtStart;          // still and invisible until something restarts it
};

// clang-format off
constexpr std::array<AnimationLayout, VillageAnimationCount> VillageLayout = [] {
  using enum village::Animation;   // clang 14 takes no alias here
  return std::array<AnimationLayout, VillageAnimationCount>{{
      //                               x    y  dly frm  shx  shy   w   h mode once idle
      {FrontTree,     "FrontTree",     272,  99,  4,  8,   0,  44, 32, 28, 0, 0, false},
      {WalkerWalk,    "WalkerWalk",    223,  75,  3,  3,   0,   0, 49, 37, 0, 0, false},
      {WalkerStand,   "WalkerStand",   223,  75,  3,  3, 147,   0, 49, 37, 0, 0, false},
      {Snowman,       "Snowman",       254, 109,  8,  8,   0,  73, 25, 18, 1, 1, true},
      {WindowEyes,    "WindowEyes",     95,  96,  5,  4,   0,  91,  9,  4, 1, 1, false},
      {WindowShadow,  "WindowShadow",  124,  95,  5,  4,  36,  91,  9,  4, 1, 1, false},
      {DoorLamp,      "DoorLamp",      179,  98,  5,  4,  72,  91,  9,  4, 1, 1, false},
      {ShutterHearts, "ShutterHearts", 206,  96,  5,  4, 108,  91,  9,  4, 1, 1, false},
      {Robin,         "Robin",          43,  91, 14, 16,   0,  95, 14,  9, 1, 1, true},
      {PresentOpens,  "PresentOpens",  228, 117,  8,  7,  87, 146, 28, 22, 1, 1, true},
      {PresentCloses, "PresentCloses", 228, 117,  8,  8,  84, 168, 28, 22, 1, 1, true},
      {WindowChild,   "WindowChild",    92,  94, 15,  6,   0, 104, 15, 20, 1, 1, true},
      {Cat,           "Cat",           178,  96, 15, 18,  90, 104, 11, 18, 1, 1, true},
      {Shutters,      "Shutters",      196,  92, 15, 14,   0, 124, 29, 22, 1, 1, true},
      {Hare,          "Hare",          113, 115, 10, 12,   0, 190,  7,  9, 1, 1, true},
      {CellarLampOn,  "CellarLampOn",  153, 105,  7,  2, 144,  91,  7,  4, 1, 1, true},
      {CellarLampOff, "CellarLampOff", 153, 105,  7,  2, 158,  91,  7,  4, 1, 1, true},
  }};
}();
// clang-format on

constexpr const AnimationLayout& LayoutOf(VillageAnimation which) {
  return VillageLayout[static_cast<size_t>(which)];
}

// The animations the frame draws after the scrollers, in this order (the passing figure
// and the tree come before the scrollers, the four events after these).
constexpr std::array<VillageAnimation, 10> VillageDrawOrder = [] {
  using enum village::Animation;   // clang 14 takes no alias here
  return std::array{Snowman, Robin,    PresentCloses, PresentOpens, WindowChild,
                    Cat,     Shutters, Hare,          CellarLampOn, CellarLampOff};
}();

// The small events, by the number the random events draw for them.
constexpr std::array<VillageAnimation, 4> VillageEvents = [] {
  using enum village::Animation;   // clang 14 takes no alias here
  return std::array{WindowEyes, WindowShadow, DoorLamp, ShutterHearts};
}();

struct SheetSpot {
  int X, Y;
};

// The top left corner of frame f in the sheet: frames run left to right in a band of the
// animation's own height, and a frame whose right edge would reach column 319 starts the
// next band at column 0. The show's cutter walks its cursor by the same rule.
constexpr SheetSpot FrameSpot(const AnimationLayout& layout, int frame) {
  int x = layout.SheetX;
  int y = layout.SheetY;
  for (int f = 0; f < frame; ++f) {
    x += layout.Width;
    if (x + layout.Width > 319) {
      x = 0;
      y += layout.Height;
    }
  }
  return {x, y};
}

namespace village_layout_checks {

constexpr bool RowsInEnumOrder() {
  for (size_t i = 0; i < VillageLayout.size(); ++i) {
    if (static_cast<size_t>(VillageLayout[i].Which) != i) return false;
  }
  return true;
}

// The animations drawn after the scrollers are exactly those that wait for a restart.
constexpr bool DrawOrderIsTheIdleOnes() {
  size_t idle = 0;
  for (const AnimationLayout& layout : VillageLayout) idle += layout.IdleAtStart ? 1 : 0;
  for (VillageAnimation which : VillageDrawOrder) {
    if (!LayoutOf(which).IdleAtStart) return false;
  }
  return idle == VillageDrawOrder.size();
}

static_assert(RowsInEnumOrder(), "a row of the village's layout is out of its place");
static_assert(DrawOrderIsTheIdleOnes(), "the draw order and the idle animations disagree");

}  // namespace village_layout_checks
