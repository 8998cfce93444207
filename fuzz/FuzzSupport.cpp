/*
 * Builds the scratch folder the fuzz targets write their input into, and turns a halt into an
 * ordinary return. FuzzSetUp has to run first, because it fills Scratch, which the path, write and
 * reset functions then build on. It also installs ThrowOnHalt, whose exception FuzzRun catches; a
 * halt outside FuzzRun has no handler here.
 */
#include "FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "linkfile/LinkFile.h"
#include "platform/DosFiles.h"
#include "platform/Machine.h"
#include "platform/Pc.h"

namespace {

struct Halted {
  int Code;
};

std::string Scratch;

void ThrowOnHalt(int code) { throw Halted{code}; }

// Low byte first: 0x0102 becomes 02 01 00 00.
void Little32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

void FuzzSetUp() {
  // A non-empty Scratch marks the setup as done.
  if (!Scratch.empty()) return;
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/xmasfuzz.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  Scratch = pattern;
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  SetHaltExit(ThrowOnHalt);
  // Scratch was constructed before this registration, so it still exists when the handler runs.
  std::atexit([] {
    std::string command = "rm -rf '" + Scratch + "'";
    if (std::system(command.c_str()) != 0) std::fputs("xmasfuzz: scratch folder left behind\n", stderr);
  });
}

void FuzzFresh() {
  HeapReset();
  LinkFileName.clear();
  DosCloseAll();
  DosSetDataDirectory(Scratch);
}

std::string FuzzPath(const std::string& name) { return Scratch + "/" + name; }

std::string FuzzWrite(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = FuzzPath(name);
  int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) std::abort();
  size_t done = 0;
  while (done < size) {
    // write may take fewer bytes than asked, so the loop resumes after those taken.
    ssize_t wrote = write(descriptor, data + done, size - done);
    if (wrote <= 0) std::abort();
    done += static_cast<size_t>(wrote);
  }
  close(descriptor);
  return name;
}

std::vector<uint8_t> FuzzLinkFile(const std::vector<uint8_t>& module,
                                  const std::vector<std::pair<std::string, std::vector<uint8_t>>>& datafiles) {
  std::vector<uint8_t> out = module;
  std::vector<uint32_t> starts;
  for (const auto& file : datafiles) {
    starts.push_back(static_cast<uint32_t>(out.size()));
    out.insert(out.end(), file.second.begin(), file.second.end());
  }
  // The finished file's size, needed now because entries store distances back from its end. With a
  // 4-byte module and one 10-byte datafile it is 36, and the entry holds 36 - 4 = 32.
  const size_t length = out.size() + 20 * datafiles.size() + 2;
  for (size_t i = 0; i < datafiles.size(); ++i) {
    std::string name = datafiles[i].first.substr(0, 12);
    // Shorter names are padded with zeros; a 12-character name has no terminator.
    name.resize(12, '\0');
    out.insert(out.end(), name.begin(), name.end());
    Little32(out, static_cast<uint32_t>(length - starts[i]));
    Little32(out, static_cast<uint32_t>(datafiles[i].second.size()));
  }
  out.push_back(static_cast<uint8_t>(datafiles.size()));
  out.push_back(static_cast<uint8_t>(datafiles.size() >> 8));
  return out;
}

int FuzzRun(const std::function<void()>& load) {
  try {
    load();
  } catch (const Halted& halted) {
    return halted.Code;
  }
  return -1;
}
