// How loud the show plays its two tunes, measured on its own --wav, and the meter that
// measures it. The method (Loudness.h): integrated loudness after EBU R128 / ITU-R
// BS.1770-4 (K-weighting, 400 ms blocks with 75% overlap, an absolute gate at -70 LUFS
// and a relative gate 10 LU under the mean), true peak on a four times oversampled
// signal. The scenes are cut where the trace's scene lines say: the title card from
// "scene intro" to "scene logo", the village from "scene main" to the end.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Loudness.h"
#include "support/Files.h"
#include "support/RunProgram.h"
#include "support/TraceFile.h"
#include "support/Wav.h"

namespace {

const double Pi = std::acos(-1.0);

// Seconds of a tone on both sides (or the left alone).
std::vector<float> Tone(double hertz, double amplitude, double seconds, bool bothSides = true,
                        double phase = 0) {
  std::vector<float> out(2 * static_cast<size_t>(seconds * LoudnessRate));
  for (size_t i = 0; i < out.size() / 2; ++i) {
    float v = static_cast<float>(amplitude * std::sin(2 * Pi * hertz * static_cast<double>(i) / LoudnessRate + phase));
    out[2 * i] = v;
    out[2 * i + 1] = bothSides ? v : 0.0f;
  }
  return out;
}

std::vector<float> Then(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct MeterCase {
  const char* What;
  std::function<std::vector<float>()> Signal;
  double Loudness;     // LUFS
  double Tolerance;
};
void PrintTo(const MeterCase& c, std::ostream* out) { *out << c.What; }

class Meter : public ::testing::TestWithParam<MeterCase> {};

// The standard's own check: a 997 Hz sine at 0 dBFS on one side reads -3.01 LUFS. The
// gates drop silence and what lies more than 10 LU under the rest; the weighting lifts
// 8 kHz by 4.04 dB and cuts 25 Hz by 10.39 dB (its two filters' response there).
TEST_P(Meter, ReadsWhatTheStandardSays) {
  const MeterCase& c = GetParam();
  const double reading = IntegratedLoudness(c.Signal());
  if (std::isinf(c.Loudness))
    EXPECT_EQ(reading, c.Loudness) << c.What;
  else
    EXPECT_NEAR(reading, c.Loudness, c.Tolerance) << c.What;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, Meter,
    ::testing::Values(
        MeterCase{"full scale on one side", [] { return Tone(997, 1.0, 5, false); }, -3.01, 0.05},
        MeterCase{"-20 dBFS on both sides", [] { return Tone(997, 0.1, 5); }, -20.0, 0.05},
        // The three blocks that straddle the tone's end pass the gates too.
        MeterCase{"with as much silence after it", [] { return Then(Tone(997, 0.1, 5), Tone(997, 0, 5)); },
                  -20.13, 0.02},
        MeterCase{"with a part 30 dB quieter",
                  [] { return Then(Tone(997, 0.1, 10), Tone(997, 0.00316, 10)); }, -20.0, 0.2},
        MeterCase{"with a part 6 dB quieter", [] { return Then(Tone(997, 0.1, 10), Tone(997, 0.05, 10)); },
                  -22.04, 0.1},
        MeterCase{"a high tone", [] { return Tone(8000, 0.1, 5); }, -16.65, 0.1},
        MeterCase{"a deep tone", [] { return Tone(25, 0.1, 5); }, -31.08, 0.2},
        MeterCase{"silence", [] { return Tone(997, 0, 5); }, -INFINITY, 0}),
    [](const auto& signal) { return "Case" + std::to_string(signal.index); });

// Between the samples: a tone at a quarter of the rate whose samples fall 45 degrees
// off its crests peaks 3 dB over its largest sample.
TEST(MeterTruePeak, FindsThePeakBetweenTheSamples) {
  EXPECT_NEAR(TruePeak(Tone(12000, 0.5, 1, true, Pi / 4)), -6.02, 0.2);
  EXPECT_NEAR(TruePeak(Tone(997, 0.5, 1)), -6.02, 0.05);
  EXPECT_NEAR(TruePeak(Tone(997, 0.5, 1, false)), -6.02, 0.05);
}

struct Scene {
  std::string Name;
  size_t From = 0, To = 0;   // frames of the WAV
};

// The show as the viewer hears it: a key on the title card after 60 s, one in the
// village after 100 s.
TEST(ShowLoudness, BothScenesPlayAtOneLoudnessWithHeadroom) {
  std::string directory = MakeTempDirectory("loudness");
  ProgramResult run = RunProgram(XMASDEMO_BINARY, {"--headless", "--seed", "1225", "--keys", "4200,11200",
                                                   "--trace", directory + "/trace", "--wav", directory + "/show.wav"});
  ASSERT_TRUE(run.Exited);
  ASSERT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
  Wav wav = ReadWav(directory + "/show.wav");
  ASSERT_TRUE(wav.Valid);

  auto frameOf = [](uint32_t retrace) { return static_cast<size_t>(retrace) * LoudnessRate / 70; };
  std::vector<Scene> scenes;
  for (const TraceLine& line : ParseTrace(ReadFileText(directory + "/trace"))) {
    if (line.Event.rfind("scene ", 0) == 0) {
      if (!scenes.empty()) scenes.back().To = frameOf(line.Frame);
      scenes.push_back({line.Event.substr(6), frameOf(line.Frame), wav.Frames()});
    }
  }
  ASSERT_EQ(scenes.size(), 3u);
  ASSERT_EQ(scenes[0].Name, "intro");
  ASSERT_EQ(scenes[2].Name, "main");
  ASSERT_LE(scenes[2].To, wav.Frames());
  auto loudness = [&](const Scene& s) {
    std::vector<float> part = ToFloat(wav.Samples.data() + 2 * s.From, 2 * (s.To - s.From));
    return IntegratedLoudness(part);
  };
  const double title = loudness(scenes[0]), village = loudness(scenes[2]);
  RecordProperty("title_lufs", std::to_string(title));
  RecordProperty("village_lufs", std::to_string(village));
  EXPECT_NEAR(title, -16.0, 1.0) << "Silent Night on the title card";
  EXPECT_NEAR(village, -16.0, 1.0) << "Jingle Bells in the village";
  EXPECT_LE(std::fabs(title - village), 1.0) << "title " << title << " LUFS, village " << village << " LUFS";

  std::vector<float> whole = ToFloat(wav.Samples.data(), wav.Samples.size());
  const double peak = TruePeak(whole);
  RecordProperty("true_peak_dbtp", std::to_string(peak));
  EXPECT_LE(peak, -1.0);
  size_t clipped = 0;
  for (int16_t v : wav.Samples) clipped += v == 32767 || v == -32768;
  EXPECT_EQ(clipped, 0u) << "samples at full scale";
}

}  // namespace
