// The module player: 4-channel ProTracker modules over libopenmpt, standing in for
// the DOS player that took over the timer interrupt. The show's thread calls the four
// player operations; the sound comes out through PlayerRender, which the back end
// calls from its audio side (the SDL callback, or the headless lockstep).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Memory that DOS has left for the module (header + patterns in one block, one block a
// non-empty sample, each rounded up to 16 bytes).
constexpr size_t PlayerPoolBytes = 300000;
constexpr int PlayerSampleRate = 48000;
constexpr size_t PlayerMaxNameLength = 52;

enum : uint16_t {
  PlayerOk = 0,
  PlayerDamaged = 1,         // cannot be opened or read, not a 4-channel module, ends early
  PlayerAlreadyPlaying = 2,
  PlayerOutOfMemory = 4,
};

// The DOS player's device numbers, in the order of its own table of outputs.
enum : uint16_t {
  PlayerSpeaker = 0,        // the PC speaker
  PlayerPrinterDac = 1,     // an 8-bit D/A converter on LPT1
  PlayerSoundBlaster = 7,
  PlayerSoundSource = 11,   // a Disney Sound Source on LPT1
};

// End-of-song mode: past its last position the song goes on at position 0, until it is
// stopped. Any other mode ends it at the song's end.
constexpr uint16_t PlayerEndRepeat = 4;

void InitPlayer();
// The library builds its tables (its resampler's, some tens of milliseconds of work)
// when it opens its first module. A back end that has other things to do before the
// show starts (open a window) can have them built meanwhile on a thread of its own,
// and then wait for it with PlayerPrepared (PlayModule and Halt wait for it too). Once
// only; nothing on a host without threads.
void PlayerPrepare();
void PlayerPrepared();
// Reads the module from byte 0 of the named (DOS) file and starts it; result as above.
// Of the settings only endMode is honoured. The host has one output, mixes at
// PlayerSampleRate and plays every effect as written, so device, rate and effectOption
// are accepted and ignored. Writes a `module NAME RESULT` trace line.
void PlayModule(uint16_t& result, uint16_t device, uint16_t rate, uint16_t effectOption,
                uint16_t endMode, const char* fileName);
// Only the low 8 bits of each count. Writes a `volume A B C D` trace line.
void SetMusicVolume(uint16_t volume1, uint16_t volume2, uint16_t volume3, uint16_t volume4);
// Ends the sound and frees the module; nothing when idle. Writes `stop` when it stopped one.
void StopPlayer();
bool PlayerPlaying();

// The audio side: fills frames stereo frames (interleaved left, right) at sampleRate
// (48 kHz unless the output runs at another) with what is playing, silence when
// nothing is. Never waits on the show's thread. One audio side only: two threads
// rendering at once could hand a stopped song back.
struct PlayerRenderNews;
void PlayerRender(int16_t* stereo, size_t frames, int sampleRate = PlayerSampleRate, PlayerRenderNews* news = nullptr);

// What a render tells an audio side that runs ahead of the show in blocks of its own (the
// window's): a song asked for at retrace AskedAt began with the render's first frame. The
// show's own timeline starts it at that retrace's sample (headless renders in lockstep),
// and a recording lines the played sound up with it from here.
struct PlayerRenderNews {
  bool SongBegan = false;
  uint32_t AskedAt = 0;
};

// Bytes of the pool the playing module holds (0 when idle).
size_t PlayerPoolBytesUsed();
// What the library said while loading the last module, one message a line (tests).
const std::string& PlayerLoadLog();
