// modcompose: compiles a plain-text score into a 31-instrument, 4-channel "M.K." module.
//
//   modcompose SCORE OUT.MOD
//
// The score, one statement a line; ';' starts a comment that runs to the end of the line.
//
//   title TEXT                   the module's title (at most 20 characters)
//   tempo BPM                    written as Fxx (32..255) into the first row played
//   speed TICKS                  written as Fxx (1..31) into the first row played
//   instrument NN NAME KIND key=value ...
//                                instrument NN (01..31), its sample synthesized from a recipe
//   pattern NN                   starts pattern NN (00..63); exactly 64 row lines follow
//   end                          ends the pattern
//   order NN NN ...              appends positions to the position list (may repeat)
//
// A row line holds four cells, channel 1 first, separated by '|':
//
//   C-2 01 C20 | --- .. ... | E-2 03 047 | ...
//
// A cell is a note (C-1 .. B-3 with '-' or '#', '---' for none), an instrument number
// (01..31, '..' for none) and an effect as three hex digits ('...' for none). Trailing
// parts of a cell may be left out, and an empty cell is an empty channel. Notes use the
// standard period table with finetune 0.
//
// Recipes. Every sample is 8-bit signed, normalised to its peak, then scaled by gain.
// Common keys: volume=0..64 (default 64), gain=0..1 (default 1), seed=N for the noise.
// Lengths and times take seconds ("0.5") or samples ("4000n").
// A melodic sample sounds hz (default 261.63) when played as C-2; rate=NOTE synthesizes
// it for another note instead (drums meant to play high, e.g. rate=A-3).
//
//   bell    decaying partials: partials=ratio:amp[:decay],... decay=S length=S
//   pluck   a plucked string (Karplus-Strong): length=S damping=0..1 bright=0..1
//   pad     a sustained tone that loops: harmonics=h:amp,... or saw=N, detune=CENTS,
//           attack=S decay=S sustain=0..1 loop=S. The loop holds whole periods of every
//           partial and starts on a zero crossing, so it repeats without a seam.
//   bass    as pad, with a quick attack, no detune and a short loop by default
//   kick    a sine swept down: from=HZ to=HZ sweep=S decay=S length=S
//   snare   noise and a tone: tone=HZ decay=S length=S noise=0..1
//   hihat   high-passed noise: decay=S length=S
//   sleighbell  a shaken jingle: bells=N little bells spread=CENTS around hz, struck
//           shakes=N times gap=S apart, each partial dying in decay=S, noise=0..1 rattle,
//           length=S
//
// Errors name the score's line: a bad note, an unknown instrument, a pattern of more or
// fewer than 64 rows, a module that does not fit the player's 300,000-byte pool (header
// and patterns in one block, each non-empty sample in its own, each rounded up to 16).
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "platform/ModuleLayout.h"
#include "platform/Player.h"
#include "tools/artkit/WholeFile.h"

namespace {

constexpr int Channels = ModuleChannels;
constexpr int Rows = ModuleRows;
constexpr int MaxInstruments = ModuleInstruments;
constexpr int MaxPatterns = 64;
// What DOS leaves the player for a module: the one figure the composer must not exceed.
constexpr size_t PoolBytes = PlayerPoolBytes;
constexpr size_t HeaderBytes = ModuleHeaderBytes;
constexpr size_t PatternBytes = ModulePatternBytes;
constexpr size_t MaxSampleBytes = 65535 * 2;
constexpr double PalClock = 3546894.6;  // Paula's clock: a period P plays PalClock / P samples/s

constexpr uint16_t PeriodTable[36] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

struct Cell {
  uint16_t Period = 0;
  uint8_t Instrument = 0;
  uint8_t Effect = 0;
  uint8_t Param = 0;
  bool HasEffect = false;
};

struct Pattern {
  bool Defined = false;
  int Line = 0;
  std::vector<std::array<Cell, Channels>> RowCells;
  std::vector<int> RowLines;
};

struct Instrument {
  bool Defined = false;
  int Line = 0;
  std::string Name;
  uint8_t Volume = 64;
  std::vector<int8_t> Data;
  size_t LoopStart = 0;
  size_t LoopLength = 0;  // 0: plays once
};

struct Song {
  std::string Title;
  int Tempo = 0, TempoLine = 0;
  int Speed = 0, SpeedLine = 0;
  Instrument Instruments[MaxInstruments];
  Pattern Patterns[MaxPatterns];
  std::vector<uint8_t> Order;
  int OrderLine = 0;
};

std::string ScoreName;

[[noreturn]] void Fail(int line, const std::string& message) {
  if (line > 0)
    std::fprintf(stderr, "%s:%d: %s\n", ScoreName.c_str(), line, message.c_str());
  else
    std::fprintf(stderr, "%s: %s\n", ScoreName.c_str(), message.c_str());
  std::exit(1);
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::string Trim(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  return text.substr(a, b - a);
}

bool ParseInt(const std::string& text, int base, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, base);
  return end && *end == '\0' && !std::isspace(static_cast<unsigned char>(text[0])) &&
         text[0] != '-' && text[0] != '+';
}

bool ParseDouble(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(value);
}

// "C-1" .. "B-3" to its index in the period table, -1 for anything else.
int NoteIndex(const std::string& text) {
  static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                        "F#", "G-", "G#", "A-", "A#", "B-"};
  if (text.size() != 3) return -1;
  int octave = text[2] - '0';
  if (octave < 1 || octave > 3) return -1;
  for (int i = 0; i < 12; ++i) {
    char upper0 = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (upper0 == names[i][0] && text[1] == names[i][1]) return (octave - 1) * 12 + i;
  }
  return -1;
}

// ---- recipes ----

struct Recipe {
  int Line = 0;
  std::map<std::string, std::string> Keys;
  std::map<std::string, bool> Used;
};

double Number(Recipe& recipe, const std::string& key, double fallback, double low, double high) {
  auto found = recipe.Keys.find(key);
  recipe.Used[key] = true;
  if (found == recipe.Keys.end()) return fallback;
  double value = 0;
  if (!ParseDouble(found->second, value) || value < low || value > high)
    Fail(recipe.Line, key + "=" + found->second + " is not a number from " +
                          std::to_string(low) + " to " + std::to_string(high));
  return value;
}

// A time in seconds, or in samples with an 'n' after the count.
double Seconds(Recipe& recipe, const std::string& key, double fallback, double rate) {
  auto found = recipe.Keys.find(key);
  recipe.Used[key] = true;
  if (found == recipe.Keys.end()) return fallback;
  std::string text = found->second;
  double scale = 1.0;
  if (!text.empty() && text.back() == 'n') {
    text.pop_back();
    scale = 1.0 / rate;
  }
  double value = 0;
  if (!ParseDouble(text, value) || value < 0 || value * scale > 60.0)
    Fail(recipe.Line, key + "=" + found->second + " is not a time (seconds, or samples ending in n)");
  return value * scale;
}

// "a:b[:c],..." into rows of up to three numbers.
std::vector<std::array<double, 3>> Triples(Recipe& recipe, const std::string& key,
                                           const std::string& fallback) {
  auto found = recipe.Keys.find(key);
  recipe.Used[key] = true;
  std::string text = found == recipe.Keys.end() ? fallback : found->second;
  std::vector<std::array<double, 3>> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::array<double, 3> row = {0, 1, 0};
    int field = 0;
    size_t s = 0;
    while (s <= item.size()) {
      size_t colon = item.find(':', s);
      std::string part = item.substr(s, colon == std::string::npos ? std::string::npos : colon - s);
      if (field >= 3 || !ParseDouble(part, row[field]) || row[field] < 0)
        Fail(recipe.Line, key + "=" + text + ": expected number:number,...");
      ++field;
      if (colon == std::string::npos) break;
      s = colon + 1;
    }
    out.push_back(row);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

uint32_t NoiseState = 1;
double Noise() {
  NoiseState = NoiseState * 1664525u + 1013904223u;
  return static_cast<double>(NoiseState >> 8) / 8388608.0 - 1.0;
}

// Start and end without a click: a short rise and, for one-shot sounds, a fall to silence.
void Edges(std::vector<double>& wave, double rate, bool fadeEnd) {
  size_t rise = std::min(wave.size(), static_cast<size_t>(rate * 0.002) + 1);
  for (size_t i = 0; i < rise; ++i) wave[i] *= static_cast<double>(i) / static_cast<double>(rise);
  if (!fadeEnd) return;
  size_t fall = std::min(wave.size(), static_cast<size_t>(static_cast<double>(wave.size()) * 0.1) + 1);
  for (size_t i = 0; i < fall; ++i)
    wave[wave.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fall);
}

size_t SampleCount(double seconds, double rate) {
  double n = std::round(seconds * rate);
  n = std::clamp(n, 2.0, static_cast<double>(MaxSampleBytes));
  return static_cast<size_t>(n) & ~static_cast<size_t>(1);
}

std::vector<double> Bell(Recipe& r, double rate, double hz) {
  auto partials = Triples(r, "partials", "1:1,2.76:0.5,5.40:0.25,8.93:0.12");
  double decay = Seconds(r, "decay", 0.6, rate);
  std::vector<double> wave(SampleCount(Seconds(r, "length", 1.5, rate), rate), 0.0);
  for (auto& p : partials) {
    double f = hz * p[0];
    if (f <= 0 || f >= rate * 0.45) continue;
    double tau = p[2] > 0 ? p[2] : decay / std::sqrt(std::max(p[0], 0.25));
    for (size_t i = 0; i < wave.size(); ++i) {
      double t = static_cast<double>(i) / rate;
      wave[i] += p[1] * std::exp(-t / tau) * std::sin(2 * std::numbers::pi * f * t);
    }
  }
  Edges(wave, rate, true);
  return wave;
}

std::vector<double> Pluck(Recipe& r, double rate, double hz) {
  double damping = Number(r, "damping", 0.5, 0, 1);
  double bright = Number(r, "bright", 0.7, 0, 1);
  std::vector<double> wave(SampleCount(Seconds(r, "length", 1.0, rate), rate), 0.0);
  // The averaging filter delays by half a sample; the loss factor sets how fast it dies.
  double delay = std::max(2.0, rate / hz - 0.5);
  size_t burst = static_cast<size_t>(std::ceil(delay)) + 1;
  double loss = 0.9995 - 0.02 * damping;
  // The loop keeps whatever average its burst had: a burst that is not centred on zero
  // leaves the string ringing around an offset, a thump at every note and lost headroom.
  std::vector<double> excite(std::min(burst, wave.size()), 0.0);
  double smooth = 0, mean = 0;
  for (double& e : excite) {
    smooth = bright * Noise() + (1 - bright) * smooth;
    e = smooth;
    mean += smooth;
  }
  if (!excite.empty()) mean /= static_cast<double>(excite.size());
  for (double& e : excite) e -= mean;
  for (size_t i = 0; i < wave.size(); ++i) {
    double back = static_cast<double>(i) - delay;
    double fed = 0;
    if (back >= 1) {
      size_t k = static_cast<size_t>(back);
      double frac = back - static_cast<double>(k);
      double a = wave[k] * (1 - frac) + wave[k + 1 < i ? k + 1 : k] * frac;
      double b = wave[k - 1] * (1 - frac) + wave[k] * frac;
      fed = loss * 0.5 * (a + b);
    }
    wave[i] = (i < excite.size() ? excite[i] : 0.0) + fed;
  }
  // Where the burst overlaps its own first echo the string still picks up an offset,
  // which then dies with the note: take away the mean of one period around each sample.
  // Over a whole period every partial sums to nothing, so only the offset goes.
  size_t period = std::max<size_t>(2, static_cast<size_t>(std::lround(rate / hz)));
  std::vector<double> sums(wave.size() + 1, 0.0);
  for (size_t i = 0; i < wave.size(); ++i) sums[i + 1] = sums[i] + wave[i];
  std::vector<double> centred(wave.size());
  for (size_t i = 0; i < wave.size(); ++i) {
    size_t from = i >= period / 2 ? i - period / 2 : 0;
    size_t to = std::min(wave.size(), from + period);
    from = to >= period ? to - period : 0;
    centred[i] = wave[i] - (sums[to] - sums[from]) / static_cast<double>(to - from);
  }
  wave = std::move(centred);
  Edges(wave, rate, true);
  return wave;
}

// A tone that sustains: whole periods of every partial fit the loop, which starts where
// all of them start, on a zero crossing. Sound = one stretch of rise and fall, then the loop.
std::vector<double> Sustained(Recipe& r, double rate, double hz, bool bass, size_t& loopStart,
                              size_t& loopLength) {
  std::vector<std::array<double, 3>> harmonics;
  if (r.Keys.count("saw")) {
    int count = static_cast<int>(Number(r, "saw", 8, 1, 64));
    for (int h = 1; h <= count; ++h) harmonics.push_back({static_cast<double>(h), 1.0 / h, 0});
  } else {
    harmonics = Triples(r, "harmonics", bass ? "1:1,2:0.5,3:0.25,4:0.12" : "1:1,2:0.4,3:0.2,4:0.1");
  }
  double detune = Number(r, "detune", bass ? 0 : 7, 0, 100);
  double attack = Seconds(r, "attack", bass ? 0.004 : 0.3, rate);
  double decay = Seconds(r, "decay", bass ? 0.25 : 0.2, rate);
  double sustain = Number(r, "sustain", bass ? 0.6 : 0.85, 0, 1);
  double loopSeconds = Seconds(r, "loop", bass ? 0.25 : 1.0, rate);

  // The loop length N (even) and cycle count k whose k * rate / N comes nearest hz.
  size_t target = std::max<size_t>(64, SampleCount(loopSeconds, rate));
  size_t bestN = target;
  long bestK = 1;
  double bestError = 1e9;
  for (size_t n = target > 400 ? target - 400 : 64; n <= target + 400; n += 2) {
    long k = std::lround(hz * static_cast<double>(n) / rate);
    if (k < 1) continue;
    double error = std::fabs(static_cast<double>(k) * rate / static_cast<double>(n) - hz);
    if (error < bestError - 1e-9) {
      bestError = error;
      bestN = n;
      bestK = k;
    }
  }
  long k2 = bestK;
  if (detune > 0) {
    k2 = std::lround(static_cast<double>(bestK) * std::pow(2.0, detune / 1200.0));
    if (k2 == bestK) k2 = bestK + 1;
  }
  size_t head = bestN * static_cast<size_t>(std::ceil((attack + decay) * rate / static_cast<double>(bestN)));
  if (head == 0) head = bestN;
  while (head + bestN > MaxSampleBytes && head > bestN) head -= bestN;
  if (head + bestN > MaxSampleBytes) Fail(r.Line, "the loop does not fit a sample");

  std::vector<double> wave(head + bestN, 0.0);
  double n = static_cast<double>(bestN);
  for (auto& h : harmonics) {
    double ratio = std::round(h[0]);
    if (ratio < 1) continue;
    for (long k : {bestK, k2}) {
      if (detune <= 0 && k != bestK) continue;
      double cycles = ratio * static_cast<double>(k);
      if (cycles / n >= 0.45) continue;
      for (size_t i = 0; i < wave.size(); ++i)
        wave[i] += h[1] * std::sin(2 * std::numbers::pi * cycles * static_cast<double>(i % bestN) / n);
    }
  }
  for (size_t i = 0; i < head; ++i) {
    double t = static_cast<double>(i) / rate;
    double level;
    if (t < attack)
      level = t / attack;
    else if (t < attack + decay)
      level = 1 - (1 - sustain) * (t - attack) / decay;
    else
      level = sustain;
    wave[i] *= level;
  }
  for (size_t i = head; i < wave.size(); ++i) wave[i] *= sustain;
  loopStart = head;
  loopLength = bestN;
  return wave;
}

std::vector<double> Kick(Recipe& r, double rate) {
  double from = Number(r, "from", 160, 20, 2000), to = Number(r, "to", 45, 20, 2000);
  double sweep = Seconds(r, "sweep", 0.04, rate), decay = Seconds(r, "decay", 0.18, rate);
  std::vector<double> wave(SampleCount(Seconds(r, "length", 0.4, rate), rate), 0.0);
  double phase = 0;
  for (size_t i = 0; i < wave.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double f = to + (from - to) * std::exp(-t / sweep);
    phase += 2 * std::numbers::pi * f / rate;
    wave[i] = std::exp(-t / decay) * std::sin(phase);
  }
  Edges(wave, rate, true);
  return wave;
}

std::vector<double> Snare(Recipe& r, double rate) {
  double tone = Number(r, "tone", 185, 20, 4000), decay = Seconds(r, "decay", 0.12, rate);
  double noise = Number(r, "noise", 0.7, 0, 1);
  std::vector<double> wave(SampleCount(Seconds(r, "length", 0.35, rate), rate), 0.0);
  double last = 0;
  for (size_t i = 0; i < wave.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double n = Noise();
    double high = n - 0.5 * last;
    last = n;
    wave[i] = noise * high * std::exp(-t / decay) +
              (1 - noise) * std::sin(2 * std::numbers::pi * tone * t) * std::exp(-t / (decay * 0.6));
  }
  Edges(wave, rate, true);
  return wave;
}

std::vector<double> HiHat(Recipe& r, double rate) {
  double decay = Seconds(r, "decay", 0.04, rate);
  std::vector<double> wave(SampleCount(Seconds(r, "length", 0.15, rate), rate), 0.0);
  double last = 0;
  for (size_t i = 0; i < wave.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double n = Noise();
    wave[i] = (n - last) * std::exp(-t / decay);
    last = n;
  }
  Edges(wave, rate, true);
  return wave;
}

// A sleigh bell shaken once: a handful of little bells, each a cluster of bright
// inharmonic partials, struck again and again as the shake rattles them against each
// other, with a breath of noise for the metal's rattle. The first bell sounds hz and
// leads; the others stand up to spread cents around it.
std::vector<double> SleighBell(Recipe& r, double rate, double hz) {
  int bells = static_cast<int>(Number(r, "bells", 6, 1, 16));
  double spread = Number(r, "spread", 70, 0, 600);
  int shakes = static_cast<int>(Number(r, "shakes", 5, 1, 16));
  double gap = Seconds(r, "gap", 0.016, rate);
  double decay = Seconds(r, "decay", 0.07, rate);
  double rattle = Number(r, "noise", 0.4, 0, 1);
  std::vector<double> wave(SampleCount(Seconds(r, "length", 0.3, rate), rate), 0.0);
  // A small bell's modes lie far from whole multiples of its lowest one.
  const double ratios[] = {1.0, 1.47, 2.09, 2.56};
  const double amps[] = {1.0, 0.55, 0.35, 0.2};
  struct Strike {
    double At, Level;
  };
  std::vector<Strike> strikes;
  for (int k = 0; k < shakes; ++k) {
    double at = k * gap + (k > 0 ? 0.3 * gap * Noise() : 0.0);
    strikes.push_back({std::max(0.0, at), std::pow(0.75, k)});
  }
  for (int b = 0; b < bells; ++b) {
    double cents = b == 0 ? 0.0 : spread * Noise();
    double f0 = hz * std::pow(2.0, cents / 1200.0);
    double loud = b == 0 ? 1.0 : 0.35 + 0.2 * Noise();
    for (const Strike& s : strikes) {
      double hit = loud * s.Level * (b == 0 ? 1.0 : 0.6 + 0.4 * Noise());
      double at = s.At + (b == 0 ? 0.0 : 0.002 * std::fabs(Noise()));
      double phase = std::numbers::pi * (1 + Noise());
      size_t first = static_cast<size_t>(at * rate);
      for (int m = 0; m < 4; ++m) {
        double f = f0 * ratios[m];
        if (f >= rate * 0.45) continue;
        double tau = decay / std::sqrt(ratios[m]);
        for (size_t i = first; i < wave.size(); ++i) {
          double t = static_cast<double>(i - first) / rate;
          if (t > 8 * tau) break;
          wave[i] += hit * amps[m] * std::exp(-t / tau) * std::sin(2 * std::numbers::pi * f * t + phase * m);
        }
      }
    }
  }
  // The rattle: differenced noise that flares at each strike and dies fast.
  double last = 0;
  for (size_t i = 0; i < wave.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double level = 0;
    for (const Strike& s : strikes)
      if (t >= s.At) level += s.Level * std::exp(-(t - s.At) / 0.006);
    double n = Noise();
    wave[i] += rattle * level * (n - last);
    last = n;
  }
  Edges(wave, rate, true);
  return wave;
}

void Synthesize(Instrument& ins, const std::string& kind, Recipe& r) {
  ins.Volume = static_cast<uint8_t>(Number(r, "volume", 64, 0, 64));
  double gain = Number(r, "gain", 1, 0, 1);
  NoiseState = static_cast<uint32_t>(Number(r, "seed", 1, 0, 4294967295.0)) * 2654435761u + 1u;
  int rateNote = 12;  // C-2
  r.Used["rate"] = true;
  if (r.Keys.count("rate")) {
    rateNote = NoteIndex(r.Keys["rate"]);
    if (rateNote < 0) Fail(r.Line, "bad note '" + r.Keys["rate"] + "' for rate");
  }
  double rate = PalClock / PeriodTable[rateNote];
  double hz = Number(r, "hz", 261.63, 1, 20000);

  std::vector<double> wave;
  size_t loopStart = 0, loopLength = 0;
  if (kind == "bell")
    wave = Bell(r, rate, hz);
  else if (kind == "pluck")
    wave = Pluck(r, rate, hz);
  else if (kind == "pad" || kind == "bass")
    wave = Sustained(r, rate, hz, kind == "bass", loopStart, loopLength);
  else if (kind == "kick")
    wave = Kick(r, rate);
  else if (kind == "snare")
    wave = Snare(r, rate);
  else if (kind == "hihat")
    wave = HiHat(r, rate);
  else if (kind == "sleighbell")
    wave = SleighBell(r, rate, hz);
  else
    Fail(r.Line, "unknown recipe '" + kind + "' (bell, pluck, pad, bass, kick, snare, hihat, sleighbell)");
  for (auto& [key, value] : r.Keys)
    if (!r.Used[key]) Fail(r.Line, "the " + kind + " recipe takes no key '" + key + "'");

  double peak = 0;
  for (double v : wave) peak = std::max(peak, std::fabs(v));
  if (peak <= 0) Fail(r.Line, "the " + kind + " recipe gives silence (is hz above what the sample's rate holds?)");
  double scale = 127.0 * gain / peak;
  ins.Data.resize(wave.size());
  for (size_t i = 0; i < wave.size(); ++i)
    ins.Data[i] = static_cast<int8_t>(std::clamp(std::lround(wave[i] * scale), -127L, 127L));
  // A sound that plays once repeats its first word afterwards: keep that word silent.
  if (loopLength == 0 && ins.Data.size() >= 2) ins.Data[0] = ins.Data[1] = 0;
  ins.LoopStart = loopStart;
  ins.LoopLength = loopLength;
}

// ---- the score ----

void ParseCell(const std::string& text, int line, Cell& cell) {
  auto words = SplitWords(text);
  if (words.size() > 3) Fail(line, "a cell is note, instrument and effect: '" + Trim(text) + "'");
  if (words.size() >= 1 && words[0] != "---" && words[0] != "...") {
    int index = NoteIndex(words[0]);
    if (index < 0) Fail(line, "bad note '" + words[0] + "' (C-1 to B-3, or ---)");
    cell.Period = PeriodTable[index];
  }
  if (words.size() >= 2 && words[1] != ".." && words[1] != "--") {
    long number = 0;
    if (!ParseInt(words[1], 10, number) || number < 1 || number > MaxInstruments)
      Fail(line, "unknown instrument '" + words[1] + "' (01 to 31)");
    cell.Instrument = static_cast<uint8_t>(number);
  }
  if (words.size() >= 3 && words[2] != "..." && words[2] != "---") {
    long value = 0;
    if (words[2].size() != 3 || !ParseInt(words[2], 16, value))
      Fail(line, "bad effect '" + words[2] + "' (three hex digits, or ...)");
    cell.Effect = static_cast<uint8_t>(value >> 8);
    cell.Param = static_cast<uint8_t>(value & 0xFF);
    cell.HasEffect = true;
  }
}

void CheckPatternEnd(const Pattern* open, int line) {
  if (!open) return;
  if (open->RowCells.size() != Rows)
    Fail(line, "pattern at line " + std::to_string(open->Line) + " has " +
                   std::to_string(open->RowCells.size()) + " rows, not 64");
}

void ParseScore(FILE* file, Song& song) {
  Pattern* open = nullptr;
  std::string text;
  int line = 0;
  int c = 0;
  bool more = true;
  while (more) {
    text.clear();
    while ((c = std::fgetc(file)) != EOF && c != '\n') text.push_back(static_cast<char>(c));
    if (c == EOF) more = false;
    if (c == EOF && text.empty()) break;
    ++line;
    size_t semicolon = text.find(';');
    if (semicolon != std::string::npos) text.resize(semicolon);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::string trimmed = Trim(text);
    if (trimmed.empty()) continue;

    if (open && trimmed != "end") {
      static const char* const statements[] = {"pattern", "instrument", "order",
                                               "title", "tempo", "speed"};
      std::string first = SplitWords(trimmed)[0];
      for (const char* s : statements)
        if (first == s) {
          // A statement inside a pattern: the pattern lacks its end or its rows.
          CheckPatternEnd(open, line);
          Fail(line, "pattern at line " + std::to_string(open->Line) + " has no 'end'");
        }
      std::array<Cell, Channels> cells{};
      size_t start = 0;
      for (int ch = 0; ch < Channels; ++ch) {
        size_t bar = trimmed.find('|', start);
        if (bar == std::string::npos && ch < Channels - 1)
          Fail(line, "a row has four cells separated by '|'");
        std::string part = trimmed.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (ch == Channels - 1 && bar != std::string::npos)
          Fail(line, "a row has four cells separated by '|'");
        ParseCell(part, line, cells[ch]);
        start = bar + 1;
      }
      if (open->RowCells.size() >= Rows)
        Fail(line, "pattern at line " + std::to_string(open->Line) + " has more than 64 rows");
      open->RowCells.push_back(cells);
      open->RowLines.push_back(line);
      continue;
    }

    auto words = SplitWords(trimmed);
    const std::string& word = words[0];
    if (word == "end") {
      if (!open) Fail(line, "'end' outside a pattern");
      CheckPatternEnd(open, line);
      open = nullptr;
    } else if (word == "title") {
      std::string title = Trim(trimmed.substr(5));
      if (title.size() > 20) Fail(line, "the title has more than 20 characters");
      song.Title = title;
    } else if (word == "tempo" || word == "speed") {
      long value = 0;
      bool tempo = word == "tempo";
      if (words.size() != 2 || !ParseInt(words[1], 10, value) ||
          (tempo ? (value < 32 || value > 255) : (value < 1 || value > 31)))
        Fail(line, tempo ? "tempo takes 32 to 255 beats a minute" : "speed takes 1 to 31 ticks a row");
      (tempo ? song.Tempo : song.Speed) = static_cast<int>(value);
      (tempo ? song.TempoLine : song.SpeedLine) = line;
    } else if (word == "instrument") {
      long number = 0;
      if (words.size() < 4) Fail(line, "instrument NN NAME KIND key=value ...");
      if (!ParseInt(words[1], 10, number) || number < 1 || number > MaxInstruments)
        Fail(line, "unknown instrument '" + words[1] + "' (01 to 31)");
      Instrument& ins = song.Instruments[number - 1];
      if (ins.Defined) Fail(line, "instrument " + words[1] + " is defined twice");
      if (words[2].size() > 22) Fail(line, "an instrument name has at most 22 characters");
      ins.Defined = true;
      ins.Line = line;
      ins.Name = words[2];
      Recipe recipe;
      recipe.Line = line;
      for (size_t i = 4; i < words.size(); ++i) {
        size_t eq = words[i].find('=');
        if (eq == std::string::npos || eq == 0) Fail(line, "expected key=value, not '" + words[i] + "'");
        recipe.Keys[words[i].substr(0, eq)] = words[i].substr(eq + 1);
      }
      Synthesize(ins, words[3], recipe);
    } else if (word == "pattern") {
      long number = 0;
      if (words.size() != 2 || !ParseInt(words[1], 10, number) || number >= MaxPatterns)
        Fail(line, "pattern takes a number from 00 to 63");
      Pattern& p = song.Patterns[number];
      if (p.Defined) Fail(line, "pattern " + words[1] + " is defined twice");
      p.Defined = true;
      p.Line = line;
      open = &p;
    } else if (word == "order") {
      for (size_t i = 1; i < words.size(); ++i) {
        long number = 0;
        if (!ParseInt(words[i], 10, number) || number >= MaxPatterns)
          Fail(line, "bad position '" + words[i] + "' (pattern 00 to 63)");
        if (song.Order.size() >= 128) Fail(line, "the position list holds at most 128 entries");
        song.Order.push_back(static_cast<uint8_t>(number));
      }
      song.OrderLine = line;
    } else {
      Fail(line, "unknown statement '" + word + "'");
    }
  }
  if (open) Fail(line, "pattern at line " + std::to_string(open->Line) + " has no 'end'");
}

void CheckSong(Song& song) {
  if (song.Order.empty()) Fail(0, "no 'order': the song has no positions");
  for (uint8_t p : song.Order)
    if (!song.Patterns[p].Defined)
      Fail(song.OrderLine, "pattern " + std::to_string(p) + " is in the order but not defined");
  for (auto& p : song.Patterns) {
    if (!p.Defined) continue;
    for (size_t r = 0; r < p.RowCells.size(); ++r)
      for (auto& cell : p.RowCells[r])
        if (cell.Instrument && !song.Instruments[cell.Instrument - 1].Defined)
          Fail(p.RowLines[r], "unknown instrument '" + std::to_string(cell.Instrument) +
                                  "' (not defined in this score)");
  }
  // Speed and tempo go into free effect slots of the first row played.
  Pattern& first = song.Patterns[song.Order[0]];
  for (int pass = 0; pass < 2; ++pass) {
    int value = pass == 0 ? song.Speed : song.Tempo;
    int at = pass == 0 ? song.SpeedLine : song.TempoLine;
    if (value == 0) continue;
    bool placed = false;
    for (auto& cell : first.RowCells[0]) {
      if (cell.HasEffect) continue;
      cell.Effect = 0xF;
      cell.Param = static_cast<uint8_t>(value);
      cell.HasEffect = true;
      placed = true;
      break;
    }
    if (!placed) Fail(at, "no free effect in the first row for this Fxx");
  }
}

size_t Round16(size_t n) { return (n + 15) & ~static_cast<size_t>(15); }

void PutWord(std::vector<uint8_t>& out, size_t words) {
  out.push_back(static_cast<uint8_t>(words >> 8));
  out.push_back(static_cast<uint8_t>(words & 0xFF));
}

std::vector<uint8_t> Assemble(const Song& song) {
  int patterns = 0;
  for (int i = 0; i < MaxPatterns; ++i)
    if (song.Patterns[i].Defined) patterns = i + 1;
  for (uint8_t p : song.Order) patterns = std::max(patterns, p + 1);
  for (int i = 0; i < patterns; ++i)
    if (!song.Patterns[i].Defined)
      Fail(song.OrderLine, "pattern " + std::to_string(i) + " is missing (patterns are numbered without gaps)");

  // What the player takes from its pool, in the order it loads the blocks.
  size_t pool = Round16(HeaderBytes + static_cast<size_t>(patterns) * PatternBytes);
  if (pool > PoolBytes)
    Fail(song.OrderLine, "the patterns need " + std::to_string(pool) + " bytes of the player's " +
                             std::to_string(PoolBytes) + "-byte pool");
  for (auto& ins : song.Instruments) {
    if (ins.Data.empty()) continue;
    pool += Round16(ins.Data.size());
    if (pool > PoolBytes)
      Fail(ins.Line, "instrument '" + ins.Name + "' brings the module to " + std::to_string(pool) +
                         " bytes, over the player's " + std::to_string(PoolBytes) + "-byte pool");
  }

  std::vector<uint8_t> out;
  std::string title = song.Title;
  title.resize(20, '\0');
  out.insert(out.end(), title.begin(), title.end());
  for (auto& ins : song.Instruments) {
    std::string name = ins.Name;
    name.resize(22, '\0');
    out.insert(out.end(), name.begin(), name.end());
    PutWord(out, ins.Data.size() / 2);
    out.push_back(0);  // finetune
    out.push_back(ins.Defined ? ins.Volume : 0);
    PutWord(out, ins.LoopLength ? ins.LoopStart / 2 : 0);
    PutWord(out, ins.LoopLength ? ins.LoopLength / 2 : 1);
  }
  out.push_back(static_cast<uint8_t>(song.Order.size()));
  out.push_back(127);
  for (size_t i = 0; i < 128; ++i) out.push_back(i < song.Order.size() ? song.Order[i] : 0);
  for (char ch : std::string("M.K.")) out.push_back(static_cast<uint8_t>(ch));
  for (int i = 0; i < patterns; ++i)
    for (auto& row : song.Patterns[i].RowCells)
      for (auto& cell : row) {
        out.push_back(static_cast<uint8_t>((cell.Instrument & 0xF0) | (cell.Period >> 8)));
        out.push_back(static_cast<uint8_t>(cell.Period & 0xFF));
        out.push_back(static_cast<uint8_t>(((cell.Instrument & 0x0F) << 4) | cell.Effect));
        out.push_back(cell.Param);
      }
  for (auto& ins : song.Instruments)
    for (int8_t v : ins.Data) out.push_back(static_cast<uint8_t>(v));
  return out;
}

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: modcompose SCORE OUT.MOD\n"
               "Compiles a score (plain text) into a 31-instrument, 4-channel M.K. module.\n"
               "Score statements: title, tempo, speed, instrument NN NAME KIND key=value...,\n"
               "pattern NN (64 rows of 'C-2 01 C20 | ... | ... | ...') end, order NN ...\n"
               "Recipes: bell, pluck, pad, bass, kick, snare, hihat, sleighbell. ';' starts a comment.\n"
               "See assets/music/README.md.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    Usage(stdout);
    return 0;
  }
  if (argc != 3) {
    Usage(stderr);
    return 2;
  }
  ScoreName = argv[1];
  FILE* file = std::fopen(argv[1], "rb");
  if (!file) {
    std::fprintf(stderr, "%s: cannot open: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  static Song song;
  ParseScore(file, song);
  std::fclose(file);
  CheckSong(song);
  std::vector<uint8_t> bytes = Assemble(song);

  std::string error;
  if (!WriteWholeFile(argv[2], bytes, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
