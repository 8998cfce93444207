// A stand-in for ffmpeg.exe in the Windows test (scripts/windows --test), cross-built
// like the program: it reads its two inputs as ffmpeg would, counts the picture's bytes
// and keeps the sound, and writes beside its output file (the last argument):
//   OUT.args   each argument it got, one a line, as the C runtime's rules split them
//   OUT.video  how many bytes the first input gave
//   OUT.audio  the second input's bytes
// With XMAS_FAKE_FFMPEG_FAIL set it says so on standard error and fails at once, as an
// ffmpeg that cannot write would.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::wstring WithoutFileProtocol(const std::wstring& name) {
  return name.rfind(L"file:", 0) == 0 ? name.substr(5) : name;
}

HANDLE OpenInput(const std::wstring& name) {
  for (int tries = 0; tries < 100; ++tries) {
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PIPE_BUSY) return handle;
    WaitNamedPipeW(name.c_str(), 100);
  }
  return INVALID_HANDLE_VALUE;
}

// Reads the input to its end; keeps its bytes in kept when asked to.
bool Drain(const std::wstring& name, unsigned long long& count, std::string* kept) {
  HANDLE input = OpenInput(name);
  if (input == INVALID_HANDLE_VALUE) return false;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(input, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) || got == 0) break;
    count += got;
    if (kept != nullptr) kept->append(buffer.data(), got);
  }
  CloseHandle(input);
  return true;
}

bool WriteWhole(const std::wstring& name, const std::string& bytes) {
  HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) && wrote == bytes.size();
  CloseHandle(file);
  return whole;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count < 2) return 2;
  if (std::getenv("XMAS_FAKE_FFMPEG_FAIL") != nullptr) {
    std::fputs("fake ffmpeg: told to fail\n", stderr);
    return 1;
  }
  std::vector<std::wstring> inputs;
  std::string listed;
  for (int i = 0; i < count; ++i) {
    listed += Utf8(arguments[i]) + "\n";
    if (i + 1 < count && std::wstring(arguments[i]) == L"-i") inputs.push_back(WithoutFileProtocol(arguments[i + 1]));
  }
  std::wstring out = WithoutFileProtocol(arguments[count - 1]);
  if (!WriteWhole(out + L".args", listed) || inputs.size() != 2) return 2;
  // Both at once, as ffmpeg reads them: either pipe may be the one that is full.
  unsigned long long videoBytes = 0, audioBytes = 0;
  std::string sound;
  bool videoRead = false, audioRead = false;
  std::thread video([&] { videoRead = Drain(inputs[0], videoBytes, nullptr); });
  audioRead = Drain(inputs[1], audioBytes, &sound);
  video.join();
  if (!videoRead || !audioRead) return 3;
  if (!WriteWhole(out + L".video", std::to_string(videoBytes)) || !WriteWhole(out + L".audio", sound)) return 2;
  return 0;
}
