// The module player over libopenmpt.
//
// Loading happens on the show's thread: the module is read from the start of the file
// (header, patterns, samples; of what follows only a link file's directory is looked
// at, to tell a cut-off module from its datafiles), checked against the pool that
// stands for what DOS had left, and handed to the library. Playing happens on the audio
// side, in PlayerRender.
//
// Hand-over between the two sides. A libopenmpt module may only be used by one thread
// at a time, and the show's thread must never wait for the audio side, so there is no
// lock: the one shared word is Slot, which holds
//   nullptr    nothing plays;
//   a Song*    a song plays and nobody is using it right now;
//   Rendering  the audio side has taken the song out and is rendering it.
// Only the audio side ever stores Rendering, and only by a compare-exchange from a real
// Song*, so it owns the song exclusively while the slot says Rendering. After the
// render it puts the song back with a compare-exchange from Rendering; that fails only
// when StopPlayer has emptied the slot in the meantime (a later PlayModule may even have
// put a new song there), and then the stopped song belongs to the audio side alone,
// which destroys it. StopPlayer empties the slot with one exchange: when it gets a real
// Song* back, no render holds it (and none can take it any more), so the show's thread
// destroys it at once; when it gets Rendering, the render under way destroys it. Either
// way exactly one side frees a song, and only after the last use of it.
//
// The channel volumes are four atomic bytes: the show's thread stores them, the audio
// side reads them before each render and passes changes to the module it holds.
#include "platform/Player.h"

#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>
#if !defined(__EMSCRIPTEN__)
#include <system_error>
#include <thread>
#endif

#include "platform/DosFiles.h"
#include "platform/LinkLayout.h"
#include "platform/ModuleLayout.h"
#include "platform/Machine.h"
#include "platform/Pc.h"
#include "platform/Trace.h"

namespace {

constexpr size_t PoolBlockAlign = 16;
// The output gain, in millibels, over the library's own level: both modules are mixed
// for the channel volumes the show plays them at, and this brings them to about
// -16 LUFS with a true peak under -1 dBTP. The channel volumes scale the notes below it.
constexpr int32_t OutputGainMillibel = 480;

struct Song {
  openmpt_module_ext* Ext = nullptr;
  openmpt_module* Module = nullptr;
  openmpt_module_ext_interface_interactive Interactive{};
  int Applied[ModuleChannels] = {-1, -1, -1, -1};   // channel volumes the module has now
  uint32_t AskedAt = 0;   // the retrace PlayModule ran in
  bool Began = false;     // the audio side's: it has rendered the song once
};

Song RenderingMarker;
Song* const Rendering = &RenderingMarker;

std::atomic<Song*> Slot{nullptr};
std::atomic<uint8_t> ChannelVolume[ModuleChannels] = {255, 255, 255, 255};

// Show's thread only.
size_t PoolUsed = 0;
std::string LoadLog;
thread_local std::string* CollectLog = nullptr;

void DestroySong(Song* song) {
  if (song->Ext != nullptr) openmpt_module_ext_destroy(song->Ext);
  delete song;
}

// The library may also log while rendering; only what it says on a loading thread is
// kept, so the audio side never touches the log.
void CollectMessage(const char* message, void*) {
  if (CollectLog != nullptr && message != nullptr) {
    CollectLog->append(message);
    CollectLog->push_back('\n');
  }
}

size_t PoolBlock(size_t bytes) { return (bytes + PoolBlockAlign - 1) / PoolBlockAlign * PoolBlockAlign; }

// Reads exactly count bytes; false when the file ends first or the read fails.
bool ReadExactly(uint16_t handle, uint8_t* destination, size_t count) {
  while (count > 0) {
    uint16_t chunk = static_cast<uint16_t>(std::min<size_t>(count, 0x8000));
    uint16_t got = 0;
    if (DosRead(handle, destination, chunk, got) != 0 || got != chunk) return false;
    destination += chunk;
    count -= chunk;
  }
  return true;
}

bool FourChannelSignature(const uint8_t* signature) {
  static const char* const accepted[] = {"M.K.", "M!K!", "FLT4", "4CHN"};
  for (const char* s : accepted)
    if (std::memcmp(signature, s, 4) == 0) return true;
  return false;
}

bool SeekTo(uint16_t handle, uint32_t position) {
  uint32_t reached = 0;
  return DosSeek(handle, 0, static_cast<uint16_t>(position >> 16), static_cast<uint16_t>(position & 0xFFFF),
                 reached) == 0 &&
         reached == position;
}


constexpr size_t NoLimit = SIZE_MAX;

// A directory entry's name as a packer stores it: one or more printable characters
// without lower case, then zeros to the end of the field. Sample data seldom looks
// like that, so a plain module's last bytes are not taken for a directory.
bool PackedName(const uint8_t* field) {
  size_t length = 0;
  while (length < LinkNameBytes && field[length] != 0) {
    uint8_t c = field[length++];
    if (c < 0x20 || c > 0x7E || (c >= 'a' && c <= 'z')) return false;
  }
  if (length == 0) return false;
  while (length < LinkNameBytes)
    if (field[length++] != 0) return false;
  return true;
}

// The bytes a module may take at the start of this file. A link file keeps its
// datafiles behind the module and its directory at the end; when the file ends in a
// directory that holds together, the module must end where the first datafile begins,
// or it was cut off and the datafiles would be read as its patterns and samples. Only
// the directory is looked at, never a datafile. A plain module file: no limit. An
// empty datafile takes no room, wherever its entry points; a directory of only empty
// datafiles tells nothing.
size_t ModuleRoom(uint16_t handle) {
  uint32_t length = 0;
  if (DosSeek(handle, 2, 0, 0, length) != 0 || length < LinkCountBytes + LinkEntryBytes) return NoLimit;
  uint8_t countBytes[LinkCountBytes];
  if (!SeekTo(handle, static_cast<uint32_t>(length - LinkCountBytes)) || !ReadExactly(handle, countBytes, LinkCountBytes))
    return NoLimit;
  size_t count = ReadLittle16(countBytes);
  if (count == 0 || count > LinkMostEntries || LinkCountBytes + LinkEntryBytes * count > length) return NoLimit;
  const size_t directoryStart = length - LinkCountBytes - LinkEntryBytes * count;
  std::vector<uint8_t> directory(LinkEntryBytes * count);
  if (!SeekTo(handle, static_cast<uint32_t>(directoryStart)) || !ReadExactly(handle, directory.data(), directory.size()))
    return NoLimit;
  size_t room = directoryStart;
  size_t lastEnd = 0;
  for (size_t i = 0; i < count; i++) {
    const uint8_t* entry = &directory[LinkEntryBytes * i];
    if (!PackedName(entry)) return NoLimit;
    uint32_t offset = ReadLittle32(entry + LinkOffsetAt);
    uint32_t size = ReadLittle32(entry + LinkSizeAt);
    if (size == 0) continue;
    if (offset > length || size > 0x7FFFFFFFu) return NoLimit;
    size_t start = length - offset;
    if (start + size > directoryStart) return NoLimit;
    // A datafile inside the header belongs to no link file around a module.
    if (start < ModuleHeaderBytes) return NoLimit;
    room = std::min(room, start);
    lastEnd = std::max(lastEnd, start + size);
  }
  // A packer writes the directory right behind the last datafile; bytes that only
  // happen to look like entries seldom line up so.
  if (lastEnd != directoryStart) return NoLimit;
  return room;
}

// Reads the module into bytes; the result code of the load (0 when it is all there).
uint16_t ReadModule(const char* fileName, std::vector<uint8_t>& bytes, size_t& poolNeeded) {
  if (fileName == nullptr || std::strlen(fileName) > PlayerMaxNameLength) return PlayerDamaged;
  uint16_t handle = 0xFFFF;   // no handle
  if (DosOpen(fileName, 0, handle) != 0) return PlayerDamaged;

  uint16_t result = PlayerOk;
  bytes.assign(ModuleHeaderBytes, 0);
  poolNeeded = 0;
  if (!ReadExactly(handle, bytes.data(), ModuleHeaderBytes) || !FourChannelSignature(&bytes[ModuleSignatureAt])) {
    result = PlayerDamaged;
  } else {
    uint8_t highest = *std::max_element(bytes.begin() + ModulePositionsAt, bytes.begin() + ModuleSignatureAt);
    size_t sampleBytes[ModuleInstruments];
    for (int i = 0; i < ModuleInstruments; i++) {
      const uint8_t* record = &bytes[ModuleFirstInstrument + ModuleInstrumentBytes * static_cast<size_t>(i)];
      sampleBytes[i] = (static_cast<size_t>(record[ModuleSampleWordsAt]) << 8 | record[ModuleSampleWordsAt + 1]) * 2;
    }
    // One block for header and patterns, then one a non-empty sample, as DOS gave them.
    size_t headerBlock = ModuleHeaderBytes + (static_cast<size_t>(highest) + 1) * ModulePatternBytes;
    size_t moduleBytes = headerBlock;
    for (size_t length : sampleBytes) moduleBytes += length;
    poolNeeded = PoolBlock(headerBlock);
    if (moduleBytes > ModuleRoom(handle) || !SeekTo(handle, ModuleHeaderBytes)) {
      result = PlayerDamaged;
    } else if (poolNeeded > PlayerPoolBytes) {
      result = PlayerOutOfMemory;
    } else {
      bytes.resize(headerBlock);
      if (!ReadExactly(handle, &bytes[ModuleHeaderBytes], headerBlock - ModuleHeaderBytes)) result = PlayerDamaged;
    }
    for (int i = 0; i < ModuleInstruments && result == PlayerOk; i++) {
      if (sampleBytes[i] == 0) continue;
      poolNeeded += PoolBlock(sampleBytes[i]);
      if (poolNeeded > PlayerPoolBytes) {
        result = PlayerOutOfMemory;
        break;
      }
      size_t at = bytes.size();
      bytes.resize(at + sampleBytes[i]);
      if (!ReadExactly(handle, &bytes[at], sampleBytes[i])) result = PlayerDamaged;
    }
  }
  DosClose(handle);
  if (result != PlayerOk) {
    bytes.clear();
    bytes.shrink_to_fit();
  }
  return result;
}

Song* CreateSong(const std::vector<uint8_t>& bytes, uint16_t endMode) {
  CollectLog = &LoadLog;
  // No dither: the same run gives the same samples.
  const openmpt_module_initial_ctl settings[] = {{"dither", "0"}, {nullptr, nullptr}};
  int error = 0;
  const char* errorMessage = nullptr;
  openmpt_module_ext* ext =
      openmpt_module_ext_create_from_memory(bytes.data(), bytes.size(), CollectMessage, nullptr,
                                            openmpt_error_func_store, nullptr, &error, &errorMessage, settings);
  CollectLog = nullptr;
  if (errorMessage != nullptr) {
    LoadLog.append(errorMessage);
    LoadLog.push_back('\n');
    openmpt_free_string(errorMessage);
  }
  if (ext == nullptr) return nullptr;
  Song* song = new Song;
  song->Ext = ext;
  song->Module = openmpt_module_ext_get_module(ext);
  if (openmpt_module_ext_get_interface(ext, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE, &song->Interactive,
                                       sizeof song->Interactive) == 0) {
    DestroySong(song);
    return nullptr;
  }
  openmpt_module_set_repeat_count(song->Module, endMode == PlayerEndRepeat ? -1 : 0);
  openmpt_module_set_render_param(song->Module, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL, OutputGainMillibel);
  return song;
}

// Audio side: bring the module's channel volumes up to the latest the show set. The
// library keeps a channel volume in 64 steps; a count of v gives v / 256 of full, as
// 64ths rounded down.
void ApplyVolumes(Song* song) {
  for (int channel = 0; channel < ModuleChannels; channel++) {
    int volume = ChannelVolume[channel].load(std::memory_order_relaxed);
    if (volume == song->Applied[channel]) continue;
    song->Interactive.set_channel_volume(song->Ext, channel, static_cast<double>(volume / 4) / 64.0);
    song->Applied[channel] = volume;
  }
}

}  // namespace

void InitPlayer() {}

#if !defined(__EMSCRIPTEN__)
namespace {

// Joined at the latest when the process ends without Halt (a test's main returning).
struct PreparingThread {
  std::thread Thread;
  ~PreparingThread() {
    if (Thread.joinable()) Thread.join();
  }
};
PreparingThread Preparing;
bool Prepared = false;

void FinishPreparing() {
  if (Preparing.Thread.joinable()) Preparing.Thread.join();
}

// The smallest module the library opens: a header whose one position names one empty
// pattern. Opening it builds what every later module shares.
void OpenEmptyModule() {
  std::vector<uint8_t> bytes(ModuleHeaderBytes + ModulePatternBytes, 0);
  bytes[ModuleSongLengthAt] = 1;
  std::memcpy(&bytes[ModuleSignatureAt], "M.K.", 4);
  openmpt_module* module = openmpt_module_create_from_memory2(
      bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr,
      nullptr, nullptr, nullptr);
  if (module != nullptr) openmpt_module_destroy(module);
}

}  // namespace

void PlayerPrepare() {
  if (Prepared) return;
  Prepared = true;
  AtHalt(FinishPreparing);
  try {
    Preparing.Thread = std::thread(OpenEmptyModule);
  } catch (const std::system_error&) {
    // No thread to be had: the first module builds the tables itself, as it would.
  }
}
void PlayerPrepared() { FinishPreparing(); }
#else
void PlayerPrepare() {}
void PlayerPrepared() {}
namespace {
void FinishPreparing() {}
}  // namespace
#endif

void PlayModule(uint16_t& result, uint16_t, uint16_t, uint16_t, uint16_t endMode, const char* fileName) {
  const char* traceName = fileName != nullptr ? fileName : "";
  if (Slot.load(std::memory_order_acquire) != nullptr) {
    result = PlayerAlreadyPlaying;
    TraceEvent("module %s %u", traceName, static_cast<unsigned>(result));
    return;
  }
  FinishPreparing();
  LoadLog.clear();
  std::vector<uint8_t> bytes;
  size_t poolNeeded = 0;
  result = ReadModule(fileName, bytes, poolNeeded);
  Song* song = nullptr;
  if (result == PlayerOk) {
    // The byte after the song length may name a restart position, and the library
    // honours it; this player always goes on at position 0.
    if (bytes[ModuleRestartAt] > 0 && bytes[ModuleRestartAt] < bytes[ModuleSongLengthAt]) bytes[ModuleRestartAt] = 0;
    song = CreateSong(bytes, endMode);
    if (song == nullptr) result = PlayerDamaged;
  }
  if (song != nullptr) {
    AtHalt(StopPlayer);   // no sound outlives the program
    for (auto& volume : ChannelVolume) volume.store(255, std::memory_order_relaxed);
    PoolUsed = poolNeeded;
    song->AskedAt = RetraceCount();
    Slot.store(song, std::memory_order_release);
  }
  TraceEvent("module %s %u", traceName, static_cast<unsigned>(result));
}

void SetMusicVolume(uint16_t volume1, uint16_t volume2, uint16_t volume3, uint16_t volume4) {
  const uint16_t volumes[ModuleChannels] = {volume1, volume2, volume3, volume4};
  for (int channel = 0; channel < ModuleChannels; channel++)
    ChannelVolume[channel].store(static_cast<uint8_t>(volumes[channel] & 0xFF), std::memory_order_relaxed);
  TraceEvent("volume %u %u %u %u", volume1 & 0xFFu, volume2 & 0xFFu, volume3 & 0xFFu, volume4 & 0xFFu);
}

void StopPlayer() {
  Song* previous = Slot.exchange(nullptr, std::memory_order_acq_rel);
  if (previous == nullptr) return;
  if (previous != Rendering) DestroySong(previous);
  PoolUsed = 0;
  TraceEvent("stop");
}

bool PlayerPlaying() { return Slot.load(std::memory_order_acquire) != nullptr; }

void PlayerRender(int16_t* stereo, size_t frames, int sampleRate, PlayerRenderNews* news) {
  size_t done = 0;
  if (news != nullptr) *news = PlayerRenderNews{};
  Song* song = Slot.load(std::memory_order_acquire);
  if (song != nullptr && song != Rendering &&
      Slot.compare_exchange_strong(song, Rendering, std::memory_order_acq_rel, std::memory_order_relaxed)) {
    if (!song->Began && frames > 0) {
      song->Began = true;
      if (news != nullptr) *news = PlayerRenderNews{true, song->AskedAt};
    }
    ApplyVolumes(song);
    while (done < frames) {
      size_t got = openmpt_module_read_interleaved_stereo(song->Module, sampleRate, frames - done,
                                                          stereo + 2 * done);
      if (got == 0) break;
      done += got;
    }
    Song* expected = Rendering;
    if (!Slot.compare_exchange_strong(expected, song, std::memory_order_acq_rel, std::memory_order_relaxed))
      DestroySong(song);   // stopped while we rendered: ours alone now
  }
  if (done < frames) std::memset(stereo + 2 * done, 0, (frames - done) * 2 * sizeof(int16_t));
}

size_t PlayerPoolBytesUsed() { return PoolUsed; }

const std::string& PlayerLoadLog() { return LoadLog; }
