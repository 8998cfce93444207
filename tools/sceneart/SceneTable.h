// Where the main scene's seventeen animations stand on the screen and where their
// frames lie in the sprite sheet, and how a frame's place in the sheet is found.
// The sheet is drawn to fit this table, frame by frame.
#pragma once

#include <array>

struct SceneAnim {
  const char* Name;
  int X, Y;          // screen place
  int Delay;
  int Frames;
  int SheetX, SheetY;
  int Width, Height;
  int Mode;          // 1 opaque, 0 colour 0 transparent
  int Once;
};

constexpr std::array<SceneAnim, 17> SceneAnims{{
    {"FrontLoop", 272, 99, 4, 8, 0, 44, 32, 28, 0, 0},
    {"WalkerWalk", 223, 75, 3, 3, 0, 0, 49, 37, 0, 0},
    {"WalkerStand", 223, 75, 3, 3, 147, 0, 49, 37, 0, 0},
    {"ChanceA", 254, 109, 8, 8, 0, 73, 25, 18, 1, 1},
    {"EventAnim0", 95, 96, 5, 4, 0, 91, 9, 4, 1, 1},
    {"EventAnim1", 124, 95, 5, 4, 36, 91, 9, 4, 1, 1},
    {"EventAnim2", 179, 98, 5, 4, 72, 91, 9, 4, 1, 1},
    {"EventAnim3", 206, 96, 5, 4, 108, 91, 9, 4, 1, 1},
    {"ChanceB", 43, 91, 14, 16, 0, 95, 14, 9, 1, 1},
    {"PairA1", 228, 117, 8, 7, 87, 146, 28, 22, 1, 1},
    {"PairA2", 228, 117, 8, 8, 84, 168, 28, 22, 1, 1},
    {"ChanceC", 92, 94, 15, 6, 0, 104, 15, 20, 1, 1},
    {"ChanceD", 178, 96, 15, 18, 90, 104, 11, 18, 1, 1},
    {"ChanceE", 196, 92, 15, 14, 0, 124, 29, 22, 1, 1},
    {"ChanceF", 113, 115, 10, 12, 0, 190, 7, 9, 1, 1},
    {"PairB1", 153, 105, 7, 2, 144, 91, 7, 4, 1, 1},
    {"PairB2", 153, 105, 7, 2, 158, 91, 7, 4, 1, 1},
}};

struct SheetSpot {
  int X, Y;
};

// The top-left corner of frame f in the sheet: frames run left to right in a band of
// the animation's own height, and a frame whose right edge would reach column 319
// starts the next band at column 0.
constexpr SheetSpot FrameSpot(const SceneAnim& anim, int frame) {
  int x = anim.SheetX;
  int y = anim.SheetY;
  for (int f = 0; f < frame; ++f) {
    x += anim.Width;
    if (x + anim.Width > 319) {
      x = 0;
      y += anim.Height;
    }
  }
  return {x, y};
}

constexpr const SceneAnim& FindSceneAnim(const char* name) {
  for (const SceneAnim& anim : SceneAnims) {
    const char* a = anim.Name;
    const char* b = name;
    while (*a != 0 && *a == *b) {
      ++a;
      ++b;
    }
    if (*a == *b) return anim;
  }
  return SceneAnims[0];
}
