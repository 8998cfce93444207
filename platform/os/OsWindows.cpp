// The operating system on Windows: the wide-character API under UTF-8 paths, handles
// for files, the volume serial and file index for identity (the C library's st_ino is
// 0 for every file), the console's control events for interrupts, and named pipes for
// a child's inputs.
#include "platform/os/Os.h"

#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// --- Text -------------------------------------------------------------------------------

std::wstring Widen(const std::string& text) {
  // The conversion call fails on a length of 0, so empty text never reaches it. Otherwise the
  // first call only measures and the second fills a string of that size. The length is passed
  // explicitly, so no terminator is counted or written.
  if (text.empty()) return std::wstring();
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// length counts UTF-16 units and leaves out the terminator, so text need not end in a null. As in
// Widen, one call measures and one converts, and length 0 has to be answered beforehand.
std::string Narrow(const wchar_t* text, size_t length) {
  if (length == 0) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), narrow.data(), size, nullptr, nullptr);
  return narrow;
}

std::string Narrow(const std::wstring& text) { return Narrow(text.data(), text.size()); }

// --- Errors -----------------------------------------------------------------------------

OsErrorKind KindOf(DWORD code) {
  // Callers decide by kind, so many system codes fold into one. The exact code is not lost:
  // ErrorOf stores it beside the kind for OsErrorText to put into words.
  switch (code) {
    case ERROR_SUCCESS: return OsErrorKind::Ok;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    // A name the system will not accept cannot belong to an existing file, so it counts as missing
    // rather than as a fault.
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return OsErrorKind::NotFound;
    case ERROR_DIRECTORY: return OsErrorKind::NotAFolder;
    case ERROR_FILENAME_EXCED_RANGE: return OsErrorKind::NameTooLong;
    case ERROR_CANT_RESOLVE_FILENAME: return OsErrorKind::LinkLoop;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return OsErrorKind::AccessDenied;
    case ERROR_WRITE_PROTECT: return OsErrorKind::ReadOnly;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY: return OsErrorKind::Busy;
    case ERROR_INVALID_HANDLE: return OsErrorKind::BadHandle;
    case ERROR_TOO_MANY_OPEN_FILES: return OsErrorKind::TooManyOpen;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return OsErrorKind::NoMemory;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_IO_DEVICE: return OsErrorKind::DeviceFault;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return OsErrorKind::Exists;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return OsErrorKind::NoSpace;
    case ERROR_FILE_TOO_LARGE: return OsErrorKind::TooLarge;
    case ERROR_OPERATION_ABORTED: return OsErrorKind::Interrupted;
    // A write to a pipe that no reader has opened yet gives this code. It means try again later,
    // unless OsWrite finds that the reader has already ended.
    case ERROR_PIPE_LISTENING:
    case ERROR_NO_DATA_DETECTED: return OsErrorKind::WouldBlock;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED: return OsErrorKind::BrokenPipe;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION: return OsErrorKind::NotSupported;
    default: return OsErrorKind::Other;
  }
}

// A nonzero Code marks an error that came from the system. Errors made in this layer carry Code 0
// and take their words from the table in OsErrorText.
OsError ErrorOf(DWORD code) { return OsError{KindOf(code), static_cast<int>(code)}; }
// Has to run straight after the call that failed, because a later system call may replace the
// thread's last error.
OsError LastError() { return ErrorOf(GetLastError()); }

// The handle of an open file, never inherited by a child unless handed over.
HANDLE HandleOf(OsFile file) { return reinterpret_cast<HANDLE>(file); }
OsFile FileOf(HANDLE handle) { return reinterpret_cast<OsFile>(handle); }

// Sharing deletion as well as reading and writing lets a file be renamed or removed by others
// while we hold it open.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Gives nanoseconds since 1970, negative for earlier times. A tick count of 116444736000000001 is
// one tick past the start of 1970 and comes out as 100.
int64_t NanosecondsOf(const FILETIME& time) {
  // 100 ns ticks since 1601.
  constexpr int64_t From1601To1970 = 116444736000000000LL;
  // The high half is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
  // undefined.
  int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return (ticks - From1601To1970) * 100;
}

// FILE_BASIC_INFO holds its times as one 64-bit number where other calls use two halves. Splitting
// it here leaves the change of epoch in one place.
int64_t NanosecondsOf(const LARGE_INTEGER& time) {
  FILETIME file;
  file.dwLowDateTime = static_cast<DWORD>(time.QuadPart);
  file.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(time.QuadPart) >> 32);
  return NanosecondsOf(file);
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The length of a path's root: "C:\", "C:", "\\server\share\", "\" or nothing.
size_t RootLength(const std::string& path) {
  // For "\\server\share\dir" the scan starts at 2, passes "server" and its separator to reach 9,
  // then "share" and its separator to reach 15. The bounds checks let a shorter form such as
  // "\\server" end at the end of the string.
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    size_t at = 2;
    for (int part = 0; part < 2 && at < path.size(); ++part) {
      while (at < path.size() && !IsSeparator(path[at])) ++at;
      if (at < path.size()) ++at;
    }
    return at;
  }
  // "C:\x" gives 3, "C:x" gives 2, "\x" gives 1 and "x" gives 0. The separator after the root
  // belongs to the root, which the callers rely on when they cut a path.
  size_t at = 0;
  if (path.size() >= 2 && path[1] == ':') at = 2;
  if (at < path.size() && IsSeparator(path[at])) ++at;
  return at;
}

// Opens path for nothing but its attributes (a folder too), following links or not.
HANDLE OpenForInfo(const std::string& path, bool followLinks, DWORD access = FILE_READ_ATTRIBUTES) {
  // Without the backup flag CreateFileW refuses to open a folder. The reparse flag opens a link
  // itself instead of its target. The caller closes the handle, and on failure gets
  // INVALID_HANDLE_VALUE with the reason in the last error.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return CreateFileW(Widen(path).c_str(), access, ShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

// Named pipes made for a child, with the child that reads them: a pipe nobody has
// opened yet says "listening" to a write, and is broken once its reader is gone.
struct ChildPipe {
  // Our end of the pipe, the same value the caller holds as an OsFile. OsClose finds the entry by
  // it.
  HANDLE Pipe;
  // Null from OsPrepareChild until OsStartChild fills it in, and null again once OsWaitChild has
  // seen the child end. The handle belongs to the OsChild and is not closed through this table.
  HANDLE Process;
};
// Guards ChildPipes, which is touched when children are prepared, started and waited for, and when
// files are written or closed, possibly on different threads.
std::mutex ChildPipesLock;
std::vector<ChildPipe> ChildPipes;

// A process handle is signalled once the process has ended, so a wait of 0 ms asks without
// blocking. A handle that is not in the table, or has no child recorded yet, answers false.
bool ReaderIsGone(HANDLE pipe) {
  std::lock_guard<std::mutex> hold(ChildPipesLock);
  for (const ChildPipe& entry : ChildPipes) {
    if (entry.Pipe == pipe) return entry.Process != nullptr && WaitForSingleObject(entry.Process, 0) == WAIT_OBJECT_0;
  }
  return false;
}

}  // namespace

// --- Errors -------------------------------------------------------------------------

std::string OsErrorText(OsError error) {
  // Code 0 means the system has no text for this error, so the words come from the kind, in the
  // phrasing C libraries use on Unix. Every kind listed returns here; an error with a system code
  // goes on to FormatMessageW.
  if (error.Code == 0) {
    switch (error.Kind) {
      case OsErrorKind::Ok: return "no error";
      case OsErrorKind::NotFound: return "No such file or directory";
      case OsErrorKind::NotAFolder: return "Not a directory";
      case OsErrorKind::NameTooLong: return "File name too long";
      case OsErrorKind::LinkLoop: return "Too many levels of symbolic links";
      case OsErrorKind::AccessDenied: return "Permission denied";
      case OsErrorKind::IsAFolder: return "Is a directory";
      case OsErrorKind::ReadOnly: return "Read-only file system";
      case OsErrorKind::Busy: return "Device or resource busy";
      case OsErrorKind::BadHandle: return "Bad file descriptor";
      case OsErrorKind::TooManyOpen: return "Too many open files";
      case OsErrorKind::NoMemory: return "Cannot allocate memory";
      case OsErrorKind::DeviceFault: return "Input/output error";
      case OsErrorKind::Exists: return "File exists";
      case OsErrorKind::NoSpace: return "No space left on device";
      case OsErrorKind::TooLarge: return "File too large";
      case OsErrorKind::Interrupted: return "Interrupted system call";
      case OsErrorKind::WouldBlock: return "Resource temporarily unavailable";
      case OsErrorKind::BrokenPipe: return "Broken pipe";
      case OsErrorKind::NotSupported: return "Operation not supported";
      case OsErrorKind::Other: return "Unknown error";
    }
  }
  wchar_t* text = nullptr;
  // With the allocate flag the system makes the buffer and stores its address in text, hence the
  // odd cast and the LocalFree below. Inserts are ignored because some messages hold placeholders
  // such as %1 for which there are no arguments here.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error.Code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words = length != 0 ? Narrow(text, length) : std::string();
  if (text != nullptr) LocalFree(text);
  // The system ends its words with a full stop and a line end; our messages go on after.
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                            words.back() == '.')) {
    words.pop_back();
  }
  // Reached when the system has no message for the code, or when trimming left nothing. The number
  // is printed unsigned so that codes with the top bit set do not appear negative.
  if (words.empty()) words = "Windows error " + std::to_string(static_cast<unsigned>(error.Code));
  return words;
}

// The 0 makes OsErrorText choose its words by kind.
OsError OsErrorOf(OsErrorKind kind) { return OsError{kind, 0}; }

// The C error number is dropped on purpose, because OsError::Code is read as a Windows code.
// EACCES is 13, and Windows error 13 speaks of invalid data, so keeping the number would give the
// wrong words.
OsError OsErrorFromC(int cError) {
  switch (cError) {
    case 0: return {};
    case ENOENT: return OsErrorOf(OsErrorKind::NotFound);
    case ENOTDIR: return OsErrorOf(OsErrorKind::NotAFolder);
    case ENAMETOOLONG: return OsErrorOf(OsErrorKind::NameTooLong);
    case EACCES:
    case EPERM: return OsErrorOf(OsErrorKind::AccessDenied);
    case EISDIR: return OsErrorOf(OsErrorKind::IsAFolder);
    case EROFS: return OsErrorOf(OsErrorKind::ReadOnly);
    case EBUSY: return OsErrorOf(OsErrorKind::Busy);
    case EBADF: return OsErrorOf(OsErrorKind::BadHandle);
    case EMFILE:
    case ENFILE: return OsErrorOf(OsErrorKind::TooManyOpen);
    case ENOMEM: return OsErrorOf(OsErrorKind::NoMemory);
    case EIO:
    case ENXIO:
    case ENODEV: return OsErrorOf(OsErrorKind::DeviceFault);
    case EEXIST: return OsErrorOf(OsErrorKind::Exists);
    case ENOSPC: return OsErrorOf(OsErrorKind::NoSpace);
    case EFBIG: return OsErrorOf(OsErrorKind::TooLarge);
    case EINTR: return OsErrorOf(OsErrorKind::Interrupted);
    case EAGAIN: return OsErrorOf(OsErrorKind::WouldBlock);
    case EPIPE: return OsErrorOf(OsErrorKind::BrokenPipe);
    case ENOSYS: return OsErrorOf(OsErrorKind::NotSupported);
    default: return OsErrorOf(OsErrorKind::Other);
  }
}

// --- Files --------------------------------------------------------------------------

namespace {

// file is written only on success, so the callers set it to NoOsFile beforehand. The handle is not
// inheritable, as no security attributes are passed.
OsError OpenHandle(const std::string& path, DWORD rights, DWORD disposition, OsFile& file) {
  HANDLE handle = CreateFileW(Widen(path).c_str(), rights, ShareAll, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Saved before the attributes are asked for, since that call may overwrite the last error.
    DWORD code = GetLastError();
    // A folder opens only for its attributes: say what it is.
    DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    // Opening a folder without the backup flag fails with the same access-denied code as a real
    // refusal. Only the attributes tell the two apart.
    if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return OsError{OsErrorKind::IsAFolder, 0};
    }
    return ErrorOf(code);
  }
  file = FileOf(handle);
  return {};
}

}  // namespace

OsError OsOpen(const std::string& path, OsAccess access, OsFile& file) {
  // Set first, so that a failed open leaves the caller with a value that OsClose recognises as no
  // file.
  file = NoOsFile;
  DWORD rights = access == OsAccess::Read    ? GENERIC_READ
                 : access == OsAccess::Write ? GENERIC_WRITE
                                             : GENERIC_READ | GENERIC_WRITE;
  return OpenHandle(path, rights, OPEN_EXISTING, file);
}

OsError OsOpen(const std::string& path, OsAccess access, OsFile& file, OsFileInfo& info) {
  if (OsError error = OsOpen(path, access, file)) return error;
  // The information is taken from the open handle and not from the path, so it describes the very
  // file that was opened even if the name is replaced meanwhile. If it cannot be had, the file is
  // closed and the call fails as a whole.
  if (OsError error = OsInfoOfFile(file, info)) {
    OsClose(file);
    file = NoOsFile;
    return error;
  }
  return {};
}

OsError OsCreate(const std::string& path, OsCreateMode mode, OsFile& file, bool nonBlocking) {
  (void)nonBlocking;   // there are no FIFOs to wait for
  file = NoOsFile;
  // Truncate empties an existing file and New fails with Exists if the name is taken, which
  // OsCreateBeside depends on. The remaining mode keeps what the file holds and starts at position
  // 0, so a caller that wants to append has to seek first.
  DWORD disposition = mode == OsCreateMode::Truncate ? CREATE_ALWAYS : mode == OsCreateMode::New ? CREATE_NEW
                                                                                                 : OPEN_ALWAYS;
  return OpenHandle(path, GENERIC_WRITE, disposition, file);
}

// Makes one ReadFile call, so fewer bytes than asked for is normal and not the end. The end shows
// as no error with done at 0.
OsError OsRead(OsFile file, void* data, size_t size, size_t& done) {
  done = 0;
  DWORD got = 0;
  // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB. A request for 3 GiB returns
  // no more than the first 1 GiB and the caller asks again for the rest.
  DWORD ask = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  if (!ReadFile(HandleOf(file), data, ask, &got, nullptr)) {
    DWORD code = GetLastError();
    // A pipe whose writer has gone, and the end of a file: nothing more to come.
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return {};
    return ErrorOf(code);
  }
  done = got;
  return {};
}

namespace {
// Reads or writes at an offset and leaves the file's position where it was, as pread
// and pwrite do.
OsError TransferAt(OsFile file, void* data, size_t size, uint64_t at, size_t& done, bool write) {
  // Serves OsReadAt and OsWriteAt. A read makes one pass and may come back short; a write goes on
  // until everything is out or something stops it.
  done = 0;
  HANDLE handle = HandleOf(file);
  LARGE_INTEGER zero{}, position{};
  // ReadFile and WriteFile move the position of an ordinary handle even when given an offset, so
  // it is saved here and put back at the end. In between it does move, so other users of the same
  // handle must keep off for that time.
  if (!SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) return LastError();
  OsError error;
  while (done < size) {
    // On a handle opened without the overlapped flag this structure only supplies the offset, and
    // the call still finishes before it returns.
    OVERLAPPED where{};
    // The 64-bit offset goes over in two halves: 0x180000000 becomes Offset 0x80000000 and
    // OffsetHigh 1. Adding done moves on past what earlier passes wrote.
    uint64_t offset = at + done;
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    size_t left = size - done;
    DWORD ask = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD moved = 0;
    BOOL ok = write ? WriteFile(handle, static_cast<const char*>(data) + done, ask, &moved, &where)
                    : ReadFile(handle, static_cast<char*>(data) + done, ask, &moved, &where);
    if (!ok) {
      DWORD code = GetLastError();
      // Reading at or past the end of the file is reported as a failure when an offset is given.
      // It is turned into success with done unchanged, as OsRead does.
      if (!write && code == ERROR_HANDLE_EOF) break;
      error = ErrorOf(code);
      break;
    }
    done += moved;
    // A call that moved nothing would repeat for ever, so it ends the loop. OsWriteAt recognises
    // this from done being less than size.
    if (moved == 0 || !write) break;
  }
  // Runs after a failure too. The error to report was already captured in the loop, so this call
  // cannot disturb it.
  SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
  return error;
}
}  // namespace

OsError OsReadAt(OsFile file, void* data, size_t size, uint64_t at, size_t& done) {
  return TransferAt(file, data, size, at, done, false);
}

// done is kept up to date on every way out, errors included. After WouldBlock the caller goes on
// from data + done with the bytes that are left.
OsError OsWrite(OsFile file, const void* data, size_t size, size_t& done) {
  done = 0;
  HANDLE handle = HandleOf(file);
  while (done < size) {
    size_t left = size - done;
    DWORD ask = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD wrote = 0;
    if (!WriteFile(handle, static_cast<const char*>(data) + done, ask, &wrote, nullptr)) {
      DWORD code = GetLastError();
      // A listening pipe would normally mean WouldBlock, and the caller would try again. If the
      // child ended without ever opening the pipe, those tries would never succeed, so the answer
      // becomes BrokenPipe.
      if (code == ERROR_PIPE_LISTENING && ReaderIsGone(handle)) return OsError{OsErrorKind::BrokenPipe, 0};
      return ErrorOf(code);
    }
    done += wrote;
    // A pipe that does not wait takes what fits.
    if (wrote < ask) {
      // If a pipe takes 1000 of 4096 bytes, done is 1000 and the caller hears WouldBlock, or
      // BrokenPipe if the child has ended. Any other file that took only a part goes round again
      // for the rest, and counts as full when it took nothing.
      DWORD type = GetFileType(handle);
      if (type == FILE_TYPE_PIPE) {
        if (done < size && ReaderIsGone(handle)) return OsError{OsErrorKind::BrokenPipe, 0};
        return OsError{OsErrorKind::WouldBlock, 0};
      }
      if (wrote == 0) return OsError{OsErrorKind::NoSpace, 0};
    }
  }
  return {};
}

OsError OsWriteAt(OsFile file, const void* data, size_t size, uint64_t at) {
  size_t done = 0;
  // The cast only fits the shared signature; with write set, TransferAt just reads from the
  // buffer.
  OsError error = TransferAt(file, const_cast<void*>(data), size, at, done, true);
  // A short count without an error means WriteFile accepted nothing, which is reported as a full
  // disk.
  if (!error && done < size) error = OsError{OsErrorKind::NoSpace, 0};
  return error;
}

// A position past the end is accepted, and the file grows only when something is written there.
OsError OsSeek(OsFile file, uint64_t at) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(at);
  if (!SetFilePointerEx(HandleOf(file), to, nullptr, FILE_BEGIN)) return LastError();
  return {};
}

// Sets the length directly, without moving the file's position as a seek followed by SetEndOfFile
// would. It can lengthen a file as well as shorten it.
OsError OsTruncate(OsFile file, uint64_t size) {
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFileInformationByHandle(HandleOf(file), FileEndOfFileInfo, &end, sizeof end)) return LastError();
  return {};
}

OsError OsFlushToDisk(OsFile file) {
  // The system demands write access for this, so a file opened with OsAccess::Read is refused.
  if (!FlushFileBuffers(HandleOf(file))) return LastError();
  return {};
}

OsError OsClose(OsFile file) {
  if (file == NoOsFile) return OsError{OsErrorKind::BadHandle, 0};
  {
    // The pipe's entry goes before the handle is closed. The system reuses handle values, and an
    // entry left behind could tie a new file to an old child. For files that are not child pipes
    // the search simply finds nothing.
    std::lock_guard<std::mutex> hold(ChildPipesLock);
    for (size_t i = 0; i < ChildPipes.size(); ++i) {
      if (ChildPipes[i].Pipe == HandleOf(file)) {
        ChildPipes.erase(ChildPipes.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }
  if (!CloseHandle(HandleOf(file))) return LastError();
  return {};
}

// Pipes and devices get only a Kind; their size, times and Id keep the default values. The rest is
// filled in for files on a disk.
OsError OsInfoOfFile(OsFile file, OsFileInfo& info) {
  info = OsFileInfo{};
  HANDLE handle = HandleOf(file);
  DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_PIPE) {
    info.Kind = OsFileKind::Pipe;
    return {};
  }
  if (type == FILE_TYPE_CHAR) {
    info.Kind = OsFileKind::Device;
    return {};
  }
  if (type != FILE_TYPE_DISK) {
    // GetFileType gives the same answer for a type it does not know and for a failure. The last
    // error separates them: NO_ERROR means the handle is good but of some other type.
    DWORD code = GetLastError();
    if (code != NO_ERROR) return ErrorOf(code);
    info.Kind = OsFileKind::Other;
    return {};
  }
  BY_HANDLE_FILE_INFORMATION about;
  if (!GetFileInformationByHandle(handle, &about)) return LastError();
  // Tested before the folder attribute, because a link to a folder carries both and would
  // otherwise pass for the folder itself.
  if ((about.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    info.Kind = OsFileKind::Link;
  } else if ((about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    info.Kind = OsFileKind::Folder;
  } else {
    info.Kind = OsFileKind::Regular;
  }
  info.Size = (static_cast<uint64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow;
  // Volume serial and file index together name one file, whatever path led to it. OsSameFile
  // compares this pair.
  info.Id.Parts[0] = about.dwVolumeSerialNumber;
  info.Id.Parts[1] = (static_cast<uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
  info.Modified = NanosecondsOf(about.ftLastWriteTime);
  FILE_BASIC_INFO basic;
  // The change time also moves when attributes or the name change, not just the contents. Where
  // the file system cannot be asked for it, the time of the last write stands in.
  info.Changed = GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)
                     ? NanosecondsOf(basic.ChangeTime)
                     : info.Modified;
  return {};
}

// Takes over file whatever happens: on success the stream owns it, and on failure it has been
// closed, so the caller must not close it again.
OsError OsStreamOfFile(OsFile file, const char* mode, std::FILE*& stream) {
  stream = nullptr;
  int flags = _O_BINARY;
  // Looked for first, because "r+" and "w+" also begin with the letters tested below.
  if (std::strchr(mode, '+') != nullptr) {
    flags |= _O_RDWR;
  } else if (mode[0] == 'r') {
    flags |= _O_RDONLY;
  } else {
    flags |= _O_WRONLY;
    if (mode[0] == 'a') flags |= _O_APPEND;
  }
  int descriptor = _open_osfhandle(file, flags);
  if (descriptor < 0) {
    // No descriptor was made, so the handle is still ours to close.
    OsClose(file);
    return OsError{OsErrorKind::TooManyOpen, 0};
  }
  stream = _fdopen(descriptor, mode);
  if (stream == nullptr) {
    // From here the descriptor owns the handle, and closing the descriptor closes both. Calling
    // OsClose as well would close the handle twice.
    _close(descriptor);
    return OsError{OsErrorKind::NoMemory, 0};
  }
  return {};
}

// A console or a pipe here is written as any file: there are no FIFOs whose reader can
// keep them open unread, and a console event comes on a thread of its own.
OsError OsStreamOfOutput(OsFile file, std::FILE*& stream) { return OsStreamOfFile(file, "wb", stream); }

// The handle still belongs to the stream, so it is fclose and not OsClose that ends it.
OsFile OsFileOfStream(std::FILE* stream) { return static_cast<OsFile>(_get_osfhandle(_fileno(stream))); }

// --- Names ----------------------------------------------------------------------------

namespace {
OsError InfoOf(const std::string& path, OsFileInfo& info, bool followLinks) {
  info = OsFileInfo{};
  HANDLE handle = OpenForInfo(path, followLinks);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    // A name past a plain file, as in "INTRO.DAT\x".
    if (code == ERROR_PATH_NOT_FOUND || code == ERROR_DIRECTORY) {
      // Cuts off the last name and looks at what is left. If that exists and is no folder, the
      // reason is NotAFolder rather than NotFound. A separator at position 0 is skipped, as
      // nothing stands before it.
      size_t cut = path.find_last_of("/\\");
      if (cut != std::string::npos && cut > 0) {
        DWORD above = GetFileAttributesW(Widen(path.substr(0, cut)).c_str());
        if (above != INVALID_FILE_ATTRIBUTES && (above & FILE_ATTRIBUTE_DIRECTORY) == 0) {
          return OsError{OsErrorKind::NotAFolder, 0};
        }
      }
    }
    return ErrorOf(code);
  }
  OsError error = OsInfoOfFile(FileOf(handle), info);
  // Closed directly and not through OsClose: this handle was never a child's pipe, so there is no
  // entry to look for.
  CloseHandle(handle);
  // Followed, a link is what it leads to; unfollowed, it is a link whatever that is.
  if (!error && followLinks && info.Kind == OsFileKind::Link) info.Kind = OsFileKind::Other;
  return error;
}
}  // namespace

OsError OsInfoOfPath(const std::string& path, OsFileInfo& info) { return InfoOf(path, info, true); }

OsError OsInfoOfLink(const std::string& path, OsFileInfo& info) {
  OsError error = InfoOf(path, info, false);
  if (!error) {
    // Asked by name, because GetFileAttributesW reports on the link itself and does not follow it.
    // The Kind is then Link even where the opened handle did not show the attribute.
    DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      info.Kind = OsFileKind::Link;
    }
  }
  return error;
}

bool OsSameFile(const std::string& a, const std::string& b) {
  OsFileInfo first, second;
  // A path that cannot be looked up matches nothing, not even itself.
  if (OsInfoOfPath(a, first) || OsInfoOfPath(b, second)) return false;
  // Pipes and devices all have the default Id, so two different ones would compare as equal.
  // Checking the first is enough to keep them out.
  if (first.Kind != OsFileKind::Regular && first.Kind != OsFileKind::Folder) return false;
  return first.Id == second.Id;
}

namespace {
// Works on the text alone, so the file need not exist: it puts the current folder in front of a
// relative path and removes "." and "..". If the system cannot do it, the path comes back as
// given.
std::string FullPath(const std::string& path) {
  std::wstring wide = Widen(path);
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  // The measuring call counts the terminator and the filling call does not, so the resize below
  // drops the extra character.
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  full.resize(size);
  return Narrow(full);
}

// Where an existing file's name finally leads, without the "\\?\" the system puts first.
bool FinalPath(const std::string& path, std::string& final) {
  // Asking for a name needs no rights on the file, so access 0 also works for files we may not
  // read.
  HANDLE handle = OpenForInfo(path, true, 0);
  if (handle == INVALID_HANDLE_VALUE) return false;
  wchar_t buffer[MAX_PATH * 4];
  DWORD size = GetFinalPathNameByHandleW(handle, buffer, static_cast<DWORD>(std::size(buffer)), FILE_NAME_NORMALIZED);
  CloseHandle(handle);
  // A result as large as the buffer is the size that would be needed, and the buffer then holds no
  // name.
  if (size == 0 || size >= std::size(buffer)) return false;
  std::wstring name(buffer, size);
  // "\\?\UNC\server\share" becomes "\\server\share". This longer prefix is tested first because it
  // also begins with the shorter one, which would leave "UNC\server\share".
  if (name.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    name = L"\\\\" + name.substr(8);
  } else if (name.rfind(L"\\\\?\\", 0) == 0) {
    name = name.substr(4);
  }
  final = Narrow(name);
  return true;
}
}  // namespace

// Works for names that do not exist yet. If "C:\link" leads to "D:\data", then "C:\link\new.txt"
// fails as a whole, "C:\link" resolves by the recursive call, and the result is "D:\data\new.txt".
OsError OsResolveLinks(const std::string& path, std::string& resolved) {
  std::string full = FullPath(path);
  if (FinalPath(full, resolved)) return {};
  DWORD code = GetLastError();
  // A loop of links has no answer and is passed on. The other failures are treated as a missing
  // name.
  if (code == ERROR_CANT_RESOLVE_FILENAME) return ErrorOf(code);
  // Missing: its folder resolved, and the name on it.
  size_t root = RootLength(full);
  size_t cut = full.find_last_of("/\\");
  // The last separator belongs to the root, as in "C:\new.txt" where cut is 2 and root is 3. No
  // folder is left that could be a link, so the full path is the answer.
  if (cut == std::string::npos || cut + 1 <= root) {
    resolved = full;
    return {};
  }
  std::string folder = full.substr(0, cut < root ? root : cut);
  std::string name = full.substr(cut + 1);
  std::string resolvedFolder;
  // Each recursive call gets a shorter path, and a folder that is only the root is taken as it is,
  // so the recursion ends.
  if (folder.size() > root) {
    OsError error = OsResolveLinks(folder, resolvedFolder);
    if (error) return error;
  } else {
    resolvedFolder = folder;
  }
  // A resolved root such as "D:\" already ends in a separator and must not get a second one.
  if (!resolvedFolder.empty() && !IsSeparator(resolvedFolder.back())) resolvedFolder += '\\';
  resolved = resolvedFolder + name;
  return {};
}

OsError OsCheckWritable(const std::string& path) {
  std::wstring wide = Widen(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return OsError{OsErrorKind::IsAFolder, 0};
    // Answered from the attribute, without trying to open the file.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return OsError{OsErrorKind::AccessDenied, 0};
    // Opened for writing and closed again: nothing in it changes.
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    CloseHandle(handle);
    return {};
  }
  DWORD code = GetLastError();
  // Only this code says that the last name alone is missing. For the others OsInfoOfPath is asked,
  // since it can tell a plain file in the middle of the path; if it finds no error, the first code
  // stands.
  if (code != ERROR_FILE_NOT_FOUND) {
    OsFileInfo info;
    OsError error = OsInfoOfPath(path, info);
    return error ? error : ErrorOf(code);
  }
  // Missing: whether its folder would take a new file.
  std::string folder = OsFolderOf(path);
  // Asking for the right to add a file makes the system check the permission without creating
  // anything.
  HANDLE handle = OpenForInfo(folder, true, FILE_ADD_FILE);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  CloseHandle(handle);
  return {};
}

OsError OsRemove(const std::string& path) {
  // Works on files only; for a folder the system answers with access denied.
  if (!DeleteFileW(Widen(path).c_str())) return LastError();
  return {};
}

OsError OsRename(const std::string& from, const std::string& to) {
  // An existing target is replaced. Copying is not allowed for, so a move to another volume fails,
  // which is why new files are first made beside their target.
  if (!MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return LastError();
  return {};
}

OsError OsCreateBeside(const std::string& target, const char* suffix, OsFile& file, std::string& path) {
  // The new file goes into the target's own folder, so that OsRename can later put it in place on
  // the same volume.
  std::string folder = OsFolderOf(target);
  // "C:" is left alone because "C:name" means the drive's current folder, while "C:\name" would
  // mean its root.
  if (!folder.empty() && !IsSeparator(folder.back()) && folder.back() != ':') folder += '\\';
  for (int count = 0; count < 100; ++count) {
    // For process 1234 and the suffix ".tmp" the names tried are "xmasdemo-1234.tmp", then
    // "xmasdemo-1234-1.tmp", and so on up to 99. path holds the name last tried, even on failure.
    path = folder + "xmasdemo-" + std::to_string(OsProcessId()) + (count > 0 ? "-" + std::to_string(count) : "") +
           suffix;
    OsError error = OsCreate(path, OsCreateMode::New, file);
    // New makes checking and creating one step, so two callers cannot get the same file. Only a
    // taken name is worth another try; success and every other error end the search.
    if (error.Kind != OsErrorKind::Exists) return error;
  }
  return OsError{OsErrorKind::Exists, 0};
}

OsError OsListFolder(const std::string& folder, const std::function<void(std::string_view name)>& each) {
  std::string pattern = folder.empty() ? std::string(".") : folder;
  // "C:\" becomes "C:\*", "C:" becomes "C:*" and "C:\x" becomes "C:\x\*". An empty folder stands
  // for the current one.
  bool bare = IsSeparator(pattern.back()) || pattern.back() == ':';
  pattern.append(bare ? "*" : "\\*");
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(Widen(pattern).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return {};   // a drive's root with nothing on it
    OsFileInfo info;
    // A search inside a plain file fails with a code that does not say so, so the path is looked
    // up to give the clearer reason.
    if (!OsInfoOfPath(folder, info) && info.Kind != OsFileKind::Folder) return OsError{OsErrorKind::NotAFolder, 0};
    return ErrorOf(code);
  }
  // The opening call has already filled in the first entry, so the test comes after the body.
  do {
    std::string name = Narrow(found.cFileName, wcslen(found.cFileName));
    // The callback gets a view of a local string, valid only during the call; it has to copy a
    // name it wants to keep.
    if (name != "." && name != "..") each(name);
  } while (FindNextFileW(search, &found));
  // Read before FindClose can change it. Running out of entries also ends the loop as a failure,
  // and only this code tells that apart from a real one.
  DWORD code = GetLastError();
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) return ErrorOf(code);
  return {};
}

// "a\b\" gives "a", "C:\x" gives "C:\" and a bare "x" gives ".". Separators at the end are dropped
// first, so "a\b" and "a\b\" have the same folder.
std::string OsFolderOf(const std::string& path) {
  size_t root = RootLength(path);
  size_t end = path.size();
  while (end > root && IsSeparator(path[end - 1])) --end;
  size_t cut = end;
  while (cut > root && !IsSeparator(path[cut - 1])) --cut;
  if (cut <= root) return root > 0 ? path.substr(0, root) : std::string(".");
  while (cut > root + 1 && IsSeparator(path[cut - 2])) --cut;
  // Leaves out the separator before the name but never cuts into the root, so a drive or share
  // keeps its full form.
  return path.substr(0, cut - 1 > root ? cut - 1 : root);
}

std::string OsNameOf(const std::string& path) {
  size_t root = RootLength(path);
  size_t end = path.size();
  while (end > root && IsSeparator(path[end - 1])) --end;
  size_t cut = end;
  while (cut > root && !IsSeparator(path[cut - 1])) --cut;
  // Nothing follows the root, so the root serves as its own name: "C:\" gives "C:\", and an empty
  // path stays empty.
  if (cut == end) return root > 0 ? path.substr(0, root) : path;
  return path.substr(cut, end - cut);
}

std::string OsCurrentFolder() {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return std::string();
  // The size from the first call includes the terminator; the second returns the length without
  // it.
  std::wstring folder(size, L'\0');
  size = GetCurrentDirectoryW(size, folder.data());
  folder.resize(size);
  return Narrow(folder);
}

std::string OsProgramFolder() {
  std::string path = OsProgramPath();
  // OsFolderOf turns an empty path into ".", which would pass off the current folder as the
  // program's, so an unknown path stays empty.
  return path.empty() ? path : OsFolderOf(path);
}

std::string OsProgramPath() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    DWORD size = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (size == 0) return std::string();
    // A name that did not fit is cut off and fills the whole buffer, so only a smaller result is
    // known to be complete.
    if (size < name.size()) {
      name.resize(size);
      break;
    }
    // The buffer doubles from 260 and first passes this limit at 33280, more than the longest path
    // Windows has. If that is still too small, growing further would not help.
    if (name.size() >= 32768) return std::string();
    name.resize(name.size() * 2);
  }
  return Narrow(name);
}

const char* OsNullDevice() { return "NUL"; }

char OsPathListSeparator() { return ';'; }

std::string OsProgramFileName(const char* name) { return std::string(name) + ".exe"; }

bool OsIsProgramFile(const std::string& path) {
  OsFileInfo info;
  // That a regular file is there is the whole test; neither its extension nor its contents are
  // looked at.
  return !OsInfoOfPath(path, info) && info.Kind == OsFileKind::Regular;
}

void OsSetEnvironment(const char* name, const char* value) {
  // Both the system's block, which children get and SDL reads, and the C library's copy.
  SetEnvironmentVariableW(Widen(name).c_str(), Widen(value).c_str());
  // An empty value removes the variable from the C library's copy.
  _putenv_s(name, value);
}

std::vector<std::string> OsProgramArguments(int argc, char** argv) {
  int count = 0;
  // argv arrives in the system's code page and may have lost characters, so the wide command line
  // is split again and turned into UTF-8. The result is one block, freed by a single LocalFree.
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // Only where argv is this process's own (not one a caller made up).
  if (wide == nullptr || count != argc) {
    if (wide != nullptr) LocalFree(wide);
    return std::vector<std::string>(argv, argv + argc);
  }
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide[i], wcslen(wide[i])));
  LocalFree(wide);
  return arguments;
}

void OsGuardStandardStreams() {
  // A program of the GUI subsystem starts without a console; started from one, it
  // takes its parent's, so that --help, the messages and what --headless prints reach
  // the terminal. A stream redirected to a file or a pipe keeps its handle.
  static const DWORD Handles[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  // In the same order as Handles and as the C descriptors 0, 1 and 2, so that one index serves all
  // three.
  std::FILE* streams[3] = {stdin, stdout, stderr};
  bool attached = false, tried = false;
  for (int i = 0; i < 3; ++i) {
    HANDLE handle = GetStdHandle(Handles[i]);
    // The stream needs both a system handle and a C descriptor bound to one. If either is missing
    // it is opened afresh.
    bool usable = handle != nullptr && handle != INVALID_HANDLE_VALUE && _get_osfhandle(i) >= 0;
    if (!usable) {
      if (!tried) {
        // Attaching is tried once, for the first stream that needs it, and the answer holds for
        // the others.
        tried = true;
        attached = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
        // Our messages are UTF-8, names beyond ASCII in them too.
        if (attached) SetConsoleOutputCP(CP_UTF8);
      }
      const char* device = attached ? (i == 0 ? "CONIN$" : "CONOUT$") : "NUL";
      // If the console device will not open, the null device takes its place, so that the stream
      // has somewhere to go.
      if (std::freopen(device, i == 0 ? "rb" : "wb", streams[i]) == nullptr && attached) {
        std::freopen("NUL", i == 0 ? "rb" : "wb", streams[i]);
      }
      // Reopening changes the C stream, and the system's own record has to follow. OsStartChild
      // takes its standard error from that record.
      if (attached) SetStdHandle(Handles[i], reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(streams[i]))));
    }
    // The DOS lines' CR LF stays CR LF, and a 1Ah byte ends nothing.
    _setmode(_fileno(streams[i]), _O_BINARY);
  }
}

// --- Time -----------------------------------------------------------------------------

namespace {
uint64_t CounterFrequency() {
  // The frequency does not change while the system runs, so it is asked for once. The static makes
  // the first use by several threads wait for one result.
  static const uint64_t frequency = [] {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return static_cast<uint64_t>(value.QuadPart);
  }();
  return frequency;
}

// Set by a console interrupt, so that a sleep ends at once.
HANDLE InterruptEvent() {
  // Stays set once signalled, and nothing here resets it: after an interrupt every later
  // OsSleepUntil returns at once. Several waiting threads are all released.
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}
}  // namespace

uint64_t OsMonotonicNow() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  uint64_t ticks = static_cast<uint64_t>(count.QuadPart);
  uint64_t frequency = CounterFrequency();
  // Whole seconds and the rest are scaled apart. At 10 MHz, ticks times 1000000000 would overflow
  // 64 bits after about half an hour. With 25000001 ticks the parts are 2 s and 500000100 ns,
  // together 2500000100.
  return ticks / frequency * 1000000000ULL + ticks % frequency * 1000000000ULL / frequency;
}

// Moves in steps of the system tick, typically 10 to 16 ms, in exchange for a very cheap call.
uint64_t OsCoarseMonotonicNow() { return GetTickCount64() * 1000000ULL; }

// deadline is on the scale of OsMonotonicNow. An interrupt ends the sleep early, so a caller that
// needs the full time has to look at the clock again.
void OsSleepUntil(uint64_t deadline) {
  uint64_t now = OsMonotonicNow();
  if (now >= deadline) return;
  // winpthreads has no absolute sleep on the monotonic clock: a timer of high
  // resolution set for the time left (a plain timer ticks in 15.6 ms, longer than a
  // frame), woken early by an interrupt.
  thread_local HANDLE timer = [] {
    // Each thread has its own timer, made at its first sleep, because setting a shared one would
    // move the wake-up of another thread.
    HANDLE made = CreateWaitableTimerExW(nullptr, nullptr, 0x00000002 /* CREATE_WAITABLE_TIMER_HIGH_RESOLUTION */,
                                         TIMER_ALL_ACCESS);
    if (made == nullptr) {
      // Where the system knows no high-resolution timer, the general tick is set to 1 ms and an
      // ordinary timer is used.
      timeBeginPeriod(1);
      made = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    }
    return made;
  }();
  uint64_t left = deadline - now;
  if (timer == nullptr) {
    // Rounded up to whole milliseconds so that the sleep does not end before the deadline: even 1
    // ns left becomes 1 ms.
    Sleep(static_cast<DWORD>((left + 999999) / 1000000));
    return;
  }
  LARGE_INTEGER due;
  // A negative time counts from now. Rounding up makes 250 ns left into 3 units, or 300 ns.
  due.QuadPart = -static_cast<LONGLONG>((left + 99) / 100);   // relative, in 100 ns
  if (!SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
    Sleep(static_cast<DWORD>((left + 999999) / 1000000));
    return;
  }
  HANDLE waits[2] = {timer, InterruptEvent()};
  // If the interrupt event could not be made, the timer alone is waited for.
  WaitForMultipleObjects(waits[1] != nullptr ? 2 : 1, waits, FALSE, INFINITE);
}

int64_t OsWallNow() {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  return NanosecondsOf(now);
}

OsLocalTime OsLocalTimeNow() {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  SYSTEMTIME universal, local;
  FileTimeToSystemTime(&now, &universal);
  // Without a zone given, the current one is used. If the conversion fails, the fields hold
  // universal time.
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) local = universal;
  uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  OsLocalTime time;
  time.Year = local.wYear;
  time.Month = local.wMonth;
  time.Day = local.wDay;
  time.Hour = local.wHour;
  time.Minute = local.wMinute;
  time.Second = local.wSecond;
  // SYSTEMTIME stops at milliseconds, so the fraction comes from the original ticks: a remainder
  // of 1234567 gives 123456700 ns.
  time.Nanosecond = static_cast<uint32_t>(ticks % 10000000ULL * 100);   // zones differ by whole minutes
  return time;
}

// --- The process ----------------------------------------------------------------------

int OsProcessId() { return static_cast<int>(GetCurrentProcessId()); }

void OsExitAtOnce(int code) {
  // Not ExitProcess: that detaches every DLL, and one of them may wait on a thread that
  // holds what it needs.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  // Reached only if the call above returns. Neither way writes out buffered streams, so what must
  // be kept has to be flushed before.
  _exit(code);
}

namespace {
// These are atomic because OnConsoleEvent runs on a thread of its own while the program reads and
// sets them.
std::atomic<OsInterruptHandler> Handler{nullptr};
// The exit code of an interrupt that found no handler, kept for OsCatchInterrupts to deliver; 0
// when there is none.
std::atomic<int> HeldInterrupt{0};
std::atomic<int> InterruptsSeen{0};
// While false, a second interrupt ends the process at once. Set to true, later ones go to the
// handler like the first.
std::atomic<bool> SecondWanted{false};
std::atomic<int> FirstExitCode{0};

int ExitCodeOf(DWORD event) {
  // Follows the shells' custom of 128 plus the signal number: 130 stands for an interrupt and 143
  // for a request to terminate. 0 marks an event that is left to the system.
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return 130;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: return 143;
    default: return 0;
  }
}

// Runs on a thread the system makes for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  int code = ExitCodeOf(event);
  if (code == 0) return FALSE;
  // fetch_add returns the count before this event, so the first one sees 0 and passes. This gives
  // the user a way out when the ordinary ending hangs.
  if (InterruptsSeen.fetch_add(1) > 0 && !SecondWanted.load()) TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  int unset = 0;
  // Succeeds only while the value is still 0, so the first interrupt decides: Ctrl+C followed by
  // closing the console keeps 130.
  FirstExitCode.compare_exchange_strong(unset, code);
  OsInterruptHandler handler = Handler.load();
  if (handler == nullptr) {
    int none = 0;
    HeldInterrupt.compare_exchange_strong(none, code);
  } else {
    // Called on the event's own thread while the rest of the program runs, so a handler may touch
    // only what is meant to be shared.
    handler(code);
  }
  // Set after the handler has run, so that a sleeper it wakes finds the handler's work done.
  if (InterruptEvent() != nullptr) SetEvent(InterruptEvent());
  // For a closed console the process ends when this returns: the show gets the
  // moments it needs to end through its own exit first.
  if (code == 143) Sleep(5000);
  // Tells the system that the event is dealt with; otherwise its default handler would end the
  // process.
  return TRUE;
}
}  // namespace

void OsCatchInterrupts(OsInterruptHandler handler, bool keepIgnored) {
  // A console program started in a new process group has Ctrl+C off already, as the
  // system decides: nothing to keep here.
  (void)keepIgnored;
  // Creates the event now, before an interrupt can need it.
  InterruptEvent();
  // Stored before the system is told of OnConsoleEvent, so that the first event already finds it.
  Handler.store(handler);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  // Takes the kept interrupt and clears it in one step, so it is delivered once, here on the
  // caller's thread.
  int held = HeldInterrupt.exchange(0);
  if (held != 0) handler(held);
}

void OsWantSecondInterrupt(bool wanted) { SecondWanted.store(wanted); }

// 0 until an interrupt has come.
int OsInterruptExitCode() { return FirstExitCode.load(); }

void OsIgnoreWriteSignals() {}   // a write to a closed pipe fails; no signal ends us
void OsKeepInterruptsOffThisThread() {}   // console events come on a thread of their own
void OsAskForShortSlices() {}

// --- Child processes ------------------------------------------------------------------

namespace {
// One argument as the C runtime's command-line parser reads it back: quoted when it
// holds a space, a tab or a quote (or is empty), backslashes doubled before a quote.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  // Text without blanks or quotes goes in unchanged, backslashes included, since they mean
  // something special only in front of a quote.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  size_t slashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      // Only counted for now, because how many to write depends on the character that follows.
      ++slashes;
      continue;
    }
    if (c == L'"') {
      // Doubled, plus one to escape the quote itself: one backslash and a quote become three
      // backslashes and a quote.
      line.append(slashes * 2 + 1, L'\\');
    } else {
      line.append(slashes, L'\\');
    }
    slashes = 0;
    line += c;
  }
  line.append(slashes * 2, L'\\');
  line += L'"';
}

// Makes a copy that a child can inherit and leaves the original as it was. The caller closes the
// copy; null means there was nothing to copy or the copying failed.
HANDLE Inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// The first argument takes the place where a program expects its own name, so the list has to
// include it.
std::wstring CommandLineOf(const std::vector<std::string>& arguments) {
  std::wstring line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line += L' ';
    AppendQuoted(line, Widen(arguments[i]));
  }
  return line;
}
}  // namespace

// Comes before OsStartChild, so that the pipe names exist when the child opens them. It makes
// either all the pipes asked for or none.
OsError OsPrepareChild(const OsSpawnRequest& request, OsChild& child) {
  child = OsChild{};
  // Shared by all children of this process. Together with the process number it keeps names apart,
  // as in "\\.\pipe\xmasdemo-1234-0".
  static std::atomic<unsigned> count{0};
  for (size_t i = 0; i < request.Inputs; ++i) {
    OsChildInput input;
    input.Path = "\\\\.\\pipe\\xmasdemo-" + std::to_string(OsProcessId()) + "-" + std::to_string(count++);
    DWORD buffer = request.PipeBytes != 0 ? static_cast<DWORD>(request.PipeBytes) : 65536;
    // Data goes only from us to the child, and a single instance is allowed. The first-instance
    // flag makes the call fail if the name is already in use. The no-wait mode is what lets
    // OsWrite return with WouldBlock instead of hanging.
    HANDLE pipe = CreateNamedPipeW(Widen(input.Path).c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_NOWAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, buffer, 0, 0,
                                   nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
      OsError error = LastError();
      // Gives back the pipes made before the one that failed; closing them also removes their
      // entries from ChildPipes.
      for (OsChildInput& made : child.Inputs) OsCloseChildInput(made);
      child.Inputs.clear();
      return error;
    }
    input.Ours = FileOf(pipe);
    {
      std::lock_guard<std::mutex> hold(ChildPipesLock);
      // Entered without a process, since none runs yet; OsStartChild adds it.
      ChildPipes.push_back({pipe, nullptr});
    }
    child.Inputs.push_back(input);
  }
  return {};
}

OsError OsStartChild(const OsSpawnRequest& request, OsChild& child) {
  std::wstring line = CommandLineOf(request.Arguments);
  std::wstring program = Widen(request.Program);

  // Standard input and output are the null device, standard error ours; nothing else
  // is handed over.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // Opened for both directions and inheritable, so that one handle can serve as the child's input
  // and output.
  HANDLE null = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, ShareAll, &inherit, OPEN_EXISTING, 0, nullptr);
  HANDLE error = Inheritable(GetStdHandle(STD_ERROR_HANDLE));
  if (null == INVALID_HANDLE_VALUE) {
    OsError failure = LastError();
    if (error != nullptr) CloseHandle(error);
    return failure;
  }
  // From here equal handles mean there was no standard error to pass on. The tests further down
  // then list the handle once and close it once.
  if (error == nullptr) error = null;
  HANDLE handed[2] = {null, error};
  SIZE_T size = 0;
  // Called without a list just to learn the size; it reports failure, and that is expected.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  // This memory and the handed array both have to last until CreateProcessW has returned, as the
  // attribute list refers to them.
  std::vector<char> attributes(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  // The list limits what the child inherits to the handles named in it. If it cannot be built, the
  // child is started without it.
  bool listed = InitializeProcThreadAttributeList(list, 1, 0, &size) &&
                UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handed,
                                          (error == null ? 1 : 2) * sizeof(HANDLE), nullptr, nullptr);

  STARTUPINFOEXW start{};
  // The size of the larger structure, which the extended flag below tells the system to expect.
  start.StartupInfo.cb = sizeof start;
  start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  start.StartupInfo.hStdInput = null;
  start.StartupInfo.hStdOutput = null;
  start.StartupInfo.hStdError = error;
  start.lpAttributeList = listed ? list : nullptr;
  // Its own group, so that Ctrl+C in the console reaches only us; no console window of
  // its own when we have none.
  DWORD flags = CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
  DWORD attached[1];
  // The call returns how many processes share our console, and 0 when we have none. The
  // one-element buffer is enough, as only zero or not matters.
  if (GetConsoleProcessList(attached, 1) == 0) flags |= CREATE_NO_WINDOW;
  PROCESS_INFORMATION started{};
  // The program is given by itself, so it is not searched for along the path. The command line has
  // to be writable, because the system may alter it during the call. The null environment hands on
  // ours.
  BOOL ok = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                           &start.StartupInfo, &started);
  // Taken before the clean-up below, whose calls may change the last error.
  OsError failure = ok ? OsError{} : LastError();
  if (listed) DeleteProcThreadAttributeList(list);
  // The child has its own copies by now, so ours are closed whether it started or not.
  if (error != null) CloseHandle(error);
  CloseHandle(null);
  if (!ok) return failure;
  CloseHandle(started.hThread);
  // The caller's OsChild now owns the process handle until OsWaitChild closes it.
  child.Process = reinterpret_cast<intptr_t>(started.hProcess);
  std::lock_guard<std::mutex> hold(ChildPipesLock);
  for (const OsChildInput& input : child.Inputs) {
    for (ChildPipe& entry : ChildPipes) {
      // With the process recorded, OsWrite can tell a child that has not opened its pipe yet from
      // one that ended without doing so.
      if (entry.Pipe == HandleOf(input.Ours)) entry.Process = started.hProcess;
    }
  }
  return {};
}

void OsCloseChildInput(OsChildInput& input) {
  // Makes a repeated call harmless, since closing sets the value to NoOsFile.
  if (input.Ours == NoOsFile) return;
  OsClose(input.Ours);
  input.Ours = NoOsFile;
}

// Waits without limit, collects the result and gives up the process handle, so it succeeds once
// for each child started; a further call gets BadHandle.
OsError OsWaitChild(OsChild& child, OsChildEnd& end) {
  end = OsChildEnd{};
  if (child.Process == -1) return OsError{OsErrorKind::BadHandle, 0};
  HANDLE process = reinterpret_cast<HANDLE>(child.Process);
  if (WaitForSingleObject(process, INFINITE) == WAIT_FAILED) return LastError();
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  {
    std::lock_guard<std::mutex> hold(ChildPipesLock);
    for (ChildPipe& entry : ChildPipes) {
      // Cleared before the handle is closed, so that ReaderIsGone does not ask about a handle that
      // is closed or already stands for something else.
      if (entry.Process == process) entry.Process = nullptr;
    }
  }
  CloseHandle(process);
  child.Process = -1;
  // An exception that ended it (0xC0000005 and the like) is its "signal".
  if (code >= 0xC0000000u) {
    end.Signalled = true;
    // The low 16 bits are kept as the number: 0xC0000005 gives 5.
    end.Code = static_cast<int>(code & 0xFFFF);
  } else {
    end.Code = static_cast<int>(code);
  }
  return {};
}

OsError OsWaitChildUntil(OsChild& child, OsChildEnd& end, uint64_t deadline, bool& ended) {
  end = OsChildEnd{};
  ended = false;
  // ended stays false on this and every other early return, and the child then remains to be
  // waited for.
  if (child.Process == -1) return OsError{OsErrorKind::BadHandle, 0};
  // The interrupt event stays set once one has come: only a new one ends the wait.
  const int seen = InterruptsSeen.load();
  HANDLE waits[2] = {reinterpret_cast<HANDLE>(child.Process), InterruptEvent()};
  DWORD count = waits[1] != nullptr ? 2 : 1;
  for (;;) {
    // Read anew on each pass, so that a second wait gets only the time still left.
    const uint64_t now = OsMonotonicNow();
    // Rounded up, so that the wait does not fall short of the deadline. Past the deadline it is 0,
    // which still notices a child that has already ended.
    const uint64_t left = now >= deadline ? 0 : (deadline - now + 999999) / 1000000;
    // Capped one below 0xFFFFFFFF, which would mean waiting without limit.
    DWORD result = WaitForMultipleObjects(count, waits, FALSE, static_cast<DWORD>(std::min<uint64_t>(left, 0xFFFFFFFEu)));
    if (result == WAIT_FAILED) return LastError();
    // When both are signalled the lower index is reported, so a child that has ended counts before
    // an interrupt.
    if (result == WAIT_OBJECT_0) break;
    // The time ran out or a new interrupt came. Neither is an error; ended tells the caller that
    // the child still runs.
    if (result != WAIT_OBJECT_0 + 1 || InterruptsSeen.load() != seen) return {};
    // An event left set by an earlier interrupt would satisfy every wait at once and make the loop
    // spin, so the next pass waits for the child alone.
    count = 1;
  }
  ended = true;
  // The process has already ended, so this returns at once with its result and closes the handle.
  return OsWaitChild(child, end);
}

void OsKillChild(OsChild& child) {
  // Only ends the process; OsWaitChild is still needed to close the handle. The child's exit code
  // is then 1, which does not count as signalled.
  if (child.Process != -1) TerminateProcess(reinterpret_cast<HANDLE>(child.Process), 1);
}

OsError OsOpenWaker(OsWaker& waker) {
  // Resets itself when a wait takes it. A wake that comes before the wait is remembered, and
  // several in a row count as one.
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (event == nullptr) return LastError();
  // One event serves as both ends, so OsCloseWaker closes a single handle and then clears both.
  waker.Read = waker.Write = FileOf(event);
  return {};
}

void OsWake(const OsWaker& waker) {
  if (waker.Write != NoOsFile) SetEvent(HandleOf(waker.Write));
}

void OsCloseWaker(OsWaker& waker) {
  if (waker.Read != NoOsFile) CloseHandle(HandleOf(waker.Read));
  waker.Read = waker.Write = NoOsFile;
}

OsError OsWaitWritable(const OsFile* files, bool* ready, size_t count, const OsWaker& waker) {
  // A pipe that does not wait says nothing of its room: the wait is a short nap (or
  // until woken), after which each pipe is tried again. It comes only while ffmpeg is
  // behind, at most a thousand times a second.
  for (size_t i = 0; i < count; ++i) ready[i] = false;
  // Waits 1 ms at most. A wake ends it early, and every pipe is then reported as not ready.
  DWORD woken = WaitForSingleObject(HandleOf(waker.Read), 1);
  if (woken == WAIT_OBJECT_0) return {};
  if (woken == WAIT_FAILED) return LastError();
  // Means worth trying, not known to have room, so the caller must still expect WouldBlock from
  // OsWrite. Places without a file are never ready.
  for (size_t i = 0; i < count; ++i) ready[i] = files[i] != NoOsFile;
  return {};
}

// Windows has no X server to share a frame with: the window draws through SDL.
OsError OsMakeSharedMemory(size_t, OsSharedMemory& memory) {
  memory = OsSharedMemory{};
  return OsErrorOf(OsErrorKind::NotSupported);
}
// Drops only the Id and keeps the other fields, while OsDropSharedMemory resets them all.
void OsForgetSharedMemory(OsSharedMemory& memory) { memory.Id = -1; }
void OsDropSharedMemory(OsSharedMemory& memory) { memory = OsSharedMemory{}; }
