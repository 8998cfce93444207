// The BIOS type-ahead buffer and DOS's character input.
#include <gtest/gtest.h>

#include "support/MachineReset.h"
#include "platform/Pc.h"
#include "host/Host.h"
#include "screen/Screen.h"

namespace {

// Each test starts from a reset machine and a headless run with default options, which script no
// keys. The buffer therefore holds only what the test pushes.
class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMachine();
    StartHeadless(HostOptions{});
  }
};

TEST_F(Keyboard, HoldsFifteenKeystrokesAndDropsTheSixteenth) {
  for (int i = 0; i < KeyboardBufferKeys; ++i) {
    // Character and scan code climb together, from 'a' with 0x10. The reads below return just the
    // character, so the letters prove the order.
    ASSERT_TRUE(BiosKeyboardPush(static_cast<uint8_t>('a' + i), static_cast<uint8_t>(0x10 + i)));
  }
  // A full buffer refuses the push and keeps what it has: the loop below still reads from 'a' on,
  // and the last check shows that 'z' was never stored.
  EXPECT_FALSE(BiosKeyboardPush('z', 0x2C));
  for (int i = 0; i < KeyboardBufferKeys; ++i) {
    ASSERT_TRUE(BiosKeystrokeWaiting());
    EXPECT_EQ(DosReadCharacter(), 'a' + i);
  }
  EXPECT_FALSE(BiosKeystrokeWaiting());
}

TEST_F(Keyboard, RoomReturnsOnceAKeyIsTaken) {
  for (int i = 0; i < KeyboardBufferKeys; ++i) BiosKeyboardPush('x', 0x2D);
  EXPECT_FALSE(BiosKeyboardPush('y', 0x15));
  EXPECT_EQ(DosReadCharacter(), 'x');
  EXPECT_TRUE(BiosKeyboardPush('y', 0x15));
  // One 'x' is already gone, so one fewer than the capacity is left, and 'y' comes out behind
  // them: a freed place is refilled at the end of the queue.
  for (int i = 0; i < KeyboardBufferKeys - 1; ++i) EXPECT_EQ(DosReadCharacter(), 'x');
  EXPECT_EQ(DosReadCharacter(), 'y');
}

TEST_F(Keyboard, WaitingDoesNotTakeTheKey) {
  BiosKeyboardPush(' ', ScanCode::Space);
  EXPECT_TRUE(BiosKeystrokeWaiting());
  EXPECT_TRUE(BiosKeystrokeWaiting());
  EXPECT_EQ(DosReadCharacter(), ' ');
  EXPECT_FALSE(BiosKeystrokeWaiting());
  EXPECT_FALSE(BiosKeystrokeWaiting());
}

struct ExtendedCase {
  const char* Name;
  uint8_t Scan;
};

class ExtendedKey : public ::testing::TestWithParam<ExtendedCase> {
 protected:
  void SetUp() override { ResetMachine(); }
};

// A key pushed with character 0 takes two reads, first the 0 and then its scan code. The 'q'
// queued behind it shows that the pending scan code goes out before the next keystroke.
TEST_P(ExtendedKey, GivesZeroThenItsScanCodeWhichOnlyDosKnows) {
  BiosKeyboardPush(0, GetParam().Scan);
  BiosKeyboardPush('q', 0x10);
  EXPECT_EQ(DosReadCharacter(), 0);
  // The second byte sits in DOS: the BIOS sees only the next keystroke.
  EXPECT_TRUE(BiosKeystrokeWaiting());
  EXPECT_EQ(DosReadCharacter(), GetParam().Scan);
  EXPECT_TRUE(BiosKeystrokeWaiting());
  EXPECT_EQ(DosReadCharacter(), 'q');
  EXPECT_FALSE(BiosKeystrokeWaiting());
}

TEST_P(ExtendedKey, SecondByteIsNotReportedAsWaiting) {
  BiosKeyboardPush(0, GetParam().Scan);
  EXPECT_EQ(DosReadCharacter(), 0);
  EXPECT_FALSE(BiosKeystrokeWaiting());
  // ... yet it is there for the next read, without any wait.
  uint64_t before = InstalledBackEnd().Now();
  // The back end's time is the same before and after, so the pending byte is returned without
  // waiting for a key.
  EXPECT_EQ(DosReadCharacter(), GetParam().Scan);
  EXPECT_EQ(InstalledBackEnd().Now(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ExtendedKey,
    ::testing::Values(ExtendedCase{"F1", ScanCode::F1}, ExtendedCase{"F12", ScanCode::F12},
                      ExtendedCase{"Left", ScanCode::Left}, ExtendedCase{"Down", ScanCode::Down}),
    NameOfCase());

TEST(KeyboardWait, ReadWaitsForAScriptedKeyWhileTheDisplayRuns) {
  ResetMachine();
  HostOptions options;
  options.Keys.push_back(ScriptedKey{3, 'k', 0x25});
  StartHeadless(options);
  uint32_t before = RetraceCount();
  EXPECT_FALSE(BiosKeystrokeWaiting());
  EXPECT_EQ(DosReadCharacter(), 'k');
  // The key is scripted for frame 3 and the read begins with nothing waiting, so exactly three
  // retraces pass inside DosReadCharacter.
  EXPECT_EQ(RetraceCount(), before + 3);
}

TEST(KeyboardWait, ScriptedKeyAtZeroIsThereFromTheStart) {
  ResetMachine();
  HostOptions options;
  options.Keys.push_back(ScriptedKey{0, 0x1B, ScanCode::Esc});
  StartHeadless(options);
  EXPECT_TRUE(BiosKeystrokeWaiting());
  EXPECT_EQ(DosReadCharacter(), 0x1B);
  EXPECT_EQ(RetraceCount(), 0u);
}

TEST(KeyboardWaitDeathTest, HeadlessReadWithNoKeyToComeEndsTheRun) {
  // gtest runs this block in a child process, so the exit ends only that child. It must leave with
  // code 3 and print "no key" to stderr.
  EXPECT_EXIT(
      {
        ResetMachine();
        StartHeadless(HostOptions{});
        DosReadCharacter();
      },
      ::testing::ExitedWithCode(3), "no key");
}

}  // namespace

namespace {

TEST(KeyboardScript, KeyArrivesAsTheFthRetraceWaitReturns) {
  ResetMachine();
  HostOptions options;
  options.Keys.push_back(ScriptedKey{4, 'p', 0x19});
  // Shares frame 4 with 'p' and must stay behind it. Wait 4 brings both, wait 5 nothing, wait 6
  // Enter.
  options.Keys.push_back(ScriptedKey{4, 0, ScanCode::F2});
  options.Keys.push_back(ScriptedKey{6, '\r', ScanCode::Enter});
  StartHeadless(options);
  for (int i = 1; i <= 3; ++i) {
    WaitRetrace();
    ASSERT_FALSE(BiosKeystrokeWaiting()) << "after wait " << i;
  }
  WaitRetrace();
  EXPECT_TRUE(BiosKeystrokeWaiting());
  EXPECT_EQ(DosReadCharacter(), 'p');
  EXPECT_EQ(DosReadCharacter(), 0);
  EXPECT_EQ(DosReadCharacter(), ScanCode::F2);
  EXPECT_FALSE(BiosKeystrokeWaiting());
  WaitRetrace();
  EXPECT_FALSE(BiosKeystrokeWaiting());
  WaitRetrace();
  EXPECT_TRUE(BiosKeystrokeWaiting());
  EXPECT_EQ(DosReadCharacter(), '\r');
}

}  // namespace
