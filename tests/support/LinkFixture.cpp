/*
 * Serialises link files into byte vectors and switches files between writable and unwritable. Both
 * builders append 20-byte entries through PutName and Put32; one computes the offsets and the
 * count, the other takes them from the caller. The permission helpers treat the superuser apart,
 * because mode bits do not bind it.
 */
#include "support/LinkFixture.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>


namespace {

// The unsigned copy keeps the bit pattern of a negative value, so -2 is written as FE FF FF FF.
void Put32(std::vector<uint8_t>& out, int32_t value) {
  auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(bits >> shift));
}

// A name longer than 12 bytes is cut, and one of 12 or more leaves no terminating zero.
void PutName(std::vector<uint8_t>& out, const std::string& name) {
  for (size_t i = 0; i < 12; ++i) out.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
}

}  // namespace

std::vector<uint8_t> LinkFileBytes(const std::vector<uint8_t>& module,
                                   const std::vector<LinkFixtureEntry>& datafiles) {
  std::vector<uint8_t> out = module;
  std::vector<size_t> starts;
  for (const LinkFixtureEntry& file : datafiles) {
    starts.push_back(out.size());
    out.insert(out.end(), file.Bytes.begin(), file.Bytes.end());
  }
  // Offsets count back from the end of the file, so its final size is needed before the first
  // entry is written. A 100-byte module with one 50-byte datafile makes 150 + 20 + 2 = 172, and
  // the entry stores 172 - 100 = 72.
  size_t total = out.size() + 20 * datafiles.size() + 2;
  for (size_t i = 0; i < datafiles.size(); ++i) {
    PutName(out, datafiles[i].Name);
    Put32(out, static_cast<int32_t>(total - starts[i]));
    Put32(out, static_cast<int32_t>(datafiles[i].Bytes.size()));
  }
  out.push_back(static_cast<uint8_t>(datafiles.size() & 0xFF));
  out.push_back(static_cast<uint8_t>(datafiles.size() >> 8));
  return out;
}

std::vector<uint8_t> RawLinkFileBytes(const std::vector<uint8_t>& body,
                                      const std::vector<RawLinkEntry>& entries, uint16_t count) {
  std::vector<uint8_t> out = body;
  for (const RawLinkEntry& entry : entries) {
    PutName(out, entry.Name);
    Put32(out, entry.Offset);
    Put32(out, entry.Size);
  }
  out.push_back(static_cast<uint8_t>(count & 0xFF));
  out.push_back(static_cast<uint8_t>(count >> 8));
  return out;
}

std::vector<uint8_t> TextBytes(const std::string& text) { return {text.begin(), text.end()}; }

namespace {

void SetImmutable(const std::string& path, bool on) {
  // A read-only descriptor is enough to change attributes, and an immutable file could not be
  // opened for writing.
  int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (descriptor < 0) return;
  int flags = 0;
  if (ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0) {
    // Only the one bit changes; the file's other attributes are written back as they were read.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
  }
  close(descriptor);
}

}  // namespace

bool MakeUnwritable(const std::string& path) {
  chmod(path.c_str(), 0444);
  if (geteuid() == 0) SetImmutable(path, true);
  // Trying the open settles it: where the filesystem lacks the attribute, the superuser can still
  // write.
  int descriptor = open(path.c_str(), O_WRONLY);
  if (descriptor >= 0) {
    close(descriptor);
    return false;
  }
  return true;
}

void MakeWritable(const std::string& path) {
  // The attribute must go first, since chmod fails on an immutable file.
  if (geteuid() == 0) SetImmutable(path, false);
  chmod(path.c_str(), 0644);
}

bool ActAsAnUnprivilegedUser() {
  if (geteuid() != 0) return true;
  constexpr uid_t Nobody = 65534;
  // The groups go while the process is still the superuser; after setuid it would lack the right
  // to change them.
  return setgroups(0, nullptr) == 0 && setgid(Nobody) == 0 && setuid(Nobody) == 0 && geteuid() == Nobody;
}
