// The Windows operating-system layer checked where it runs (scripts/windows --test runs
// it under Wine): names with drive letters and backslashes, letters beyond ASCII,
// identity, binary files, the folder listing, writing beside and renaming over, the
// sleep to a deadline, and a child's arguments as CreateProcess hands them over.
//   os_windows_test FOLDER    the checks, in FOLDER (an empty one); exit 1 on a failure
//   os_windows_test --echo OUT ARGS...   (the child) writes ARGS to OUT, one a line
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/Os.h"

namespace {

int Passed = 0, Failed = 0;

void Check(bool good, const std::string& what) {
  if (good) {
    ++Passed;
  } else {
    ++Failed;
    std::printf("FAIL  os: %s\n", what.c_str());
  }
}

bool WriteAll(const std::string& path, const std::string& bytes) {
  OsFile file;
  if (OsCreate(path, OsCreateMode::Truncate, file)) return false;
  size_t done = 0;
  bool whole = !OsWrite(file, bytes.data(), bytes.size(), done) && done == bytes.size();
  return !OsClose(file) && whole;
}

std::string ReadAll(const std::string& path) {
  OsFile file;
  if (OsOpenRead(path, file)) return "(cannot open)";
  std::string bytes;
  char buffer[4096];
  size_t got = 0;
  while (!OsRead(file, buffer, sizeof buffer, got) && got > 0) bytes.append(buffer, got);
  OsClose(file);
  return bytes;
}

void Names() {
  struct Case {
    const char* Path;
    const char* Folder;
    const char* Name;
  };
  const Case cases[] = {
      {"a.txt", ".", "a.txt"},
      {"dir/a.txt", "dir", "a.txt"},
      {"dir\\a.txt", "dir", "a.txt"},
      {"C:\\x\\y.dat", "C:\\x", "y.dat"},
      {"C:\\y.dat", "C:\\", "y.dat"},
      {"C:/y.dat", "C:/", "y.dat"},
      {"C:y.dat", "C:", "y.dat"},
      {"\\y.dat", "\\", "y.dat"},
      {"/y.dat", "/", "y.dat"},
      {"\\\\server\\share\\y.dat", "\\\\server\\share\\", "y.dat"},
      {"dir\\sub\\", "dir", "sub"},
  };
  for (const Case& c : cases) {
    Check(OsFolderOf(c.Path) == c.Folder, std::string("OsFolderOf(") + c.Path + ") = " + OsFolderOf(c.Path));
    Check(OsNameOf(c.Path) == c.Name, std::string("OsNameOf(") + c.Path + ") = " + OsNameOf(c.Path));
  }
  Check(std::string(OsNullDevice()) == "NUL", "the null device");
  Check(OsProgramFileName("ffmpeg") == "ffmpeg.exe", "a program's file name");
  Check(OsPathListSeparator() == ';', "PATH's separator");
}

void Files(const std::string& folder) {
  // Binary: CR LF and a 1Ah byte come back as written.
  std::string bytes("line\r\nnext\n\x1a" "after", 17);
  std::string plain = folder + "\\bin.dat";
  Check(WriteAll(plain, bytes), "write a binary file");
  Check(ReadAll(plain) == bytes, "a binary file reads back byte for byte");
  OsFileInfo info;
  Check(!OsInfoOfPath(plain, info) && info.Kind == OsFileKind::Regular && info.Size == bytes.size(),
        "a file's kind and size");
  Check(!OsInfoOfPath(folder, info) && info.Kind == OsFileKind::Folder, "a folder's kind");
  Check(OsInfoOfPath(folder + "\\missing", info).Kind == OsErrorKind::NotFound, "a missing file is NotFound");
  Check(OsInfoOfPath(plain + "\\below", info).Kind == OsErrorKind::NotAFolder, "a name past a file is NotAFolder");
  OsFile file;
  Check(OsOpenRead(folder, file).Kind == OsErrorKind::IsAFolder, "a folder does not open as a file");

  // Reading at an offset leaves the position where it was.
  if (!OsOpenRead(plain, file)) {
    char two[2] = {};
    size_t got = 0;
    OsRead(file, two, 2, got);
    char at[4] = {};
    OsReadAt(file, at, 4, 6, got);
    Check(got == 4 && std::memcmp(at, "next", 4) == 0, "OsReadAt reads at the offset");
    OsRead(file, two, 2, got);
    Check(got == 2 && std::memcmp(two, "ne", 2) == 0, "OsReadAt leaves the position");
    OsClose(file);
  }

  // Identity: not the same for two files on one drive (st_ino is 0 for all under
  // msvcrt), the same for one file named two ways.
  std::string other = folder + "\\other.dat";
  WriteAll(other, "x");
  Check(!OsSameFile(plain, other), "two files are not the same file");
  Check(OsSameFile(plain, folder + "/./bin.dat"), "one file named two ways is the same file");
  std::string upper = folder + "\\BIN.DAT";
  Check(OsSameFile(plain, upper), "names in another case lead to the same file");

  // Letters beyond ASCII, in a folder's listing as well.
  std::string snow = folder + "\\sn\xc3\xb6 \xe2\x98\x83";
  OsFile made;
  bool wrote = !OsCreate(snow, OsCreateMode::New, made);
  if (wrote) OsClose(made);
  Check(wrote, "create a file named beyond ASCII");
  Check(OsCreate(snow, OsCreateMode::New, made).Kind == OsErrorKind::Exists, "New on a taken name is Exists");
  std::vector<std::string> names;
  Check(!OsListFolder(folder, [&](std::string_view name) { names.emplace_back(name); }), "list a folder");
  bool listed = false;
  for (const std::string& name : names) listed = listed || name == "sn\xc3\xb6 \xe2\x98\x83";
  Check(listed && names.size() == 3, "the listing has the name as UTF-8, and no . or ..");
  Check(OsListFolder(plain, [](std::string_view) {}).Kind == OsErrorKind::NotAFolder, "a file does not list");

  // Beside, then over: the target is replaced whole.
  std::string beside;
  Check(!OsCreateBeside(plain, ".part", file, beside), "a file beside the target");
  size_t done = 0;
  OsWrite(file, "new", 3, done);
  OsClose(file);
  Check(OsFolderOf(beside) == folder && OsNameOf(beside).rfind("xmasdemo-" + std::to_string(OsProcessId()), 0) == 0,
        "beside is in the target's folder, under a short name of its own");
  Check(!OsRename(beside, plain) && ReadAll(plain) == "new", "renamed over the target");
  Check(!OsCheckWritable(plain) && !OsCheckWritable(folder + "\\new.txt"), "writable, existing or not");
  Check(OsCheckWritable(folder).Kind == OsErrorKind::IsAFolder, "a folder is not a file to write");

  std::string resolved;
  Check(!OsResolveLinks(folder + "\\sub\\..\\missing.txt", resolved) && OsNameOf(resolved) == "missing.txt" &&
            resolved.size() > 3 && resolved[1] == ':',
        "a missing file resolves to an absolute path (" + resolved + ")");
  Check(!OsProgramFolder().empty() && OsProgramFolder()[1] == ':', "the program's folder: " + OsProgramFolder());
  Check(OsErrorText(OsError{OsErrorKind::NotFound, ERROR_FILE_NOT_FOUND}).back() != '\n',
        "the system's words without their line end");
}

void Sleeping() {
  // Ten frames to their deadlines: the figure says how close (a loaded machine may be late).
  const uint64_t frame = 1000000000ull / 70;
  uint64_t start = OsMonotonicNow();
  uint64_t late = 0;
  for (int i = 1; i <= 10; ++i) {
    OsSleepUntil(start + i * frame);
    uint64_t now = OsMonotonicNow();
    Check(now >= start + i * frame, "a sleep never ends before its deadline");
    late += now - (start + i * frame);
  }
  std::printf("info  os: ten sleeps to 70 Hz deadlines, %.2f ms late on average\n", static_cast<double>(late) / 10 / 1e6);
  OsLocalTime local = OsLocalTimeNow();
  Check(local.Year >= 2024 && local.Month >= 1 && local.Month <= 12 && local.Nanosecond < 1000000000u, "local time");
}

void Child(const std::string& folder, const char* self) {
  // Arguments that the C runtime's rules split only when quoted right.
  const std::vector<std::string> tricky = {
      "plain", "two words", "", "\"quoted\"", "back\\slash", "trailing\\", "trail and space\\", "\\\"", "-i",
      "a\tb", "sn\xc3\xb6",
  };
  std::string out = folder + "\\args.txt";
  OsSpawnRequest request;
  request.Program = self;
  request.Arguments = {"os_windows_test", "--echo", out};
  request.Arguments.insert(request.Arguments.end(), tricky.begin(), tricky.end());
  OsChild child;
  OsChildEnd end;
  bool started = !OsPrepareChild(request, child) && !OsStartChild(request, child) && !OsWaitChild(child, end);
  Check(started && !end.Signalled && end.Code == 0, "a child starts and exits");
  std::string expected;
  for (const std::string& argument : tricky) expected += argument + "\n";
  Check(ReadAll(out) == expected,
        "each argument reaches the child as it was (quoted by the C runtime's rules, read back as UTF-8): got\n" +
            ReadAll(out));
  request.Program = folder + "\\no such program.exe";
  Check(OsPrepareChild(request, child) || OsStartChild(request, child), "a missing program does not start");
}

// The child: its arguments as the program takes them (OsProgramArguments, UTF-8 from
// the wide command line), each on a line of the file the first names.
int Echo(const std::vector<std::string>& arguments) {
  std::string text;
  for (size_t i = 3; i < arguments.size(); ++i) text += arguments[i] + "\n";
  return WriteAll(arguments[2], text) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments = OsProgramArguments(argc, argv);
  if (arguments.size() >= 3 && arguments[1] == "--echo") return Echo(arguments);
  if (argc != 2) {
    std::fputs("usage: os_windows_test FOLDER\n", stderr);
    return 2;
  }
  std::string folder = arguments[1];
  Names();
  Files(folder);
  Sleeping();
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  int size = WideCharToMultiByte(CP_UTF8, 0, self, -1, nullptr, 0, nullptr, nullptr);
  std::string program(static_cast<size_t>(size - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, self, -1, program.data(), size, nullptr, nullptr);
  Child(folder, program.c_str());
  std::printf("%d passed, %d failed\n", Passed, Failed);
  return Failed == 0 ? 0 : 1;
}
