// DOS's console line, the clock and the one way out.
#include <gtest/gtest.h>

#include <string>

#include "platform/Pc.h"
#include "support/ForkRun.h"

namespace {

TEST(Dos, MessageLinesEndWithCarriageReturnAndLineFeed) {
  ChildResult child = RunInChild([] {
    DosWriteLine("Load PCX: Out of memory");
    // The count of 5 includes the zero byte; measured as a C string, the text would stop after
    // "ab".
    DosWriteLine("ab\0cd", 5);   // a counted text is written whole
    DosWriteLine("");
    Halt(1);
  });
  ASSERT_TRUE(child.Exited);
  EXPECT_EQ(child.ExitCode, 1);
  static const char expected[] = "Load PCX: Out of memory\r\nab\0cd\r\n\r\n";
  // The explicit length keeps the embedded zero in the comparison, and the 1 taken off is the
  // literal's own terminator.
  EXPECT_EQ(child.Output, std::string(expected, sizeof expected - 1));
}

// Halt does not return, so each code needs a child of its own.
TEST(Dos, HaltEndsWithItsCode) {
  for (int code : {0, 1, 2, 3}) {
    ChildResult child = RunInChild([code] { Halt(code); });
    ASSERT_TRUE(child.Exited);
    EXPECT_EQ(child.ExitCode, code);
  }
}

TEST(Dos, TimeOfDayIsInRange) {
  DosTime time = DosGetTime();
  EXPECT_LT(time.Hour, 24);
  EXPECT_LT(time.Minute, 60);
  // A second of 60 is let through, as a clock may report a leap second.
  EXPECT_LT(time.Second, 61);
  EXPECT_LT(time.Hundredths, 100);
}

}  // namespace
