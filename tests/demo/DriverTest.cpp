// The driver's start-up: the probe decides the sound device, then graphics mode.
#include "demo/Driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "music/Probe.h"
#include "platform/Pc.h"
#include "support/MachineReset.h"

namespace {

// One row of the table: the cards fitted and the port number held before start-up, then the port
// and device expected after it.
struct StartCase {
  const char* Name;
  std::vector<SimulatedCard> Cards;
  uint16_t PortBefore;
  uint16_t Port;
  uint16_t Device;
};

// The default answer 0xAA is what a Sound Blaster's DSP returns after a reset; the WrongAnswer row
// passes 0x00, so a card at 0x220 must still count as none.
SimulatedCard Card(uint16_t base, uint8_t irq, uint8_t answer = 0xAA) {
  SimulatedCard card;
  card.Base = base;
  card.Irq = irq;
  card.ResetAnswer = answer;
  return card;
}

class DriverStartUp : public ::testing::TestWithParam<StartCase> {};

TEST_P(DriverStartUp, ChoosesTheDeviceFromTheProbe) {
  const StartCase& c = GetParam();
  ResetMachine();
  SimulateCards(c.Cards.data(), c.Cards.size());
  DetectedPort = c.PortBefore;
  SoundDevice = 0;
  // A nonzero fill, so that the zero read back below can only come from start-up.
  std::memset(VgaMemory, 0x77, VgaBytes);
  DemoStartUp();
  EXPECT_EQ(DetectedPort, c.Port);
  EXPECT_EQ(SoundDevice, c.Device);
  EXPECT_EQ(BiosVideoMode(), 0x13);
  EXPECT_EQ(VgaMemory[0], 0);
}

// NoCardAfterAnEarlierFind begins with 0x220 in DetectedPort and expects 0: a failed probe must
// clear an old port.
INSTANTIATE_TEST_SUITE_P(
    Table, DriverStartUp,
    ::testing::Values(
        StartCase{"NoCard", {}, 0, 0, DeviceNoSound},
        StartCase{"NoCardAfterAnEarlierFind", {}, 0x220, 0, DeviceNoSound},
        StartCase{"CardAt220", {Card(0x220, 5)}, 0, 0x220, DeviceSoundBlaster},
        StartCase{"CardOnLine10", {Card(0x240, 10)}, 0, 0x240, DeviceSoundBlaster},
        StartCase{"WrongAnswer", {Card(0x220, 5, 0x00)}, 0, 0, DeviceNoSound}),
    NameOfCase());

TEST(BlackPalette, IsAllZero) {
  for (int i = 0; i < PaletteBytes; ++i) ASSERT_EQ(BlackPalette[i], 0) << i;
}

}  // namespace
