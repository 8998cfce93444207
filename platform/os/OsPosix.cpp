// The operating system on POSIX (Linux first: a few calls are Linux's own, each said so).
#include "platform/os/Os.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/eventfd.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

extern char** environ;

namespace {

OsErrorKind KindOf(int error) {
  switch (error) {
    case 0: return OsErrorKind::Ok;
    case ENOENT: return OsErrorKind::NotFound;
    case ENOTDIR: return OsErrorKind::NotAFolder;
    case ENAMETOOLONG: return OsErrorKind::NameTooLong;
    case ELOOP: return OsErrorKind::LinkLoop;
    case EACCES:
    case EPERM: return OsErrorKind::AccessDenied;
    case EISDIR: return OsErrorKind::IsAFolder;
    case EROFS: return OsErrorKind::ReadOnly;
    case ETXTBSY:
    case EBUSY: return OsErrorKind::Busy;
    case EBADF: return OsErrorKind::BadHandle;
    case EMFILE:
    case ENFILE: return OsErrorKind::TooManyOpen;
    case ENOMEM: return OsErrorKind::NoMemory;
    case EIO:
    case ENXIO:
    case ENODEV:
    case ETIMEDOUT: return OsErrorKind::DeviceFault;
    case EEXIST: return OsErrorKind::Exists;
    case ENOSPC:
    case EDQUOT: return OsErrorKind::NoSpace;
    case EFBIG: return OsErrorKind::TooLarge;
    case EINTR: return OsErrorKind::Interrupted;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EAGAIN: return OsErrorKind::WouldBlock;
    case EPIPE: return OsErrorKind::BrokenPipe;
    case ENOTSUP: return OsErrorKind::NotSupported;
    default: return OsErrorKind::Other;
  }
}

OsError ErrorOf(int error) { return OsError{KindOf(error), error}; }
OsError LastError() { return ErrorOf(errno != 0 ? errno : EIO); }
OsError Done() { return OsError{}; }

int Descriptor(OsFile file) { return static_cast<int>(file); }

int64_t Nanos(const timespec& time) { return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec; }

uint64_t Clock(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

OsFileKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return OsFileKind::Regular;
  if (S_ISDIR(mode)) return OsFileKind::Folder;
  if (S_ISLNK(mode)) return OsFileKind::Link;
  if (S_ISFIFO(mode)) return OsFileKind::Pipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return OsFileKind::Device;
  return OsFileKind::Other;
}

void InfoOf(const struct stat& status, OsFileInfo& info) {
  info.Kind = KindOfMode(status.st_mode);
  info.Size = status.st_size > 0 ? static_cast<uint64_t>(status.st_size) : 0;
  info.Id.Parts[0] = static_cast<uint64_t>(status.st_dev);
  info.Id.Parts[1] = static_cast<uint64_t>(status.st_ino);
  info.Id.Parts[2] = 0;
  info.Modified = Nanos(status.st_mtim);
  info.Changed = Nanos(status.st_ctim);
}

// The interrupts this program ends on, with the exit codes they mean.
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

OsInterruptHandler Interrupted = nullptr;
// Which of EndingSignals have come once, and whether a second one is wanted too.
std::atomic<bool> Came[std::size(EndingSignals)] = {};
std::atomic<bool> SecondWanted{false};
std::atomic<int> FirstExitCode{0};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// Made readable for good by the first ending interrupt (an eventfd, or a pipe's two
// ends): a write that waits for a pipe polls it too, so an interrupt ends the wait
// whether it landed before the wait began or during it, and on whichever thread.
std::atomic<int> LatchRead{-1}, LatchWrite{-1};

// Above the standard streams: made before anything else, it would otherwise take the
// place of one that is closed, and get the program's messages.
int AboveStandardStreams(int descriptor) {
  if (descriptor < 0 || descriptor > 2) return descriptor;
  const int lifted = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  close(descriptor);
  return lifted;
}

void OpenLatch() {
  if (LatchRead.load() >= 0) return;
#if defined(__linux__)
  const int event = AboveStandardStreams(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (event < 0) return;
  LatchWrite.store(event);
  LatchRead.store(event);
#else
  int ends[2];
  if (pipe(ends) != 0) return;
  for (int& end : ends) {
    end = AboveStandardStreams(end);
    fcntl(end, F_SETFD, FD_CLOEXEC);
    fcntl(end, F_SETFL, O_NONBLOCK);
  }
  if (ends[0] < 0 || ends[1] < 0) return;
  LatchWrite.store(ends[1]);
  LatchRead.store(ends[0]);
#endif
}

void OnSignal(int number) {
  const int savedErrno = errno;
  size_t which = 0;
  while (which + 1 < std::size(EndingSignals) && EndingSignals[which] != number) ++which;
  const bool again = Came[which].exchange(true, std::memory_order_relaxed);
  if (!again || SecondWanted.load(std::memory_order_relaxed)) {
    int none = 0;
    FirstExitCode.compare_exchange_strong(none, 128 + number);
    if (Interrupted != nullptr) Interrupted(128 + number);
    // Noted before the latch is set, so that whoever wakes from a wait finds it.
    const int latch = LatchWrite.load(std::memory_order_relaxed);
    if (latch >= 0) {
      const uint64_t one = 1;
      ssize_t ignored = write(latch, &one, sizeof one);
      (void)ignored;
    }
    errno = savedErrno;
    return;
  }
  // A show that does not end on the first still ends on the second: by the signal's
  // default course, as soon as this handler returns.
  signal(number, SIG_DFL);
  raise(number);
}

sigset_t EndingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : EndingSignals) sigaddset(&set, number);
  return set;
}

}  // namespace

std::string OsErrorText(OsError error) {
  if (error.Code != 0) return std::strerror(error.Code);
  switch (error.Kind) {
    case OsErrorKind::Ok: return "no error";
    case OsErrorKind::NotFound: return std::strerror(ENOENT);
    case OsErrorKind::AccessDenied: return std::strerror(EACCES);
    case OsErrorKind::IsAFolder: return std::strerror(EISDIR);
    case OsErrorKind::Exists: return std::strerror(EEXIST);
    case OsErrorKind::WouldBlock: return std::strerror(EAGAIN);
    case OsErrorKind::BrokenPipe: return std::strerror(EPIPE);
    default: return std::strerror(EIO);
  }
}

OsError OsErrorOf(OsErrorKind kind) { return OsError{kind, 0}; }

OsError OsErrorFromC(int cError) { return ErrorOf(cError != 0 ? cError : EIO); }

// --- Files -------------------------------------------------------------------------

OsError OsOpen(const std::string& path, OsAccess access, OsFile& file, OsFileInfo& info) {
  file = NoOsFile;
  int flags = access == OsAccess::Read ? O_RDONLY : access == OsAccess::Write ? O_WRONLY : O_RDWR;
  // Not waiting in the open: a FIFO without a writer would hold it for ever.
  int descriptor = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return LastError();
  struct stat status;
  if (fstat(descriptor, &status) != 0) {
    OsError error = LastError();
    close(descriptor);
    return error;
  }
  InfoOf(status, info);
  // Reads and writes block as usual from here; the flag does nothing to a plain file's.
  if (!S_ISREG(status.st_mode)) fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  file = descriptor;
  return Done();
}

OsError OsOpen(const std::string& path, OsAccess access, OsFile& file) {
  OsFileInfo info;
  return OsOpen(path, access, file, info);
}

OsError OsCreate(const std::string& path, OsCreateMode mode, OsFile& file, bool nonBlocking) {
  file = NoOsFile;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY;
  if (mode == OsCreateMode::Truncate) flags |= O_TRUNC;
  if (mode == OsCreateMode::New) flags |= O_EXCL;
  if (nonBlocking) flags |= O_NONBLOCK;
  int descriptor = open(path.c_str(), flags, 0666);
  if (descriptor < 0) return errno == ENXIO && nonBlocking ? ErrorOf(EAGAIN) : LastError();
  if (nonBlocking) fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  file = descriptor;
  return Done();
}

OsError OsRead(OsFile file, void* data, size_t size, size_t& done) {
  done = 0;
  for (;;) {
    ssize_t got = read(Descriptor(file), data, size);
    if (got >= 0) {
      done = static_cast<size_t>(got);
      return Done();
    }
    if (errno != EINTR) return LastError();
  }
}

OsError OsReadAt(OsFile file, void* data, size_t size, uint64_t at, size_t& done) {
  done = 0;
  for (;;) {
    ssize_t got = pread(Descriptor(file), data, size, static_cast<off_t>(at));
    if (got >= 0) {
      done = static_cast<size_t>(got);
      return Done();
    }
    if (errno != EINTR) return LastError();
  }
}

OsError OsWrite(OsFile file, const void* data, size_t size, size_t& done) {
  done = 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (done < size) {
    ssize_t wrote = write(Descriptor(file), bytes + done, size - done);
    if (wrote > 0) {
      done += static_cast<size_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else {
      return wrote < 0 ? LastError() : ErrorOf(EIO);
    }
  }
  return Done();
}

OsError OsWriteAt(OsFile file, const void* data, size_t size, uint64_t at) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t wrote = pwrite(Descriptor(file), bytes, size, static_cast<off_t>(at));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return wrote < 0 ? LastError() : ErrorOf(EIO);
    bytes += wrote;
    size -= static_cast<size_t>(wrote);
    at += static_cast<uint64_t>(wrote);
  }
  return Done();
}

OsError OsSeek(OsFile file, uint64_t at) {
  return lseek(Descriptor(file), static_cast<off_t>(at), SEEK_SET) < 0 ? LastError() : Done();
}

OsError OsTruncate(OsFile file, uint64_t size) {
  return ftruncate(Descriptor(file), static_cast<off_t>(size)) != 0 ? LastError() : Done();
}

OsError OsFlushToDisk(OsFile file) { return fsync(Descriptor(file)) != 0 ? LastError() : Done(); }

OsError OsClose(OsFile file) {
  if (file == NoOsFile) return ErrorOf(EBADF);
  // Closed either way; a close cut short by a signal has still closed on Linux.
  if (close(Descriptor(file)) != 0 && errno != EINTR) return LastError();
  return Done();
}

OsError OsInfoOfFile(OsFile file, OsFileInfo& info) {
  struct stat status;
  if (fstat(Descriptor(file), &status) != 0) return LastError();
  InfoOf(status, info);
  return Done();
}

OsError OsStreamOfFile(OsFile file, const char* mode, std::FILE*& stream) {
  stream = fdopen(Descriptor(file), mode);
  if (stream != nullptr) return Done();
  OsError error = LastError();
  close(Descriptor(file));
  return error;
}

namespace {

// Writes all size bytes to a descriptor that does not block, waiting for room in
// between; an interrupt from outside, come before the wait or during it, ends the wait
// (EINTR) with done short of size. (Unused where the C library takes no writer of ours.)
[[maybe_unused]] OsError WriteWaiting(int descriptor, const uint8_t* bytes, size_t size, size_t& done) {
  done = 0;
  while (done < size) {
    const ssize_t wrote = write(descriptor, bytes + done, size - done);
    if (wrote > 0) {
      done += static_cast<size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return wrote < 0 ? LastError() : ErrorOf(EIO);
    const int latch = LatchRead.load(std::memory_order_relaxed);
    pollfd wait[2] = {{descriptor, POLLOUT, 0}, {latch, POLLIN, 0}};
    if (poll(wait, latch >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) return LastError();
    if (latch >= 0 && (wait[1].revents & POLLIN) != 0) return ErrorOf(EINTR);
  }
  return Done();
}

#if defined(__GLIBC__)
int CookieDescriptor(void* cookie) { return static_cast<int>(reinterpret_cast<intptr_t>(cookie)); }

// What the stream hands on: all of it, or short (the stream then fails) with errno set.
ssize_t CookieWrite(void* cookie, const char* data, size_t size) {
  size_t done = 0;
  const OsError error = WriteWaiting(CookieDescriptor(cookie), reinterpret_cast<const uint8_t*>(data), size, done);
  if (error) errno = error.Code;
  return static_cast<ssize_t>(done);
}

int CookieClose(void* cookie) {
  return close(CookieDescriptor(cookie)) != 0 && errno != EINTR ? -1 : 0;
}
#endif

}  // namespace

OsError OsStreamOfOutput(OsFile file, std::FILE*& stream) {
#if defined(__GLIBC__)
  // The C library's own stream would retry nothing around a full pipe: this one writes
  // through WriteWaiting, on a descriptor that never blocks.
  const int descriptor = Descriptor(file);
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
    OsError error = LastError();
    close(descriptor);
    stream = nullptr;
    return error;
  }
  cookie_io_functions_t functions{};
  functions.write = CookieWrite;
  functions.close = CookieClose;
  stream = fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(descriptor)), "w", functions);
  if (stream != nullptr) return Done();
  OsError error = LastError();
  close(descriptor);
  return error;
#else
  return OsStreamOfFile(file, "wb", stream);
#endif
}

OsFile OsFileOfStream(std::FILE* stream) {
  const int descriptor = fileno(stream);
  return descriptor >= 0 ? descriptor : NoOsFile;
}

// --- Names ---------------------------------------------------------------------------

OsError OsInfoOfPath(const std::string& path, OsFileInfo& info) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return LastError();
  InfoOf(status, info);
  return Done();
}

OsError OsInfoOfLink(const std::string& path, OsFileInfo& info) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return LastError();
  InfoOf(status, info);
  return Done();
}

bool OsSameFile(const std::string& a, const std::string& b) {
  OsFileInfo first, second;
  return !OsInfoOfPath(a, first) && !OsInfoOfPath(b, second) && first.Id == second.Id;
}

OsError OsResolveLinks(const std::string& path, std::string& resolved) {
  // The longest chain followed, as the kernel's own limit for a lookup.
  constexpr int MostLinks = 40;
  std::string current = path;
  for (int links = 0; links <= MostLinks; ++links) {
    std::string folder = OsFolderOf(current);
    std::string name = OsNameOf(current);
    std::unique_ptr<char, void (*)(void*)> real(realpath(folder.c_str(), nullptr), std::free);
    if (real == nullptr) return LastError();
    std::string base = real.get();
    if (name.empty() || name == "." || name == "..") {
      std::unique_ptr<char, void (*)(void*)> whole(realpath(current.c_str(), nullptr), std::free);
      if (whole == nullptr) return LastError();
      resolved = whole.get();
      return Done();
    }
    std::string full = base == "/" ? "/" + name : base + "/" + name;
    struct stat status;
    if (lstat(full.c_str(), &status) != 0) {
      if (errno != ENOENT) return LastError();
      resolved = full;   // not there yet: writing creates it here
      return Done();
    }
    if (!S_ISLNK(status.st_mode)) {
      resolved = full;
      return Done();
    }
    std::string target(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
    ssize_t length = readlink(full.c_str(), target.data(), target.size());
    if (length < 0) return LastError();
    target.resize(static_cast<size_t>(length));
    current = !target.empty() && target.front() == '/' ? target : base + "/" + target;
  }
  return ErrorOf(ELOOP);
}

OsError OsCheckWritable(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return ErrorOf(EISDIR);
    return access(path.c_str(), W_OK) != 0 ? LastError() : Done();
  }
  if (errno != ENOENT) return LastError();
  const std::string folder = OsFolderOf(path);
  if (stat(folder.c_str(), &status) != 0) return LastError();
  if (!S_ISDIR(status.st_mode)) return ErrorOf(ENOTDIR);
  return access(folder.c_str(), W_OK | X_OK) != 0 ? LastError() : Done();
}

OsError OsRemove(const std::string& path) { return unlink(path.c_str()) != 0 ? LastError() : Done(); }

OsError OsRename(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) != 0 ? LastError() : Done();
}

OsError OsCreateBeside(const std::string& target, const char* suffix, OsFile& file, std::string& path) {
  const std::string folder = OsFolderOf(target);
  for (int count = 0; count < 100; ++count) {
    path = (folder == "/" ? "" : folder) + "/xmasdemo-" + std::to_string(getpid()) +
           (count > 0 ? "-" + std::to_string(count) : "") + suffix;
    OsError error = OsCreate(path, OsCreateMode::New, file);
    if (error.Kind != OsErrorKind::Exists) return error;
  }
  return ErrorOf(EEXIST);
}

OsError OsListFolder(const std::string& folder, const std::function<void(std::string_view name)>& each) {
  std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.c_str()), closedir);
  if (listing == nullptr) return LastError();
  while (dirent* entry = readdir(listing.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    each(name);
  }
  return Done();
}

std::string OsFolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string OsNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string OsCurrentFolder() {
  std::unique_ptr<char, void (*)(void*)> folder(getcwd(nullptr, 0), std::free);
  return folder == nullptr ? std::string() : std::string(folder.get());
}

std::string OsProgramFolder() {
  std::string path = OsProgramPath();
  return path.empty() ? path : OsFolderOf(path);
}

std::string OsProgramPath() {
  // Linux's name for the running program's file.
  std::string program(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", program.data(), program.size());
  if (length <= 0 || static_cast<size_t>(length) >= program.size()) return {};
  program.resize(static_cast<size_t>(length));
  return program;
}

const char* OsNullDevice() { return "/dev/null"; }

char OsPathListSeparator() { return ':'; }

std::string OsProgramFileName(const char* name) { return name; }

bool OsIsProgramFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

void OsSetEnvironment(const char* name, const char* value) { setenv(name, value, 1); }

std::vector<std::string> OsProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void OsGuardStandardStreams() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is the one just found closed.
    int opened = open(OsNullDevice(), O_RDWR | O_NOCTTY);
    if (opened >= 0 && opened != descriptor) {
      dup2(opened, descriptor);
      close(opened);
    }
  }
}

// --- Time ------------------------------------------------------------------------------

uint64_t OsMonotonicNow() { return Clock(CLOCK_MONOTONIC); }

uint64_t OsCoarseMonotonicNow() {
#if defined(CLOCK_MONOTONIC_COARSE)
  return Clock(CLOCK_MONOTONIC_COARSE);
#else
  return Clock(CLOCK_MONOTONIC);
#endif
}

void OsSleepUntil(uint64_t deadline) {
  timespec until{static_cast<time_t>(deadline / 1000000000u), static_cast<long>(deadline % 1000000000u)};
  // A signal cuts the sleep short; the caller then looks at it.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

int64_t OsWallNow() { return static_cast<int64_t>(Clock(CLOCK_REALTIME)); }

OsLocalTime OsLocalTimeNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  time_t seconds = now.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  OsLocalTime time{};
  time.Year = local.tm_year + 1900;
  time.Month = local.tm_mon + 1;
  time.Day = local.tm_mday;
  time.Hour = local.tm_hour;
  time.Minute = local.tm_min;
  time.Second = local.tm_sec;
  time.Nanosecond = static_cast<uint32_t>(now.tv_nsec);
  return time;
}

// --- The process -----------------------------------------------------------------------

int OsProcessId() { return static_cast<int>(getpid()); }

void OsExitAtOnce(int code) { _exit(code); }

void OsCatchInterrupts(OsInterruptHandler handler, bool keepIgnored) {
  Interrupted = handler;
  OpenLatch();
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : EndingSignals) {
    struct sigaction before {};
    if (sigaction(number, nullptr, &before) != 0) continue;
    if (before.sa_handler == OnSignal) continue;   // caught already
    if (keepIgnored && before.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
  }
  // Heard even when whoever started us held them back (the launcher does, across its
  // exec into the show): one that waited is handled now.
  sigset_t ending = EndingSet();
  sigprocmask(SIG_UNBLOCK, &ending, nullptr);
}

void OsWantSecondInterrupt(bool wanted) { SecondWanted.store(wanted, std::memory_order_relaxed); }

int OsInterruptExitCode() { return FirstExitCode.load(); }

void OsIgnoreWriteSignals() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

void OsKeepInterruptsOffThisThread() {
  sigset_t blocked = EndingSet();
  sigaddset(&blocked, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
}

void OsAskForShortSlices() {
  // A scheduler that lets a thread ask for short slices (Linux's EEVDF, 6.12 and later)
  // runs it promptly on waking, ahead of busy work of the same priority; older kernels
  // refuse or ignore the request, which costs nothing.
#if defined(SYS_sched_setattr)
  struct Attributes {
    uint32_t Size, Policy;
    uint64_t Flags;
    int32_t Nice;
    uint32_t Priority;
    uint64_t Runtime, Deadline, Period;
  };
  Attributes attributes{};
  attributes.Size = sizeof attributes;
  attributes.Policy = 0;   // SCHED_OTHER: the same priority as before
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, 0);
  if (errno != 0) return;
  attributes.Nice = nice;
  attributes.Runtime = 1000000;   // 1 ms slices instead of about 3
  syscall(SYS_sched_setattr, 0, &attributes, 0);
#endif
}

// --- Child processes -------------------------------------------------------------------

namespace {

// A descriptor at 10 or above, so that none of ours is already 3, 4, ... in the child
// (a web page starts no child: there these go unused).
[[maybe_unused]] int Lift(int descriptor) {
  if (descriptor < 0) return descriptor;
  int lifted = fcntl(descriptor, F_DUPFD_CLOEXEC, 10);
  close(descriptor);
  return lifted;
}

// The child's ends of the inputs, kept between OsPrepareChild and OsStartChild.
std::vector<int> ChildEnds;

[[maybe_unused]] void CloseChildEnds() {
  for (int end : ChildEnds) close(end);
  ChildEnds.clear();
}

}  // namespace

#if defined(__EMSCRIPTEN__)
// A web page starts no program.
OsError OsPrepareChild(const OsSpawnRequest&, OsChild& child) {
  child = OsChild{};
  return ErrorOf(ENOSYS);
}

OsError OsStartChild(const OsSpawnRequest&, OsChild&) { return ErrorOf(ENOSYS); }
#else
OsError OsPrepareChild(const OsSpawnRequest& request, OsChild& child) {
  CloseChildEnds();
  child = OsChild{};
  for (size_t i = 0; i < request.Inputs; ++i) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      OsError error = LastError();
      for (OsChildInput& input : child.Inputs) OsCloseChildInput(input);
      CloseChildEnds();
      return error;
    }
    ends[0] = Lift(ends[0]);
    ends[1] = Lift(ends[1]);
    if (ends[0] < 0 || ends[1] < 0) {
      OsError error = LastError();
      if (ends[0] >= 0) close(ends[0]);
      if (ends[1] >= 0) close(ends[1]);
      for (OsChildInput& input : child.Inputs) OsCloseChildInput(input);
      CloseChildEnds();
      return error;
    }
#if defined(F_SETPIPE_SZ)
    // Fewer wake-ups; the default is fine too.
    if (request.PipeBytes > 0) fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(request.PipeBytes));
#endif
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    ChildEnds.push_back(ends[0]);
    OsChildInput input;
    input.Ours = ends[1];
    input.Descriptor = 3 + static_cast<int>(i);
    child.Inputs.push_back(input);
  }
  return Done();
}

OsError OsStartChild(const OsSpawnRequest& request, OsChild& child) {
  std::vector<std::string> arguments = request.Arguments;
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, OsNullDevice(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, OsNullDevice(), O_WRONLY, 0);
  for (size_t i = 0; i < ChildEnds.size(); ++i)
    posix_spawn_file_actions_adddup2(&actions, ChildEnds[i], 3 + static_cast<int>(i));
  // None of our other files (the trace, the WAV) goes with it.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3 + static_cast<int>(ChildEnds.size()));
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group: Ctrl+C in the terminal is for us, and we then end the
  // streams so that it finishes what it was given.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) sigaddset(&defaults, number);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t process = -1;
  int failure = posix_spawn(&process, request.Program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  CloseChildEnds();
  if (failure != 0) {
    for (OsChildInput& input : child.Inputs) OsCloseChildInput(input);
    return ErrorOf(failure);
  }
  child.Process = process;
  return Done();
}
#endif

void OsCloseChildInput(OsChildInput& input) {
  if (input.Ours != NoOsFile) close(Descriptor(input.Ours));
  input.Ours = NoOsFile;
}

namespace {

void EndOf(int status, OsChildEnd& end) {
  if (WIFSIGNALED(status)) {
    end.Signalled = true;
    end.Code = WTERMSIG(status);
  } else {
    end.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
}

}  // namespace

OsError OsWaitChild(OsChild& child, OsChildEnd& end) {
  end = OsChildEnd{};
  if (child.Process < 0) return ErrorOf(ECHILD);
  int status = 0;
  while (waitpid(static_cast<pid_t>(child.Process), &status, 0) < 0) {
    if (errno != EINTR) return LastError();
  }
  child.Process = -1;
  EndOf(status, end);
  return Done();
}

OsError OsWaitChildUntil(OsChild& child, OsChildEnd& end, uint64_t deadline, bool& ended) {
  end = OsChildEnd{};
  ended = false;
  if (child.Process < 0) return ErrorOf(ECHILD);
  const pid_t process = static_cast<pid_t>(child.Process);
  // The interrupts held back but inside the wait, so that one cannot slip in between the
  // look at the child and the wait, and is not lost. Inside it the thread's own mask: a
  // thread that keeps them off (the recorder's writer) leaves them to the show's thread.
  sigset_t ending = EndingSet(), before;
  pthread_sigmask(SIG_BLOCK, &ending, &before);
  const sigset_t during = before;
  int exited = -1;
#if defined(SYS_pidfd_open)
  exited = static_cast<int>(syscall(SYS_pidfd_open, process, 0));
#endif
  OsError result = Done();
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(process, &status, WNOHANG);
    if (done == process) {
      child.Process = -1;
      EndOf(status, end);
      ended = true;
      break;
    }
    if (done < 0 && errno != EINTR) {
      result = LastError();
      break;
    }
    const uint64_t now = OsMonotonicNow();
    if (now >= deadline) break;
    // Without a process descriptor (an old kernel), a look every 10 ms.
    uint64_t left = deadline - now;
    if (exited < 0 && left > 10000000) left = 10000000;
    timespec wait{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    pollfd watch{exited, POLLIN, 0};
    if (ppoll(exited >= 0 ? &watch : nullptr, exited >= 0 ? 1 : 0, &wait, &during) < 0 && errno == EINTR) break;
  }
  if (exited >= 0) close(exited);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return result;
}

void OsKillChild(OsChild& child) {
  if (child.Process >= 0) kill(static_cast<pid_t>(child.Process), SIGKILL);
}

OsError OsOpenWaker(OsWaker& waker) {
#if defined(__linux__)
  int event = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (event < 0) return LastError();
  waker.Read = waker.Write = event;
#else
  int ends[2];
  if (pipe(ends) != 0) return LastError();
  for (int end : ends) {
    fcntl(end, F_SETFD, FD_CLOEXEC);
    fcntl(end, F_SETFL, O_NONBLOCK);
  }
  waker.Read = ends[0];
  waker.Write = ends[1];
#endif
  return Done();
}

void OsWake(const OsWaker& waker) {
  uint64_t one = 1;
  ssize_t ignored = write(Descriptor(waker.Write), &one, sizeof one);
  (void)ignored;
}

void OsCloseWaker(OsWaker& waker) {
  if (waker.Read != NoOsFile) close(Descriptor(waker.Read));
  if (waker.Write != NoOsFile && waker.Write != waker.Read) close(Descriptor(waker.Write));
  waker.Read = waker.Write = NoOsFile;
}

OsError OsWaitWritable(const OsFile* files, bool* ready, size_t count, const OsWaker& waker) {
  constexpr size_t Most = 8;
  if (count >= Most) return ErrorOf(EINVAL);
  pollfd wait[Most];
  for (size_t i = 0; i < count; ++i) wait[i] = {Descriptor(files[i]), POLLOUT, 0};
  wait[count] = {Descriptor(waker.Read), POLLIN, 0};
  if (poll(wait, static_cast<nfds_t>(count + 1), -1) < 0) return LastError();
  for (size_t i = 0; i < count; ++i) ready[i] = wait[i].revents != 0;
  if (wait[count].revents != 0) {
    uint64_t value = 0;
    ssize_t ignored = read(Descriptor(waker.Read), &value, sizeof value);
    (void)ignored;
  }
  return Done();
}

#if defined(__EMSCRIPTEN__)
OsError OsMakeSharedMemory(size_t, OsSharedMemory&) { return OsErrorOf(OsErrorKind::NotSupported); }
void OsForgetSharedMemory(OsSharedMemory&) {}
void OsDropSharedMemory(OsSharedMemory& memory) { memory = OsSharedMemory{}; }
#else
OsError OsMakeSharedMemory(size_t bytes, OsSharedMemory& memory) {
  memory = OsSharedMemory{};
  int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);   // ours and the server's alone
  if (id < 0) return LastError();
  void* address = shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    OsError error = LastError();
    shmctl(id, IPC_RMID, nullptr);
    return error;
  }
  memory.Id = id;
  memory.Address = address;
  return Done();
}

void OsForgetSharedMemory(OsSharedMemory& memory) {
  if (memory.Id >= 0) shmctl(memory.Id, IPC_RMID, nullptr);
  memory.Id = -1;
}

void OsDropSharedMemory(OsSharedMemory& memory) {
  OsForgetSharedMemory(memory);
  if (memory.Address != nullptr) shmdt(memory.Address);
  memory.Address = nullptr;
}
#endif
