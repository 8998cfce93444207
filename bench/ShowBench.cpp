// What one frame of the main scene costs (its drawing work, without the retrace wait),
// and what loading a full-screen picture costs. A frame has 1/70 s, about 14.3 ms. And
// what the file layer's worst cases cost: a lookup in a directory whose count says
// 65,535, and a name of the wrong case among 50,000 files.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/Events.h"
#include "demo/Scenes.h"
#include "linkfile/FileAccess.h"
#include "linkfile/LinkFile.h"
#include "platform/DosFiles.h"
#include "platform/Pc.h"
#include "screen/Pcx.h"
#include "tools/pcxwrite/PcxWrite.h"

namespace {

std::string DataDirectory;

void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = DataDirectory + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::fclose(file);
}

// A busy picture: few long runs, so the loader works through many short ones.
void WritePicture(const std::string& name, int seed) {
  std::vector<uint8_t> pixels(64000), palette(768);
  for (int i = 0; i < 64000; ++i) pixels[i] = static_cast<uint8_t>((i * 7 + (i / 320) * seed) % 80);
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>((i * 5 + seed) % 64);
  std::string error;
  if (!WritePcx(DataDirectory + "/" + name, pixels.data(), palette.data(), error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
}

void MakeData() {
  char pattern[] = "/tmp/xmasbench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::exit(1);
  DataDirectory = pattern;
  WritePicture("HOMVERD.PCX", 3);
  WritePicture("ANIM1.PCX", 11);
  // 16 x 16 glyphs for the codes 32 to 90, every other pixel lit.
  std::vector<uint8_t> font = {32, 90, 16, 16};
  for (int c = 32; c <= 90; ++c) {
    for (int p = 0; p < 256; ++p) font.push_back(static_cast<uint8_t>(((p + c) % 2) * (1 + c % 15)));
  }
  WriteFile("THEFONT.ZGF", font);
  const std::string text = "MERRY CHRISTMAS AND A HAPPY NEW YEAR TO EVERYONE WATCHING THIS   ";
  WriteFile("SCROLL1.TXT", {text.begin(), text.end()});
  WriteFile("SCROLL2.TXT", {text.rbegin(), text.rend()});
  DosSetDataDirectory(DataDirectory);
  LinkFileName.clear();
}

void RemoveData() { std::filesystem::remove_all(DataDirectory); }

void Little32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void MainSceneFrame(benchmark::State& state) {
  HeapReset();
  SetUpMainScene();
  // Everything plays, the passing figure included, as in the busiest frames.
  for (Animation* anim : {&Snowman, &Robin, &Cat, &Hare, &PresentOpens, &CellarLampOn}) anim->Done = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    WalkerIdle = false;   // a pass is under way in every frame
    DrawMainFrame();
    benchmark::ClobberMemory();
  }
  state.counters["per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // What share of the 1/70 s a frame has.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char label[64];
  std::snprintf(label, sizeof label, "%.4f%% of a frame",
                100.0 * seconds / static_cast<double>(state.iterations()) * 70.0);
  state.SetLabel(label);
}
BENCHMARK(MainSceneFrame)->Unit(benchmark::kMicrosecond);

void LoadFullScreenPicture(benchmark::State& state) {
  HeapReset();
  Picture picture = nullptr;
  for (auto _ : state) {
    LoadPCX(picture, "HOMVERD.PCX");
    benchmark::DoNotOptimize(picture[PaletteBytes]);
    FreePicture(picture);
  }
  state.counters["per_load"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(LoadFullScreenPicture)->Unit(benchmark::kMicrosecond);

// Three datafiles behind 70,000 bytes of module, and 0xFF bytes over the count.
void LookUpInADirectoryOf65535(benchmark::State& state) {
  std::vector<uint8_t> bytes(70000, 0x55);
  const char* names[] = {"A.TXT", "B.TXT", "C.TXT"};
  for (int i = 0; i < 3; ++i) bytes.insert(bytes.end(), 10, static_cast<uint8_t>(i));
  const size_t length = bytes.size() + 3 * 20 + 2;
  for (int i = 0; i < 3; ++i) {
    std::string name = names[i];
    name.resize(12, '\0');
    bytes.insert(bytes.end(), name.begin(), name.end());
    Little32(bytes, static_cast<uint32_t>(length - (70000 + 10 * i)));
    Little32(bytes, 10);
  }
  bytes.push_back(0xFF);
  bytes.push_back(0xFF);
  WriteFile("COUNT.DAT", bytes);
  for (auto _ : state) benchmark::DoNotOptimize(DatafileSize("COUNT.DAT", "A.TXT"));
}
BENCHMARK(LookUpInADirectoryOf65535)->Unit(benchmark::kMillisecond);

// A name of the wrong case among 50,000 files: in a folder that has not changed for an
// hour (listed once), and in one that has just changed (listed at every open).
void OpenAWrongCaseNameAmong50000Files(benchmark::State& state) {
  const std::string folder = DataDirectory + "/many";
  if (!std::filesystem::exists(folder)) {
    std::filesystem::create_directory(folder);
    for (int i = 0; i < 50000; ++i) {
      const std::string path = folder + "/f" + std::to_string(i) + ".bin";
      close(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    }
  }
  const std::string marker = folder + "/intro.dat";
  std::remove(marker.c_str());
  close(open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  if (state.range(0) == 1) {
    const timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    utimensat(AT_FDCWD, folder.c_str(), anHourAgo, 0);
  }
  DosSetDataDirectory(folder);
  for (auto _ : state) {
    uint16_t handle = NoHandle;
    if (OpenFile(handle, "INTRO.DAT") != 0) state.SkipWithError("INTRO.DAT not found");
    CloseFile(handle);
  }
  DosSetDataDirectory(DataDirectory);
  state.SetLabel(state.range(0) == 1 ? "unchanged for an hour" : "just changed");
}
BENCHMARK(OpenAWrongCaseNameAmong50000Files)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  MakeData();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  RemoveData();
  return 0;
}
