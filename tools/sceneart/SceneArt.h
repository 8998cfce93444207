// The village of the main scene: its colours, and the pictures sceneart draws with the
// art kit.
#pragma once

#include <cstdint>

#include "tools/artkit/ArtRandom.h"
#include "tools/artkit/Canvas.h"
#include "tools/artkit/Ramps.h"

// The scene's colours. 0 is black (and transparent in the see-through sprites);
// the scene itself uses 1..47; 48..63 and 64..79 belong to the scrollers' bands.
namespace Col {
constexpr uint8_t Sky[8] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr uint8_t HillDark = 9, HillLight = 10;
constexpr uint8_t Snow[6] = {11, 12, 13, 14, 15, 16};
constexpr uint8_t Wood[5] = {17, 18, 19, 20, 21};
constexpr uint8_t Red[4] = {22, 23, 24, 25};
constexpr uint8_t Light[5] = {26, 27, 28, 29, 30};
constexpr uint8_t Green[4] = {31, 32, 33, 34};
constexpr uint8_t Skin = 35, SkinLight = 36;
constexpr uint8_t Stone[3] = {37, 38, 39};
constexpr uint8_t Moon = 40, MoonLight = 41;
constexpr uint8_t Gold = 42, GoldLight = 43;
constexpr uint8_t Blue = 44, Pink = 45, Ink = 46, Pane = 47;
constexpr uint8_t TopBand = 48, BottomBand = 64;
}  // namespace Col

void MakeScenePalette(uint8_t palette[768]);

// The village without the props that move (snowman, present, the hare's mound).
void DrawScenery(Canvas& scenery);
// What stands still in the snowfield below the road: tracks, reeds by the pond, a post
// with a scarf, a bench and a lantern. Part of the scenery.
void DrawSnowfield(Canvas& c);
// The whole background: the scenery and its props at rest.
void DrawBackground(Canvas& background);
// Draws every animation's frames into the sheet at the places the village's layout gives.
void DrawSheet(const Canvas& background, Canvas& sheet);

// The props of the background, which some animations draw again in other poses.
int MoundTop(int x);
// The snowman with its arms at these angles (degrees above the level) and its scarf's
// tail in one of three places.
void DrawSnowman(Canvas& c, double rightArm, double leftArm, int scarf);
struct SnowmanPose {
  double RightArm, LeftArm;
  int Scarf;
};
// The snowman's wave, a pose for each frame of its animation; the last is the one at rest.
extern const SnowmanPose SnowmanWave[8];
struct PresentPose {
  double LidDx, LidDy, LidAngle;   // degrees, turning to the right
  int Glow;                        // 0 none .. 3 bright
  int Sparkle;                     // seed of the sparkles, 0 none
  int Puff;                        // snow puffed up when the lid lands
};
void DrawPresent(Canvas& c, const PresentPose& p);
// The hare's snow mound.
void DrawMound(Canvas& c);
// All three at rest.
void DrawProps(Canvas& c);
