#include "tools/sceneart/SceneArt.h"

#include <algorithm>

namespace {

// Colours 1..47, in 6-bit VGA values: a moonlit night, cold snow, warm windows.
constexpr Rgb SceneColours[47] = {
    {1, 1, 7},    {2, 2, 10},   {3, 3, 13},   {4, 5, 16},   {6, 7, 19},   {8, 9, 22},
    {10, 12, 25}, {13, 15, 28},                                              // sky
    {6, 8, 17},   {10, 13, 24},                                              // far hills
    {14, 18, 32}, {21, 26, 40}, {30, 35, 48}, {40, 45, 55}, {50, 54, 61}, {61, 63, 63},  // snow
    {9, 5, 4},    {17, 9, 6},   {26, 14, 8},  {36, 21, 12}, {46, 31, 18},    // wood
    {20, 3, 5},   {34, 6, 7},   {48, 10, 9},  {60, 22, 16},                  // red
    {30, 12, 2},  {46, 23, 4},  {58, 38, 10}, {63, 52, 22}, {63, 61, 42},    // lamplight
    {2, 10, 7},   {4, 18, 10},  {8, 28, 13},  {17, 39, 19},                  // green
    {50, 33, 25}, {60, 44, 34},                                              // skin
    {15, 16, 23}, {25, 26, 33}, {37, 38, 45},                                // stone
    {56, 56, 44}, {63, 63, 54},                                              // moon
    {40, 28, 4},  {60, 50, 12},                                              // gold
    {22, 42, 63}, {56, 18, 42},   {3, 3, 7},    {7, 9, 18},                  // blue, pink, ink, pane
};

}  // namespace

void MakeScenePalette(uint8_t palette[768]) {
  std::fill(palette, palette + 768, 0);
  for (int i = 0; i < 47; ++i) {
    SetColour(palette, i + 1, SceneColours[i]);
  }
  // Each band's colour 0 is the band's own background; its glyph values 1..15 climb
  // through the stops. The letters leave out 2 and 4: in both bands those are the candy
  // cane's two reds and 15 its white, each still between its neighbours in brightness.
  // Top band: ice, from deep blue through cyan to white.
  SetColour(palette, Col::TopBand, {1, 3, 12});
  BlendColours(palette, Col::TopBand + 1, Col::TopBand + 15,
               {{4, 8, 22}, {8, 20, 42}, {14, 36, 58}, {34, 54, 63}, {63, 63, 63}});
  // Bottom band: embers, from deep red through orange and gold to a warm white.
  SetColour(palette, Col::BottomBand, {10, 1, 3});
  BlendColours(palette, Col::BottomBand + 1, Col::BottomBand + 15,
               {{24, 4, 4}, {44, 10, 4}, {58, 28, 6}, {63, 48, 14}, {63, 63, 56}});
  for (int band : {Col::TopBand, Col::BottomBand}) {
    SetColour(palette, band + 2, {30, 4, 7});
    SetColour(palette, band + 4, {46, 7, 8});
  }
}

