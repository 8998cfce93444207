// The operating system, as the program asks for it: files, their identity, folders,
// clocks and sleeping, local time, where the program is, interrupts from outside and
// child processes. Nothing else in the program calls the system; one file per system
// implements this header (OsPosix.cpp; a Windows one is the same list again), as an
// engine owns its sys.h and links one sys_*.c.
//
// Paths are UTF-8 strings with '/' between folders (a Windows implementation converts
// them to wide characters and accepts its own '\' too). Files are always binary, never
// a controlling terminal, and not inherited by child processes unless handed over.
// Calls that can fail return an OsError: a kind the program decides on, and the
// system's own number for the message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// --- Errors -------------------------------------------------------------------------

enum class OsErrorKind {
  Ok,             // no failure (not None: X11 makes that a macro)
  NotFound,       // no such file
  NotAFolder,     // a name on the way is not a folder
  NameTooLong,
  LinkLoop,       // too many symbolic links on the way
  AccessDenied,
  IsAFolder,
  ReadOnly,       // a read-only file system
  Busy,           // a running program's file, a locked file
  BadHandle,
  TooManyOpen,
  NoMemory,
  DeviceFault,    // an input/output error, a device gone or not ready
  Exists,         // creating anew, and the name is taken
  NoSpace,        // the disk is full, or a quota reached
  TooLarge,       // past the size a file may have
  Interrupted,    // a signal cut the call short
  WouldBlock,     // a file opened not to block has nothing to give or no room
  BrokenPipe,     // nobody reads the other end any more
  NotSupported,
  Other,
};

struct OsError {
  OsErrorKind Kind = OsErrorKind::Ok;
  int Code = 0;   // the system's number: errno on POSIX, GetLastError on Windows
  explicit operator bool() const { return Kind != OsErrorKind::Ok; }
};

// The system's own words for it ("No such file or directory").
std::string OsErrorText(OsError error);
// An error of that kind without a system number of its own (the text is the kind's).
OsError OsErrorOf(OsErrorKind kind);
// A failure the C library reported in errno (a stream's write, flush or close).
OsError OsErrorFromC(int cError);

// --- Files --------------------------------------------------------------------------

// An open file: a descriptor on POSIX, a HANDLE on Windows. NoOsFile is none.
using OsFile = intptr_t;
inline constexpr OsFile NoOsFile = -1;

// Which file a name leads to, for comparing: device and inode on POSIX, volume serial
// and file index on Windows. Only equality means anything.
struct OsFileId {
  uint64_t Parts[3] = {0, 0, 0};
  friend bool operator==(const OsFileId&, const OsFileId&) = default;
};

enum class OsFileKind { Regular, Folder, Link, Pipe, Device, Other };

struct OsFileInfo {
  OsFileKind Kind = OsFileKind::Other;
  uint64_t Size = 0;
  OsFileId Id;
  int64_t Modified = 0;   // the contents' last change, nanoseconds since 1970 (UTC)
  int64_t Changed = 0;    // the entry's last change (names, links, attributes) as well
};

enum class OsAccess { Read, Write, ReadWrite };

// Opens an existing file. The open itself never waits (a FIFO without a writer opens at
// once); reads and writes then block as usual.
OsError OsOpen(const std::string& path, OsAccess access, OsFile& file);
// The same, telling what was opened as OsInfoOfFile would.
OsError OsOpen(const std::string& path, OsAccess access, OsFile& file, OsFileInfo& info);
inline OsError OsOpenRead(const std::string& path, OsFile& file) { return OsOpen(path, OsAccess::Read, file); }

enum class OsCreateMode {
  Truncate,   // made when missing, emptied when there
  New,        // made anew; Exists when the name is taken (no link is followed)
  Keep,       // made when missing, its contents left as they are
};
// Opens a file for writing (mode 0666 less the umask on POSIX). nonBlocking: the open
// does not wait for a FIFO's reader, and a FIFO without one fails (WouldBlock) instead.
OsError OsCreate(const std::string& path, OsCreateMode mode, OsFile& file, bool nonBlocking = false);

// Reads up to size bytes from the file's position (or from at); done gets what came (0
// at the end). Interrupted calls are retried inside.
OsError OsRead(OsFile file, void* data, size_t size, size_t& done);
OsError OsReadAt(OsFile file, void* data, size_t size, uint64_t at, size_t& done);
// Writes all size bytes (at the file's position, or at `at`); a file opened not to block
// writes what it can and says WouldBlock with done short of size.
OsError OsWrite(OsFile file, const void* data, size_t size, size_t& done);
OsError OsWriteAt(OsFile file, const void* data, size_t size, uint64_t at);
// Moves the file's position to at (from the start).
OsError OsSeek(OsFile file, uint64_t at);
OsError OsTruncate(OsFile file, uint64_t size);
// Waits until what was written is on the disk itself, not only in the system's cache.
OsError OsFlushToDisk(OsFile file);
OsError OsClose(OsFile file);
// An open file's kind, size, identity and times.
OsError OsInfoOfFile(OsFile file, OsFileInfo& info);

// A standard C stream over an open file ("rb", "wb", "r+b"), which then owns it: fclose
// closes both. The file is closed when no stream can be made.
OsError OsStreamOfFile(OsFile file, const char* mode, std::FILE*& stream);
// A C stream for writing to a pipe or a device (anything but a plain file), which then
// owns the file as OsStreamOfFile's does. A write waits for as long as the reader takes,
// but not past an interrupt from outside: once one has come, before the wait or during
// it, a write that would wait fails with errno EINTR, and the stream with it. Where the
// C library cannot be given such a writer (and on Windows), it is OsStreamOfFile's
// "wb" stream. The file is closed when no stream can be made.
OsError OsStreamOfOutput(OsFile file, std::FILE*& stream);
// The file under a stream, still the stream's to close (NoOsFile for OsStreamOfOutput's).
OsFile OsFileOfStream(std::FILE* stream);

// --- Names ----------------------------------------------------------------------------

// What path names, symbolic links followed (OsInfoOfPath) or the link itself (OsInfoOfLink).
OsError OsInfoOfPath(const std::string& path, OsFileInfo& info);
OsError OsInfoOfLink(const std::string& path, OsFileInfo& info);
// Whether two names lead to the same file (both must exist).
bool OsSameFile(const std::string& a, const std::string& b);
// Where path finally leads, each symbolic link on the way resolved, at every level,
// also when the last one dangles: the absolute path that writing to path would create
// or change. LinkLoop when links point in a circle.
OsError OsResolveLinks(const std::string& path, std::string& resolved);
// Whether the file there (or, when it is missing, its folder) would take a write, found
// out without creating, truncating or changing anything.
OsError OsCheckWritable(const std::string& path);
OsError OsRemove(const std::string& path);
// Gives from the name to, replacing a file there in one step.
OsError OsRename(const std::string& from, const std::string& to);
// A new, empty file in the same folder as target, under a short name that is clearly
// ours and unique ("xmasdemo-" + the process id, "-" + a count when taken, + suffix), so
// that it fits wherever target's own name does; renamed over target (OsRename) once it
// is whole, so that target is never seen half written.
OsError OsCreateBeside(const std::string& target, const char* suffix, OsFile& file, std::string& path);

// Each name in a folder, "." and ".." left out, in the system's order.
OsError OsListFolder(const std::string& folder, const std::function<void(std::string_view name)>& each);

// The folder a path's last name sits in ("." for a bare name, "/" at the root) and the
// last name itself.
std::string OsFolderOf(const std::string& path);
std::string OsNameOf(const std::string& path);

// The current folder (empty when it is unknown), the folder the running program's file
// is in (empty when unknown), the name of the device that swallows what is written and
// gives nothing ("/dev/null", "NUL").
std::string OsCurrentFolder();
std::string OsProgramFolder();
// The running program's own file, in full (empty when it cannot be told).
std::string OsProgramPath();
const char* OsNullDevice();

// The folders separated in PATH (':' or ';'), the name a program's file has ("ffmpeg",
// "ffmpeg.exe"), and whether path is a plain file that may be run.
char OsPathListSeparator();
std::string OsProgramFileName(const char* name);
bool OsIsProgramFile(const std::string& path);

// Sets an environment variable for this process and the children it starts.
void OsSetEnvironment(const char* name, const char* value);

// The program's arguments as UTF-8, argv[0] first: on POSIX main's own; on Windows
// from the wide command line, as main's there are in the ANSI code page, which has no
// letter for most of the names a user may give.
std::vector<std::string> OsProgramArguments(int argc, char** argv);

// Opens the null device onto each standard stream (input, output, error) that is closed,
// so that no file opened later takes its place and gets the program's messages.
void OsGuardStandardStreams();

// --- Time -----------------------------------------------------------------------------

// Monotonic nanoseconds (CLOCK_MONOTONIC, QueryPerformanceCounter): the beam's clock and
// --frame-times; and a cheaper one of a few milliseconds' grain, for polling.
uint64_t OsMonotonicNow();
uint64_t OsCoarseMonotonicNow();
// Sleeps until OsMonotonicNow() reaches deadline; may return early on an interrupt from
// outside (the caller looks at the time and at its interrupts, and sleeps again). A
// system without absolute sleeps sleeps for the time left.
void OsSleepUntil(uint64_t deadline);
// Nanoseconds since 1970 (UTC), the wall clock.
int64_t OsWallNow();

struct OsLocalTime {
  int Year, Month, Day;           // 1..12, 1..31
  int Hour, Minute, Second;
  uint32_t Nanosecond;
};
// The local time of day now, in the user's time zone.
OsLocalTime OsLocalTimeNow();

// --- The process ----------------------------------------------------------------------

int OsProcessId();
// Ends the process at once with code: no exit handlers, no flushing of streams.
[[noreturn]] void OsExitAtOnce(int code);

// Interrupts from outside: Ctrl+C or SIGINT (exit code 130), SIGTERM or a console
// closed or the session ending (143), SIGHUP (129). The handler gets that exit code; it
// runs in a signal handler or on a system thread, so it may only store into a lock-free
// atomic.
using OsInterruptHandler = void (*)(int exitCode);
// Installs the handler and lets held interrupts through (one that came meanwhile is
// handled now). After one, the next of the same kind ends the process at once, unless
// a second one is wanted (OsWantSecondInterrupt). keepIgnored: an interrupt that was
// ignored when the process started (a shell's background job) stays ignored; otherwise
// it is caught too. Called again, it changes nothing.
void OsCatchInterrupts(OsInterruptHandler handler, bool keepIgnored);
// The exit code the first interrupt that came asks for (128 + its number on POSIX); 0
// while none has come.
int OsInterruptExitCode();
// While wanted, a second interrupt of a kind goes to the handler as the first did,
// instead of ending the process (a wait at the end that it should cut short).
void OsWantSecondInterrupt(bool wanted);
// A write to a pipe nobody reads, or past the file-size limit, fails with an error
// instead of ending the process.
void OsIgnoreWriteSignals();
// The calling thread (a worker) never takes the interrupts: they go to the show's.
void OsKeepInterruptsOffThisThread();
// Asks the scheduler for short time slices for the calling thread, so that it runs
// promptly when it wakes; nothing where there is no such request.
void OsAskForShortSlices();

// --- Memory shared with the display server ----------------------------------------------

// A block of memory that another process of ours (the X server, through MIT-SHM) may map
// by its Id: made for this user alone, and mapped here at Address. Where the system has
// no such thing, making one says NotSupported and the caller draws another way.
struct OsSharedMemory {
  int Id = -1;
  void* Address = nullptr;
};
OsError OsMakeSharedMemory(size_t bytes, OsSharedMemory& memory);
// Marks the block to go once the last process that maps it lets go (after the server
// has mapped it, so that a crash of ours leaves nothing behind).
void OsForgetSharedMemory(OsSharedMemory& memory);
// Unmaps it here (and forgets it, if that was not done yet).
void OsDropSharedMemory(OsSharedMemory& memory);

// --- Child processes ------------------------------------------------------------------

// A program started with its arguments as a vector (never through a shell). Its
// standard input and output are the null device, its standard error ours. Each of
// Inputs pipes is one we write and it reads: on POSIX descriptor 3, 4, ... in the child
// (Descriptor), on Windows a named pipe (Path). It gets none of our other files, the
// default handling of every interrupt, and a process group of its own, so the
// terminal's Ctrl+C reaches only us and we end its input when we end.
struct OsSpawnRequest {
  std::string Program;                  // a path, not looked up on PATH
  std::vector<std::string> Arguments;   // argv[0] first
  size_t Inputs = 0;
  size_t PipeBytes = 0;                 // a pipe buffer to ask for (0: the system's)
};
struct OsChildInput {
  OsFile Ours = NoOsFile;   // our end: writes never block (WouldBlock when full)
  int Descriptor = -1;      // what the child reads it as, or -1
  std::string Path;         // or the name it opens, or empty
};
struct OsChild {
  intptr_t Process = -1;
  std::vector<OsChildInput> Inputs;
};
// Arguments that name an input (ffmpeg's "pipe:3" on POSIX) are the caller's to make from
// Descriptor or Path before the start: OsPrepareChild makes the pipes, OsStartChild runs
// the program with them.
OsError OsPrepareChild(const OsSpawnRequest& request, OsChild& child);
OsError OsStartChild(const OsSpawnRequest& request, OsChild& child);
// Closes our end of one input: the child reads its end.
void OsCloseChildInput(OsChildInput& input);
// Waits for the child to end.
struct OsChildEnd {
  bool Signalled = false;   // ended by a signal (Code is its number) rather than exiting
  int Code = 0;
};
OsError OsWaitChild(OsChild& child, OsChildEnd& end);
// Waits for the child to end until deadline (OsMonotonicNow), returning sooner when an
// interrupt from outside comes meanwhile; ended tells whether it ended (end is then set).
OsError OsWaitChildUntil(OsChild& child, OsChildEnd& end, uint64_t deadline, bool& ended);
// Ends the child at once (SIGKILL, TerminateProcess); OsWaitChild then collects it.
void OsKillChild(OsChild& child);

// Waiting for pipes to take more, with a way for another thread to cut the wait short.
struct OsWaker {
  OsFile Read = NoOsFile, Write = NoOsFile;
};
OsError OsOpenWaker(OsWaker& waker);
void OsWake(const OsWaker& waker);
void OsCloseWaker(OsWaker& waker);
// Blocks until one of files would take a write (ready[i] set for each that would) or
// waker was woken (and is then reset). Interrupted when a signal cut it short.
OsError OsWaitWritable(const OsFile* files, bool* ready, size_t count, const OsWaker& waker);
