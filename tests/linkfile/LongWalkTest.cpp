// A link file whose directory count runs to 65,535 makes the lookups walk long: on the
// way, the back end's events are fetched, so that a signal or the window's close
// button ends the run in the middle of it instead of after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linkfile/LinkFile.h"
#include "platform/BackEnd.h"
#include "platform/Pc.h"
#include "support/Files.h"
#include "support/ForkRun.h"
#include "support/LinkFixture.h"
#include "support/PlainFilesTest.h"

namespace {

class LongWalk : public PlainFilesTest {
 protected:
  LongWalk() : PlainFilesTest("long-walk") {}
};

// A back end whose events say "end now", as a pending signal or the close button do.
void EndAtOnce() { Halt(77); }
const BackEnd EndingBackEnd = {NullBackEnd.Stop,    NullBackEnd.Now,          NullBackEnd.SleepUntil, EndAtOnce,
                               NullBackEnd.Present, NullBackEnd.RetraceEnded, NullBackEnd.KeysMayArrive};

TEST_F(LongWalk, FetchesTheHostsEventsOnTheWay) {
  std::vector<uint8_t> bytes =
      LinkFileBytes(std::vector<uint8_t>(2000, 7), {{"TALVIKS.PCX", std::vector<uint8_t>(900, 1)}});
  // 0xFF bytes after the directory: its count reads 65,535.
  bytes.push_back(0xFF);
  bytes.push_back(0xFF);
  const std::string path = Dir + "/BRIMWEL.DAT";
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  struct Lookup {
    const char* Name;
    void (*Run)(const std::string& link);
  };
  const Lookup lookups[] = {
      {"DatafileSize", [](const std::string& link) { DatafileSize(link, "HOMVERD.PCX"); }},
      {"DatafileOffset", [](const std::string& link) { DatafileOffset(link, "HOMVERD.PCX"); }},
      {"OpenDatafile", [](const std::string& link) {
         uint16_t handle = 0;
         OpenDatafile(handle, link, "HOMVERD.PCX");
       }},
  };
  for (const Lookup& lookup : lookups) {
    SCOPED_TRACE(lookup.Name);
    ChildResult result = RunInChild([&] {
      InstallBackEnd(EndingBackEnd);
      lookup.Run(path);
    });
    ASSERT_TRUE(result.Exited);
    // The events' end, not the lookup's own "not found" (1) after the whole walk.
    EXPECT_EQ(result.ExitCode, 77) << result.Output;
    EXPECT_EQ(result.Output, "");
  }
}

}  // namespace
