// linktool: makes and inspects link files. Packing writes the layout the show reads;
// listing, extracting and checking read the directory once through the show's own file
// layer, each field where the show's lookup reads it, and extract reads the datafile
// through the show's own code, so what this tool shows is what the show will find.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "linkfile/FileAccess.h"
#include "linkfile/LinkFile.h"
#include "platform/DosFiles.h"
#include "platform/LinkLayout.h"
#include "tools/artkit/WholeFile.h"

namespace {

constexpr uint64_t LargestLinkFile = 0x7FFFFFFF;

// The link file's path as the user typed it, for messages.
std::string TypedPath;

const char* Usage =
    "usage: linktool pack OUT.DAT MODULE FILE...\n"
    "       linktool list FILE.DAT\n"
    "       linktool extract FILE.DAT NAME [OUT]\n"
    "       linktool check FILE.DAT\n"
    "\n"
    "pack     writes MODULE at position 0, then each FILE, then the directory and the\n"
    "         entry count; each entry is named by its file's base name in upper case\n"
    "         (at most 12 characters, no two alike). OUT.DAT appears only when whole.\n"
    "list     one line per entry in directory order, separated by tabs: number, name,\n"
    "         offset (from the end of the file), size, and the first byte's position.\n"
    "extract  writes the datafile NAME (the last entry of that name) to OUT, by default\n"
    "         NAME in the current directory.\n"
    "check    tells whether the directory fits the file; exit code 1 when it does not.\n";

// Returns the exit code, so that a command can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "linktool: %s\n", message.c_str());
  return 1;
}

// A path that ends in a slash gives an empty name, which Pack refuses.
std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Low byte first: 0x00012345 goes out as 45 23 01 00.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A name as a line may show it: bytes outside printable ASCII as \xNN.
std::string Shown(const std::string& name) {
  std::string shown;
  for (unsigned char c : name) {
    // The backslash is escaped as well, so a \x41 in the output can only be an escape. A tab or
    // line break in a name cannot upset the columns of the list either.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      shown += escape;
    }
  }
  return shown;
}

int Pack(int count, char** arguments) {
  if (count < 2) return Fail("pack needs OUT.DAT and MODULE (see linktool --help)");
  std::string out = arguments[0];
  std::string error;
  std::vector<uint8_t> link;
  if (!ReadWholeFile(arguments[1], link, error)) return Fail(error);
  size_t files = static_cast<size_t>(count - 2);
  if (files > LinkMostEntries)
    return Fail("too many datafiles: " + std::to_string(files) + " (at most " + std::to_string(LinkMostEntries) + ")");
  std::vector<std::string> names;
  std::vector<uint64_t> starts, sizes;
  std::set<std::string> seen;
  for (int i = 2; i < count; ++i) {
    std::string path = arguments[i];
    std::string name = UpperString(BaseName(path));
    if (name.empty()) return Fail(path + ": no file name");
    if (name.size() > LinkNameBytes)
      return Fail(path + ": name " + name + " is longer than 12 characters");
    if (name.find('\0') != std::string::npos) return Fail(path + ": name holds a zero byte");
    if (!seen.insert(name).second) return Fail(path + ": duplicate name " + name);
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, error)) return Fail(error);
    names.push_back(name);
    starts.push_back(link.size());
    sizes.push_back(bytes.size());
    link.insert(link.end(), bytes.begin(), bytes.end());
    if (link.size() > LargestLinkFile) return Fail("the link file would exceed 2 GiB");
  }
  uint64_t total = link.size() + LinkEntryBytes * files + LinkCountBytes;
  if (total > LargestLinkFile) return Fail("the link file would exceed 2 GiB");
  for (size_t i = 0; i < files; ++i) {
    for (size_t c = 0; c < LinkNameBytes; ++c)
      link.push_back(c < names[i].size() ? static_cast<uint8_t>(names[i][c]) : 0);
    Put32(link, static_cast<uint32_t>(total - starts[i]));
    Put32(link, static_cast<uint32_t>(sizes[i]));
  }
  link.push_back(static_cast<uint8_t>(files & 0xFF));
  link.push_back(static_cast<uint8_t>(files >> 8));
  if (!WriteWholeFile(out, link, error)) return Fail(error);
  return 0;
}

// The link file must open through the file layer, or every lookup reads nothing.
bool Openable(const std::string& file, std::string& error) {
  // Opened and closed again just for the error code; the lookups that follow are given the name,
  // not this handle.
  uint16_t handle = NoHandle;
  int16_t code = OpenFile(handle, file);
  if (code != 0) {
    error = TypedPath + ": " + std::string(ErrorText(code));
    return false;
  }
  CloseFile(handle);
  return true;
}

// The directory as the show's lookups see it, read in one go: the file's last bytes,
// which hold every field the entries can name (20 x N and 20 x (i - 1) are 16-bit
// products, so no field starts more than 65,537 bytes before the end).
class Directory {
 public:
  // False when the file cannot be read (error says why).
  bool Read(const std::string& file, std::string& error) {
    Size = FileSize(file);
    if (Size < 0) {
      error = TypedPath + ": " + (Size == -1 ? std::string(ErrorText(DosFileNotFound)) : "larger than 2 GiB");
      return false;
    }
    const int64_t tail = std::min<int64_t>(Size, 65537 + LinkEntryBytes);
    TailStart = Size - tail;
    Tail.assign(static_cast<size_t>(tail), 0);
    uint16_t handle = NoHandle;
    int16_t code = OpenFile(handle, file);
    if (code == 0) {
      SeekFile(handle, static_cast<int32_t>(TailStart));
      for (size_t done = 0; done < Tail.size() && code == 0;) {
        auto part = static_cast<uint16_t>(std::min<size_t>(Tail.size() - done, 0xFFFF));
        code = ReadFile(handle, Tail.data() + done, part);
        done += part;
      }
      CloseFile(handle);
    }
    if (code != 0) {
      error = TypedPath + ": " + std::string(ErrorText(code));
      return false;
    }
    Count = Size >= 2 ? static_cast<uint16_t>(Byte(Size - 2) | Byte(Size - 1) << 8) : 0;
    return true;
  }

  int64_t FileBytes() const { return Size; }
  uint16_t Entries() const { return Count; }
  // Whether the file is long enough for the count it claims.
  bool Holds() const { return Size >= 2 && Size - int64_t{LinkCountBytes} - int64_t{LinkEntryBytes} * Count >= 0; }

  // Entry i (from 1) of a directory the file holds.
  std::string Name(uint32_t i) const {
    const int64_t at = EntryStart(i);
    // A field whole in what was read (all of them but in a directory that wraps or runs
    // past the file): its bytes up to the first zero at once.
    if (at >= TailStart && at + int64_t{LinkNameBytes} <= Size) {
      const char* field = reinterpret_cast<const char*>(Tail.data() + (at - TailStart));
      const void* zero = std::memchr(field, 0, LinkNameBytes);
      return std::string(field, zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - field)
                                                : size_t{LinkNameBytes});
    }
    std::string name;
    for (int64_t c = 0; c < static_cast<int64_t>(LinkNameBytes) && Byte(at + c) != 0; ++c)
      name += static_cast<char>(Byte(at + c));
    return name;
  }
  int32_t Offset(uint32_t i) const { return Field32(EntryStart(i) + 12); }
  int32_t Length(uint32_t i) const { return Field32(EntryStart(i) + 16); }

 private:
  int64_t EntryStart(uint32_t i) const {
    auto span = static_cast<uint16_t>(LinkEntryBytes * Count);
    auto step = static_cast<uint16_t>(LinkEntryBytes * static_cast<uint16_t>(i - 1));
    return Size - int64_t{LinkCountBytes} - span + step;
  }
  // A byte past the file's end reads as 0, as through the file layer.
  uint8_t Byte(int64_t at) const {
    return at >= TailStart && at < Size ? Tail[static_cast<size_t>(at - TailStart)] : 0;
  }
  int32_t Field32(int64_t at) const {
    uint32_t value = 0;
    for (int b = 3; b >= 0; --b) value = value << 8 | Byte(at + b);
    return static_cast<int32_t>(value);
  }

  int64_t Size = 0, TailStart = 0;
  uint16_t Count = 0;
  std::vector<uint8_t> Tail;
};

std::string CountTooLarge(const Directory& directory) {
  return "the count of " + std::to_string(directory.Entries()) + " entries needs " +
         std::to_string(int64_t{LinkEntryBytes} * directory.Entries() + int64_t{LinkCountBytes}) + " bytes, more than the file's " +
         std::to_string(directory.FileBytes());
}

int List(const std::string& file) {
  std::string error;
  Directory directory;
  if (!Openable(file, error) || !directory.Read(file, error)) return Fail(error);
  if (directory.FileBytes() < 2) return 0;
  if (!directory.Holds()) return Fail(TypedPath + ": " + CountTooLarge(directory));
  for (uint32_t i = 1; i <= directory.Entries(); ++i) {
    int32_t offset = directory.Offset(i);
    std::printf("%u\t%s\t%d\t%d\t%lld\n", i, Shown(directory.Name(i)).c_str(), offset, directory.Length(i),
                static_cast<long long>(directory.FileBytes()) - offset);
  }
  return 0;
}

struct Problem {
  uint32_t Entry;   // 0: the directory as a whole
  std::string Text;
};

// Every reason the directory does not fit the file; none: it fits.
std::vector<Problem> Problems(const Directory& directory) {
  std::vector<Problem> problems;
  const int64_t size = directory.FileBytes();
  if (size < 2) {
    problems.push_back({0, "the file is too short to hold an entry count (" + std::to_string(size) + " bytes)"});
    return problems;
  }
  const uint16_t entries = directory.Entries();
  if (!directory.Holds()) {
    problems.push_back({0, CountTooLarge(directory)});
    return problems;
  }
  const int64_t start = size - int64_t{LinkCountBytes} - int64_t{LinkEntryBytes} * entries;
  if (entries > LinkMostEntries)
    problems.push_back({0, "the count of " + std::to_string(entries) + " entries is more than " +
                               std::to_string(LinkMostEntries)});
  for (uint32_t i = 1; i <= entries && entries <= LinkMostEntries; ++i) {
    int64_t offset = directory.Offset(i);
    int64_t length = directory.Length(i);
    // Named only when it has a problem: most entries of a long directory have none.
    auto which = [&] { return "entry " + std::to_string(i) + " (" + Shown(directory.Name(i)) + ")"; };
    if (offset < 0 || length < 0) {
      problems.push_back({i, which() + " has a negative offset or size"});
      continue;
    }
    int64_t first = size - offset;
    if (first < 0)
      problems.push_back({i, which() + " starts before the file (offset " + std::to_string(offset) + ")"});
    else if (first + length > start)
      problems.push_back({i, which() + " ends at " + std::to_string(first + length) +
                                 ", past the directory at " + std::to_string(start)});
  }
  return problems;
}

int Check(const std::string& file) {
  std::string error;
  Directory directory;
  if (!Openable(file, error) || !directory.Read(file, error)) return Fail(error);
  std::vector<Problem> problems = Problems(directory);
  for (const Problem& problem : problems)
    std::fprintf(stderr, "linktool: %s: %s\n", TypedPath.c_str(), problem.Text.c_str());
  if (!problems.empty()) {
    std::printf("%s: the directory does not fit the file\n", TypedPath.c_str());
    return 1;
  }
  const uint16_t entries = directory.Entries();
  std::printf("%s: %u entries, the directory fits the file\n", TypedPath.c_str(), entries);
  // Not faults of the layout, but entries the show will never read.
  std::vector<std::string> names;
  std::map<std::string, size_t> last;   // each name's last entry
  for (uint32_t i = 1; i <= entries; ++i) {
    names.push_back(directory.Name(i));
    last[names.back()] = i - 1;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    std::string which = "entry " + std::to_string(i + 1) + " (" + Shown(names[i]) + ")";
    if (UpperString(names[i]) != names[i])
      std::printf("note: %s holds lower-case letters and is never found\n", which.c_str());
    if (last[names[i]] != i) {
      size_t later = i + 1;
      while (names[later] != names[i]) ++later;
      std::printf("note: %s is hidden by entry %zu of the same name\n", which.c_str(), later + 1);
    }
  }
  return 0;
}

int Extract(const std::string& file, const std::string& wantedName, const std::string& out) {
  std::string error;
  Directory directory;
  if (!Openable(file, error) || !directory.Read(file, error)) return Fail(error);
  if (directory.FileBytes() >= 2 && !directory.Holds()) return Fail(TypedPath + ": " + CountTooLarge(directory));
  // Found here first, so that a missing name is this tool's error and not the show's.
  std::string wanted = UpperString(wantedName);
  uint32_t found = 0;
  for (uint32_t i = 1; i <= directory.Entries(); ++i)
    if (directory.Name(i) == wanted) found = i;
  if (found == 0) return Fail(TypedPath + ": no datafile " + wanted);
  for (const Problem& problem : Problems(directory))
    if (problem.Entry == found || problem.Entry == 0) return Fail(TypedPath + ": " + problem.Text);

  int32_t size = DatafileSize(file, wanted);
  uint16_t handle = NoHandle;
  OpenDatafile(handle, file, wanted);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  size_t done = 0;
  while (done < bytes.size()) {
    size_t part = bytes.size() - done > 0xFFFF ? 0xFFFF : bytes.size() - done;
    int16_t code = ReadFile(handle, bytes.data() + done, static_cast<uint16_t>(part));
    if (code != 0) {
      CloseFile(handle);
      return Fail(TypedPath + ": " + std::string(ErrorText(code)));
    }
    done += part;
  }
  CloseFile(handle);
  if (!WriteWholeFile(out.empty() ? wantedName : out, bytes, error)) return Fail(error);
  return 0;
}

// A link file as the file layer sees it. The layer takes DOS names of at most 254
// characters and looks them up in its data folder, while a path typed at the shell
// means the host's path, however long: so the file's folder becomes the data folder,
// and the layer is handed the file's own name.
std::string DosNameOf(const char* path) {
  // Set before anything can fail, as the messages of the commands all begin with it.
  TypedPath = path;
  std::error_code failed;
  // Made absolute first, because a bare file name has no parent folder to hand to the file layer.
  std::filesystem::path absolute = std::filesystem::absolute(path, failed);
  if (failed) return path;
  absolute = absolute.lexically_normal();
  // A setting that outlasts this call: the name returned is looked up in this folder, so the two
  // belong together. Main makes the call while preparing a command's argument, and so before that
  // command opens anything.
  DosSetDataDirectory(absolute.parent_path().string());
  return absolute.filename().string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(Usage, stderr);
    return 1;
  }
  std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(Usage, stdout);
    return 0;
  }
  int rest = argc - 2;
  // Pack counts its own arguments and takes host paths as they are, since it reads and writes
  // without the DOS file layer.
  if (command == "pack") return Pack(rest, argv + 2);
  if (command == "list" && rest == 1) return List(DosNameOf(argv[2]));
  if (command == "check" && rest == 1) return Check(DosNameOf(argv[2]));
  if (command == "extract" && (rest == 2 || rest == 3))
    return Extract(DosNameOf(argv[2]), argv[3], rest == 3 ? argv[4] : "");
  // A known command gets here only when its argument count did not match above.
  if (command == "list" || command == "check" || command == "extract")
    return Fail("wrong number of arguments for " + command + " (see linktool --help)");
  return Fail("unknown command " + command + " (see linktool --help)");
}
