// The show's data made by the tests: INTRO.DAT and BRIMWEL.DAT with a tiny module, our
// own pictures, a 16 x 16 font of the codes 32 to 90 and two short texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/LinkFixture.h"

struct ShowData {
  // The brightest value in each picture's faded colours (0..15 for the intro, 0..79
  // for the logo and the background): it decides how long each fade takes.
  uint8_t IntroTop = 63;
  uint8_t LogoTop = 63;
  uint8_t MainTop = 63;
  // A datafile left out of its link file, if any.
  std::string Missing;
  // Datafiles whose bytes stand in for the made ones, by name.
  std::vector<LinkFixtureEntry> Replaced;
  // The logo's and main scene's module instead of the made one, when not empty.
  std::vector<uint8_t> MainModule;
};

// The pixels and palette of each picture, as the tests wrote them.
struct MadePicture {
  std::vector<uint8_t> Pixels;    // 64,000
  std::vector<uint8_t> Palette;   // 768, 0..63
};
MadePicture IntroPicture(const ShowData& data);
MadePicture LogoPicture(const ShowData& data);
MadePicture BackgroundPicture(const ShowData& data);
MadePicture SheetPicture();

// Writes INTRO.DAT and BRIMWEL.DAT into directory.
void WriteShowData(const std::string& directory, const ShowData& data);

// The datafiles of BRIMWEL.DAT as plain files (for running the main scene alone).
void WriteMainSceneFiles(const std::string& directory, const ShowData& data);
