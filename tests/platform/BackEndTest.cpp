// The machine's side of the back-end interface: what it calls and when, the null back
// end it starts with, and the end's registry.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/BackEnd.h"
#include "platform/Machine.h"
#include "platform/Pc.h"
#include "screen/Screen.h"
#include "support/ForkRun.h"
#include "support/MachineReset.h"

namespace {

// A back end that writes down every call the machine makes.
std::vector<std::string> Calls;
// The recorder's time moves only when the machine sleeps to a later moment, so the tests run on
// simulated time and can predict it exactly.
uint64_t RecorderClock = 0;
bool RecorderKeys = false;
const uint8_t* PresentedScreen = nullptr;
const uint8_t* PresentedDac = nullptr;

void RecordStop() { Calls.push_back("stop"); }
uint64_t RecordNow() { return RecorderClock; }
// A time already past is ignored, so the clock never runs backwards.
void RecordSleepUntil(uint64_t time) {
  if (time > RecorderClock) RecorderClock = time;
}
void RecordPumpEvents() { Calls.push_back("pump"); }
// The pointers are kept as they came, so a test can check that the machine hands over its own
// memory. The retrace count is read at the moment of the call, which shows whether it has been
// raised yet.
void RecordPresent(const uint8_t* screen, const uint8_t* dac) {
  PresentedScreen = screen;
  PresentedDac = dac;
  Calls.push_back("present " + std::to_string(RetraceCount()));
}
void RecordRetraceEnded(uint32_t count) { Calls.push_back("ended " + std::to_string(count)); }
bool RecordKeysMayArrive() {
  Calls.push_back("keys?");
  return RecorderKeys;
}

// The entries are matched to the fields of BackEnd by position, so their order has to follow its
// declaration.
const BackEnd Recorder = {RecordStop,    RecordNow,          RecordSleepUntil,   RecordPumpEvents,
                          RecordPresent, RecordRetraceEnded, RecordKeysMayArrive};

class BackEndTest : public ::testing::Test {
 protected:
  // The log is cleared after the reset, so nothing recorded earlier can show up in a test's
  // expected calls. The recorder goes in last, with its clock already at 0.
  void SetUp() override {
    ResetMachine();
    Calls.clear();
    RecorderClock = 0;
    RecorderKeys = false;
    InstallBackEnd(Recorder);
  }
  // The installed back end is shared by the whole process; putting the null one back keeps later
  // tests from logging into this recorder.
  void TearDown() override { InstallBackEnd(NullBackEnd); }
};

// The count goes up between the two calls of one retrace: the first is presented while it is still
// 0 and reported as ended with 1, the second gives 1 and 2.
TEST_F(BackEndTest, EachRetraceIsPresentedAsItBeginsAndReportedAsItEnds) {
  WaitRetrace();
  WaitRetrace();
  std::vector<std::string> expected = {"present 0", "ended 1", "present 1", "ended 2"};
  EXPECT_EQ(Calls, expected);
  EXPECT_EQ(PresentedScreen, VgaMemory);
  EXPECT_EQ(PresentedDac, DacTable());
  // The beam ran on the back end's clock: two frames of 1/70 s.
  EXPECT_EQ(RecorderClock, RetraceEndTime(2));
}

// Each of the two calls pumps once, and pushing a key does not pump. No "keys?" appears because
// the read finds 'q' already waiting and need not ask whether more can come.
TEST_F(BackEndTest, TheKeyboardPumpsEventsBeforeItLooks) {
  EXPECT_FALSE(BiosKeystrokeWaiting());
  BiosKeyboardPush('q', 0x10);
  EXPECT_EQ(DosReadCharacter(), 'q');
  std::vector<std::string> expected = {"pump", "pump"};
  EXPECT_EQ(Calls, expected);
}

// This runs in a child because the wait finishes by ending the process with code 3. The empty
// output proves that DosReadCharacter never came back to the printf.
TEST_F(BackEndTest, AWaitForAKeyRunsTheDisplayUntilTheBackEndSaysNoneCanCome) {
  ChildResult child = RunInChild([] {
    RecorderKeys = true;
    // Two retraces pass with keys still possible, then the back end gives up.
    static int asked = 0;
    // A plain function pointer cannot carry captured state, so the counter is a static that the
    // member function can reach. The answers are true, true, then false on the third call.
    struct Limited {
      static bool KeysMayArrive() { return ++asked <= 2; }
    };
    // It is static because the machine refers to the installed table itself, as the address
    // comparison in the NullBackEnd test shows, so the table must outlive the call.
    static const BackEnd limited = {RecordStop,    RecordNow,          RecordSleepUntil, RecordPumpEvents,
                                    RecordPresent, RecordRetraceEnded, Limited::KeysMayArrive};
    InstallBackEnd(limited);
    DosReadCharacter();
    std::printf("returned");
  });
  ASSERT_TRUE(child.Exited);
  EXPECT_EQ(child.ExitCode, 3);
  EXPECT_EQ(child.Output, "");
}

TEST(NullBackEnd, IsInstalledByDefaultAndItsClockJumpsToWhatIsSleptTo) {
  ResetMachine(5000);
  EXPECT_EQ(&InstalledBackEnd(), &NullBackEnd);
  EXPECT_EQ(NullBackEnd.Now(), 5000u);
  NullBackEnd.SleepUntil(4000);   // the past: nothing happens
  EXPECT_EQ(NullBackEnd.Now(), 5000u);
  NullBackEnd.SleepUntil(123456789);
  EXPECT_EQ(NullBackEnd.Now(), 123456789u);
  EXPECT_FALSE(NullBackEnd.KeysMayArrive());
  NullBackEnd.PumpEvents();
  NullBackEnd.Present(VgaMemory, DacTable());
  NullBackEnd.RetraceEnded(1);
  // Stopping may be repeated, and neither it nor the calls before it move the clock.
  NullBackEnd.Stop();
  NullBackEnd.Stop();
  EXPECT_EQ(NullBackEnd.Now(), 123456789u);
}

// The end's registry: handlers in the order they came, each once, before the back end
// stops; then the exit function.
std::string EndLog;
// The handlers are plain functions without arguments, so they share their log through EndLog; the
// exit function prints it.
void FirstHandler() { EndLog += "first "; }
void SecondHandler() { EndLog += "second "; }
void LogStop() { EndLog += "stop "; }

TEST(Halt, RunsItsHandlersOnceInOrderThenStopsTheBackEndThenExits) {
  ChildResult child = RunInChild([] {
    // Only Stop is replaced; the rest is borrowed from the null back end, so "stop" marks the one
    // call of interest.
    static const BackEnd logging = {LogStop,       NullBackEnd.Now,          NullBackEnd.SleepUntil,
                                    NullBackEnd.PumpEvents, NullBackEnd.Present, NullBackEnd.RetraceEnded,
                                    NullBackEnd.KeysMayArrive};
    InstallBackEnd(logging);
    AtHalt(FirstHandler);
    AtHalt(SecondHandler);
    AtHalt(FirstHandler);   // again: still once
    // Adding 10 tells this exit apart from Halt's ordinary one: code 4 has to come out as 14.
    SetHaltExit([](int code) {
      std::printf("%sexit %d", EndLog.c_str(), code);
      // _Exit does not flush stdio buffers, so without this the log could be lost before the
      // parent reads it.
      std::fflush(stdout);
      std::_Exit(code + 10);
    });
    Halt(4);
  });
  ASSERT_TRUE(child.Exited);
  EXPECT_EQ(child.ExitCode, 14);
  EXPECT_EQ(child.Output, "first second stop exit 4");
}

struct HaltCalled {
  int Code;
};

// The exception leaves Halt halfway through its work, and the second round shows that it can be
// entered again. The codes are gathered as digits: 0 * 10 + 1 = 1, then 1 * 10 + 2 = 12, so both
// their values and their order are checked.
TEST(Halt, AnExitFunctionThatThrowsLeavesHaltReadyForTheNextEnd) {
  ChildResult child = RunInChild([] {
    SetHaltExit([](int code) { throw HaltCalled{code}; });
    int codes = 0;
    for (int code : {1, 2}) {
      try {
        Halt(code);
      } catch (const HaltCalled& end) {
        codes = codes * 10 + end.Code;
      }
    }
    // With no exit function set, Halt ends the process itself again, which the last call needs to
    // deliver its code to the parent.
    SetHaltExit(nullptr);
    std::printf("%d", codes);
    Halt(codes == 12 ? 0 : 1);
  });
  ASSERT_TRUE(child.Exited);
  EXPECT_EQ(child.ExitCode, 0);
  EXPECT_EQ(child.Output, "12");
}

}  // namespace
