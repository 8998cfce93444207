// The link file's layout, as the link-file layer reads it, the module player checks it
// (a module at the start of a link file ends where the first datafile begins) and
// linktool writes it: the datafiles, then a directory of 20-byte entries (a 12-byte
// name padded with zeros, then the offset of the datafile's first byte counted back from
// the file's end, then its size, both 32-bit little-endian), then the 16-bit count of
// entries at the very end.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t LinkEntryBytes = 20;
constexpr size_t LinkNameBytes = 12;
constexpr size_t LinkOffsetAt = 12;   // within an entry
constexpr size_t LinkSizeAt = 16;
constexpr size_t LinkCountBytes = 2;
// 20 x count is a 16-bit product in the DOS program: at most this many entries make sense.
constexpr size_t LinkMostEntries = 65535 / LinkEntryBytes;

// Little-endian fields, as the PC stores them.
constexpr uint16_t ReadLittle16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}
constexpr uint32_t ReadLittle32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}
