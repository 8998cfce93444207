// A loudness meter for the tests, after EBU R128 / ITU-R BS.1770-4, for 48 kHz stereo.
//
// Integrated loudness: each side K-weighted (the standard's two biquads for 48 kHz: a
// high shelf of about +4 dB above 1.5 kHz, then a high-pass at about 38 Hz), the mean
// square of both sides summed over blocks of 400 ms that start every 100 ms (75%
// overlap), a block's loudness -0.691 + 10 log10 of that sum; blocks under -70 LUFS are
// dropped (the absolute gate), then blocks more than 10 LU under the mean of those left
// (the relative gate); the result is -0.691 + 10 log10 of the mean of the blocks that
// pass both gates. Silence gives -inf.
//
// True peak: each side oversampled four times by a windowed-sinc interpolator (48 taps,
// 12 a phase, Kaiser window), the largest magnitude in dB of full scale (dBTP).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int LoudnessRate = 48000;

// Interleaved left, right; 1.0 is full scale.
double IntegratedLoudness(const std::vector<float>& stereo);
double TruePeak(const std::vector<float>& stereo);

// Samples of a 16-bit WAV as the meter takes them.
std::vector<float> ToFloat(const int16_t* samples, size_t count);
