// The window's close button in the middle of a long load: a 65,535-entry directory walk
// fetches the window's events on the way, so the close ends the run there (code 0, as
// the close button ends it) instead of after the walk's own failure.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "linkfile/LinkFile.h"
#include "platform/BackEnd.h"
#include "platform/Pc.h"
#include "host/Host.h"
#include "support/Files.h"
#include "support/LinkFixture.h"

namespace {

TEST(CloseDuringLoadDeathTest, EndsTheWalkThere) {
  std::vector<uint8_t> bytes =
      LinkFileBytes(std::vector<uint8_t>(2000, 7), {{"TALVIKS.PCX", std::vector<uint8_t>(900, 1)}});
  // 0xFF bytes after the directory: its count reads 65,535.
  bytes.push_back(0xFF);
  bytes.push_back(0xFF);
  const std::string path = MakeTempDirectory("close-load") + "/BRIMWEL.DAT";
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!WindowHost.Start(BackEndSettingsOf(HostOptions{}))) std::exit(4);
        InstallBackEnd(*WindowHost.Machine);
        SDL_Event close{};
        close.type = SDL_QUIT;
        if (SDL_PushEvent(&close) != 1) std::exit(5);
        DatafileSize(path, "HOMVERD.PCX");
        std::exit(6);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
