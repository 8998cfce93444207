// A picture that another program wrote as PCX shows on the screen pixel for pixel, in
// the colours that program gave it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "demo/ShowData.h"
#include "support/Files.h"
#include "support/LinkFixture.h"
#include "support/ModuleFixture.h"
#include "support/RunProgram.h"
#include "support/Shell.h"

namespace {

TEST(ForeignPicture, ATitleCardWrittenByImageMagickShowsPixelForPixel) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::string dir = MakeTempDirectory("foreign");
  WriteShowData(dir, ShowData{});

  // Sixteen colours, as the title card's fade shows only colours 0 to 15.
  const std::string pcx = dir + "/FOREIGN.PCX";
  ASSERT_EQ(std::system(("convert -seed 5 -size 320x200 plasma:gold-navy -colors 16 PCX:'" + pcx +
                         "' 2>/dev/null").c_str()),
            0);
  WriteFileBytes(dir + "/INTRO.DAT",
                 LinkFileBytes(WriteModule(ShortSong()), {{"INTRO.PCX", ReadFileBytes(pcx)}}));

  // Frame 150: the fade-in (two frames a step) has long finished.
  const std::string shot = dir + "/shot.png";
  const ProgramResult run = RunProgram(
      XMASDEMO_BINARY, {"--headless", "--data", dir, "--keys", "200,700", "--snapshot", "150:" + shot});
  ASSERT_TRUE(run.Exited);
  ASSERT_EQ(run.ExitCode, 0) << run.Output << run.Errors;

  const std::vector<uint8_t> wanted = ConvertToRgb(pcx);
  const std::vector<uint8_t> shown = ConvertToRgb(shot);
  ASSERT_EQ(wanted.size(), 320u * 200u * 3u);
  ASSERT_EQ(shown.size(), wanted.size());
  // The colour table holds 6 bits a component; the snapshot widens them again.
  int wrong = 0;
  for (size_t i = 0; i < wanted.size(); ++i) {
    const int six = wanted[i] >> 2;
    if (shown[i] != ((six << 2) | (six >> 4))) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
