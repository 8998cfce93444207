// pcxwrite: an 8-bit indexed 320 x 200 PNG into a picture the show can load.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/pcxwrite/PcxWrite.h"

namespace {

// The caller picks the stream: --help prints to stdout and exits with 0, a wrong argument count
// prints to stderr and exits with 2.
void Usage(std::FILE* to) {
  std::fputs(
      "usage: pcxwrite IN.png OUT.PCX\n"
      "Turns a 320 x 200 PNG with a palette of up to 256 colours (colour type\n"
      "'indexed', 8 bits per pixel or fewer) into a version 5 PCX picture with its\n"
      "palette at the end. Palette values are kept to 6 bits (value >> 2).\n",
      to);
}

// Owns the open file and libpng's two structures, so each early return in ReadIndexedPng releases
// them. The destructor copes with a half-built state, as when info could not be created.
struct PngFile {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngFile() {
    if (png != nullptr) {
      png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
    if (file != nullptr) {
      std::fclose(file);
    }
  }
};

// Carries libpng's message across the jump from OnPngError to the setjmp branch in ReadIndexedPng.
std::string g_pngError;

// libpng requires that an error handler does not return, so this one saves the text and then
// jumps.
void OnPngError(png_structp png, png_const_charp message) {
  g_pngError = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Reads IN into pixels (64,000 indices) and palette (768 six-bit values).
bool ReadIndexedPng(const std::string& path, std::vector<uint8_t>& pixels,
                    std::vector<uint8_t>& palette, std::string& error) {
  PngFile f;
  f.file = std::fopen(path.c_str(), "rb");
  if (f.file == nullptr) {
    error = path + ": cannot open the file";
    return false;
  }
  uint8_t signature[8] = {};
  if (std::fread(signature, 1, 8, f.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    error = path + ": not a PNG file";
    return false;
  }
  f.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  f.info = f.png != nullptr ? png_create_info_struct(f.png) : nullptr;
  if (f.png == nullptr || f.info == nullptr) {
    error = "out of memory";
    return false;
  }
  // Declared ahead of setjmp, so a jump back does not leave its scope.
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(f.png))) {
    error = path + ": " + g_pngError;
    return false;
  }
  png_init_io(f.png, f.file);
  // The signature check above has already consumed these 8 bytes.
  png_set_sig_bytes(f.png, 8);
  png_read_info(f.png, f.info);
  png_uint_32 width = png_get_image_width(f.png, f.info);
  png_uint_32 height = png_get_image_height(f.png, f.info);
  int colourType = png_get_color_type(f.png, f.info);
  int depth = png_get_bit_depth(f.png, f.info);
  if (colourType != PNG_COLOR_TYPE_PALETTE) {
    error = path + ": the picture has no palette (save it as an indexed PNG)";
    return false;
  }
  if (width != PcxWidth || height != PcxHeight) {
    error = path + ": the picture is " + std::to_string(width) + " x " +
            std::to_string(height) + ", it must be 320 x 200";
    return false;
  }
  // Unpacks small depths to one index per byte: a 4-bit pair 0x3A becomes 3 and 10. It has to be
  // requested before png_read_update_info.
  if (depth < 8) {
    png_set_packing(f.png);
  }
  png_colorp entries = nullptr;
  int count = 0;
  png_get_PLTE(f.png, f.info, &entries, &count);
  // Entries the PNG does not define stay black.
  palette.assign(768, 0);
  for (int i = 0; i < count && i < 256; ++i) {
    // 255 becomes 63, the highest value WritePcx accepts.
    palette[3 * i] = static_cast<uint8_t>(entries[i].red >> 2);
    palette[3 * i + 1] = static_cast<uint8_t>(entries[i].green >> 2);
    palette[3 * i + 2] = static_cast<uint8_t>(entries[i].blue >> 2);
  }
  png_read_update_info(f.png, f.info);
  pixels.assign(PcxWidth * PcxHeight, 0);
  rows.resize(PcxHeight);
  for (int y = 0; y < PcxHeight; ++y) {
    // libpng decodes straight into pixels, so that vector must not be resized after this.
    rows[y] = pixels.data() + y * PcxWidth;
  }
  png_read_image(f.png, rows.data());
  // Reads on to the end of the PNG, so an error after the pixel data still fails the call.
  png_read_end(f.png, nullptr);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    Usage(stdout);
    return 0;
  }
  if (argc != 3) {
    Usage(stderr);
    return 2;
  }
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;
  std::string error;
  // The output is attempted only after a complete read.
  if (!ReadIndexedPng(argv[1], pixels, palette, error) ||
      !WritePcx(argv[2], pixels.data(), palette.data(), error)) {
    std::fprintf(stderr, "pcxwrite: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
