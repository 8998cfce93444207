// The error codes the DOS services hand back with the carry flag set, named once for the
// file services, the file layer and its texts. A critical error (a drive that is not
// ready, a read fault) never prompts: its call fails with 150 plus the critical-error
// number, so a drive that is not ready gives 152.
#pragma once

#include <cstdint>

enum DosError : uint16_t {
  DosOk = 0,
  DosFunctionInvalid = 1,
  DosFileNotFound = 2,
  DosPathNotFound = 3,
  DosTooManyOpenFiles = 4,
  DosAccessDenied = 5,
  DosHandleInvalid = 6,
  DosNotEnoughMemory = 8,
  DosEnvironmentInvalid = 10,
  DosFormatInvalid = 11,
  DosAccessCodeInvalid = 12,
  DosNoMoreFiles = 18,
  DosGeneralFailure = 31,
  DosDriveNotReady = 152,
};
