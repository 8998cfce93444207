/*
 * Measures interleaved stereo in two independent ways. IntegratedLoudness filters and squares each
 * side, cuts overlapping blocks from running sums, and uses the mean from a first gate to set the
 * second. TruePeak convolves each side with taps built once, on the first call. The filter
 * coefficients and LoudnessRate must change together.
 */
#include "Loudness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// The coefficients are scaled so that A0 is 1. The last two inputs and outputs are kept between
// steps, so each signal needs its own filter, fed in order.
struct Biquad {
  double B0, B1, B2, A1, A2;
  double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
  double Step(double x) {
    double y = B0 * x + B1 * X1 + B2 * X2 - A1 * Y1 - A2 * Y2;
    X2 = X1;
    X1 = x;
    Y2 = Y1;
    Y1 = y;
    return y;
  }
};

// The K-weighted squares of one side.
std::vector<double> WeightedSquares(const std::vector<float>& stereo, size_t side) {
  Biquad shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
  Biquad highPass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
  std::vector<double> squares(stereo.size() / 2);
  for (size_t i = 0; i < squares.size(); ++i) {
    double y = highPass.Step(shelf.Step(stereo[2 * i + side]));
    squares[i] = y * y;
  }
  return squares;
}

double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 40; ++k) {
    // Each term of the power series is the one before times (x / 2k) squared; for x up to 6, the
    // largest used here, 39 terms are ample.
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

constexpr int Phases = 4;
constexpr int TapsPerPhase = 12;

// The interpolator's taps, phase by phase, each phase summing to 1.
std::array<std::array<double, TapsPerPhase>, Phases> Interpolator() {
  constexpr int taps = Phases * TapsPerPhase;
  constexpr double beta = 6.0;
  const double pi = std::acos(-1.0);
  std::array<std::array<double, TapsPerPhase>, Phases> h{};
  for (int n = 0; n < taps; ++n) {
    // Distance from the filter's centre in input samples: n = 0 gives -23.5 / 4 = -5.875.
    double t = (n - (taps - 1) / 2.0) / Phases;
    double sinc = t == 0 ? 1.0 : std::sin(pi * t) / (pi * t);
    double r = 2.0 * n / (taps - 1) - 1.0;
    double window = BesselI0(beta * std::sqrt(std::max(0.0, 1 - r * r))) / BesselI0(beta);
    // Tap n = 13 goes to phase 1, place 3.
    h[static_cast<size_t>(n % Phases)][static_cast<size_t>(n / Phases)] = sinc * window;
  }
  // Equal sums keep a constant input at the same level in each phase.
  for (auto& phase : h) {
    double sum = 0;
    for (double v : phase) sum += v;
    for (double& v : phase) v /= sum;
  }
  return h;
}

}  // namespace

double IntegratedLoudness(const std::vector<float>& stereo) {
  std::vector<double> left = WeightedSquares(stereo, 0), right = WeightedSquares(stereo, 1);
  constexpr size_t block = LoudnessRate * 4 / 10, step = LoudnessRate / 10;
  // Running sums make each block's mean square one subtraction.
  std::vector<double> running(left.size() + 1, 0.0);
  for (size_t i = 0; i < left.size(); ++i) running[i + 1] = running[i] + left[i] + right[i];
  std::vector<double> blocks;   // mean squares, both sides summed
  // Blocks are 19200 frames long and start 4800 apart. A tail too short for a block is left out;
  // input under 400 ms has no block and gives -inf.
  for (size_t at = 0; at + block <= left.size(); at += step)
    blocks.push_back((running[at + block] - running[at]) / static_cast<double>(block));

  auto loudness = [](double meanSquare) { return -0.691 + 10 * std::log10(meanSquare); };
  auto gatedMean = [&](double threshold) {
    double sum = 0;
    size_t count = 0;
    for (double z : blocks)
      if (z > 0 && loudness(z) > threshold) {
        sum += z;
        ++count;
      }
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
  };
  double absolute = gatedMean(-70.0);
  if (absolute <= 0) return -std::numeric_limits<double>::infinity();
  double relative = gatedMean(loudness(absolute) - 10.0);
  return relative > 0 ? loudness(relative) : -std::numeric_limits<double>::infinity();
}

double TruePeak(const std::vector<float>& stereo) {
  static const auto h = Interpolator();
  const size_t frames = stereo.size() / 2;
  double peak = 0;
  for (size_t side = 0; side < 2; ++side) {
    for (size_t m = 0; m < frames; ++m) {
      // The phases fall at least an eighth of a sample away from the input's own instants, so the
      // samples themselves are checked too.
      peak = std::max(peak, std::fabs(static_cast<double>(stereo[2 * m + side])));
      for (const auto& phase : h) {
        double y = 0;
        // Before the first frame the signal counts as zero.
        for (size_t j = 0; j < TapsPerPhase && j <= m; ++j) y += phase[j] * stereo[2 * (m - j) + side];
        peak = std::max(peak, std::fabs(y));
      }
    }
  }
  return 20 * std::log10(peak);
}

std::vector<float> ToFloat(const int16_t* samples, size_t count) {
  std::vector<float> out(count);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>(samples[i]) / 32768.0f;
  return out;
}
