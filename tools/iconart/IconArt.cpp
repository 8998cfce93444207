// iconart: the program's icon, the decorated tree of the village (the first frame of
// its animation in the sprite sheet), as PNG at the sizes a desktop asks for.
//   iconart ANIM1.PCX OUTDIR          OUTDIR/NxN/apps/xmasdemo.png for each size
//   iconart --header FILE.h ANIM1.PCX the 64 x 64 picture as a C++ array, for the window
//   iconart --ico FILE.ico ANIM1.PCX  a Windows icon of PNG pictures, for the .exe
// The sprite's colour 0 is transparent. Sizes that are a multiple of the sprite's are
// plain pixel doublings; the others are a doubling past the size, averaged down over
// the area each new pixel covers, so the pixels stay as sharp as the size allows.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tools/artkit/WholeFile.h"
#include "demo/VillageLayout.h"

namespace {

// DecodePcx refuses any other size, which is what lets CutTree index the sheet with SheetWidth.
constexpr int SheetWidth = 320;
constexpr int SheetHeight = 200;
constexpr int Sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int WindowIconSize = 64;
// No side may exceed 256: WriteIco stores each in one byte as size % 256, so a larger one would be
// recorded wrongly.
constexpr int IcoSizes[] = {16, 24, 32, 48, 64, 256};

// Rows run from the top, four bytes a pixel in the order R, G, B, A. A fully see-through pixel has
// all four at 0.
struct Picture {
  int Size = 0;
  std::vector<uint8_t> Rgba;   // Size x Size, straight alpha
};

void Usage(FILE* out) {
  std::fputs(
      "usage: iconart ANIM1.PCX OUTDIR\n"
      "       iconart --header FILE.h ANIM1.PCX\n"
      "       iconart --ico FILE.ico ANIM1.PCX\n"
      "Cuts the decorated tree out of the sprite sheet and writes it as the program's\n"
      "icon: OUTDIR/NxN/apps/xmasdemo.png for N = 16, 22, 24, 32, 48, 64, 128, 256 (the\n"
      "hicolor layout), with --header the 64 x 64 picture as a C++ array of ARGB, or\n"
      "with --ico a Windows icon file holding it at 16, 24, 32, 48, 64 and 256.\n"
      "  --help  this text\n",
      out);
}

// A 320 x 200, 8-bit, one-plane, run-length encoded PCX with its palette at the end.
bool DecodePcx(const std::vector<uint8_t>& file, std::vector<uint8_t>& pixels, uint8_t palette[768],
               std::string& error) {
  // The smallest file is a 128-byte header plus the 769-byte palette block. The size is tested
  // first so that the header bytes after it can be read.
  if (file.size() < 128 + 769 || file[0] != 10 || file[2] != 1 || file[3] != 8 || file[65] != 1) {
    error = "not an 8-bit run-length encoded PCX picture";
    return false;
  }
  // The header holds inclusive corners as 16-bit little-endian numbers: left 0 and right 319 give
  // a width of 320.
  int width = (file[8] | file[9] << 8) - (file[4] | file[5] << 8) + 1;
  int height = (file[10] | file[11] << 8) - (file[6] | file[7] << 8) + 1;
  int stride = file[66] | file[67] << 8;
  if (width != SheetWidth || height != SheetHeight || stride < width) {
    error = "not a 320 x 200 picture";
    return false;
  }
  // The palette block is a marker byte of 12 and 768 colour bytes. Its start also bounds the pixel
  // loop below, so palette bytes are never unpacked as pixels.
  size_t end = file.size() - 769;
  if (file[end] != 12) {
    error = "no 256-colour palette at its end";
    return false;
  }
  std::memcpy(palette, &file[end + 1], 768);
  pixels.assign(static_cast<size_t>(width) * height, 0);
  // Rows are unpacked at the full stride, which may be wider than the picture. The padding has to
  // be consumed to keep the next row in step, and the copy at the end of the loop drops it.
  std::vector<uint8_t> row(static_cast<size_t>(stride));
  size_t at = 128;
  for (int y = 0; y < height; ++y) {
    size_t x = 0;
    while (x < row.size()) {
      if (at >= end) {
        error = "the picture's data ends early";
        return false;
      }
      uint8_t byte = file[at++];
      size_t count = 1;
      // A byte with its top two bits set is a run length: 197 means five times the byte that
      // follows. A pixel value of 192 or more can therefore only come as a run, if need be of one.
      // A length of 0 adds no pixels but still moves forward in the file, so the loop ends.
      if (byte >= 192) {
        count = byte - 192u;
        if (at >= end) {
          error = "the picture's data ends early";
          return false;
        }
        byte = file[at++];
      }
      // A run longer than the rest of the row is cut off there, not carried into the next row.
      for (size_t i = 0; i < count && x < row.size(); ++i) row[x++] = byte;
    }
    std::memcpy(&pixels[static_cast<size_t>(y) * width], row.data(), static_cast<size_t>(width));
  }
  return true;
}

// The first frame of the tree, centred in a square, colour 0 see-through.
Picture CutTree(const std::vector<uint8_t>& sheet, const uint8_t palette[768]) {
  // The square's side is the frame's longer side, so at least one of the two margins is 0. The
  // frame must lie inside the sheet, as the pixel look-up does no range check of its own.
  const AnimationLayout& tree = LayoutOf(VillageAnimation::FrontTree);
  SheetSpot spot = FrameSpot(tree, 0);
  Picture square;
  square.Size = tree.Width > tree.Height ? tree.Width : tree.Height;
  square.Rgba.assign(static_cast<size_t>(square.Size) * square.Size * 4, 0);
  // With an odd difference the halves round down, leaving the spare column on the right or the
  // spare row at the bottom.
  int left = (square.Size - tree.Width) / 2;
  int top = (square.Size - tree.Height) / 2;
  for (int y = 0; y < tree.Height; ++y) {
    for (int x = 0; x < tree.Width; ++x) {
      uint8_t index = sheet[static_cast<size_t>(spot.Y + y) * SheetWidth + spot.X + x];
      if (index == 0) continue;
      uint8_t* out = &square.Rgba[(static_cast<size_t>(top + y) * square.Size + left + x) * 4];
      out[0] = palette[index * 3];
      out[1] = palette[index * 3 + 1];
      out[2] = palette[index * 3 + 2];
      out[3] = 255;
    }
  }
  return square;
}

// For each new pixel along one axis: the old pixels it covers and by how much.
struct Share {
  int From;
  double Weight;
};
// Old pixel j spans j to j + 1, and new pixel i spans i * step to (i + 1) * step. From 3 to 2 the
// step is 1.5: new pixel 0 takes old 0 at 0.667 and old 1 at 0.333, and new pixel 1 takes old 1 at
// 0.333 and old 2 at 0.667. The weights of one new pixel add up to 1.
std::vector<std::vector<Share>> AreaShares(int from, int to) {
  std::vector<std::vector<Share>> shares(static_cast<size_t>(to));
  double step = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    double start = i * step, stop = (i + 1) * step;
    for (int j = static_cast<int>(std::floor(start)); j < from && j < stop; ++j) {
      double cover = std::fmin(stop, j + 1.0) - std::fmax(start, static_cast<double>(j));
      // Drops the slivers that rounding leaves when an edge should fall exactly on a pixel
      // boundary.
      if (cover > 1e-9) shares[static_cast<size_t>(i)].push_back({j, cover / step});
    }
  }
  return shares;
}

// The factor is rounded up, so the enlarged side is never below size. A source of 40 scaled to 64
// gets factor 2, a side of 80 and a step of 1.25. When size is a multiple of the source, the step
// is 1 and each new pixel copies one old pixel. Below the source's size the factor is 1 and only
// the averaging is left.
Picture Scale(const Picture& source, int size) {
  int factor = (size + source.Size - 1) / source.Size;
  int big = source.Size * factor;
  Picture out;
  out.Size = size;
  out.Rgba.assign(static_cast<size_t>(size) * size * 4, 0);
  std::vector<std::vector<Share>> shares = AreaShares(big, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Colours weighted by their opacity, so the see-through pixels add no black.
      double sum[4] = {0, 0, 0, 0};
      for (const Share& row : shares[static_cast<size_t>(y)]) {
        for (const Share& column : shares[static_cast<size_t>(x)]) {
          // The enlarged picture is never built: dividing by factor leads back to the source
          // pixel, so with factor 2 columns 6 and 7 both read column 3.
          const uint8_t* in = &source.Rgba[(static_cast<size_t>(row.From / factor) * source.Size +
                                            static_cast<size_t>(column.From / factor)) * 4];
          double weight = row.Weight * column.Weight;
          double alpha = in[3] / 255.0 * weight;
          for (int c = 0; c < 3; ++c) sum[c] += in[c] * alpha;
          sum[3] += alpha;
        }
      }
      uint8_t* pixel = &out.Rgba[(static_cast<size_t>(y) * size + x) * 4];
      // Nothing opaque under this pixel: it stays at four zeros, and the division by sum[3] below
      // is avoided.
      if (sum[3] <= 0) continue;
      // Dividing by the summed opacity returns to straight alpha. A value of 200 covering half the
      // pixel sums to 100 at opacity 0.5, which gives colour 200 again with alpha 128.
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(std::lround(std::fmin(255.0, sum[c] / sum[3])));
      pixel[3] = static_cast<uint8_t>(std::lround(std::fmin(255.0, sum[3] * 255.0)));
    }
  }
  return out;
}

// libpng hands its output here piece by piece; the io pointer is the vector that EncodePng
// registered.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

bool EncodePng(const Picture& picture, std::vector<uint8_t>& out) {
  out.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool written = false;
  // libpng reports an error by jumping back to this setjmp with a non-zero value. The block is
  // then skipped, the structures are still freed below, and out may hold part of a picture.
  // Setting written comes after the last libpng call in the block, so no jump can follow it.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(png, &out, AppendToVector, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.Size), static_cast<png_uint_32>(picture.Size), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < picture.Size; ++y) {
      png_write_row(png, &picture.Rgba[static_cast<size_t>(y) * picture.Size * 4]);
    }
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  return written;
}

// The message from WriteWholeFile is dropped here; main names only the path when this fails.
bool WritePng(const std::string& path, const Picture& picture) {
  std::vector<uint8_t> bytes;
  std::string error;
  return EncodePng(picture, bytes) && WriteWholeFile(path, bytes, error);
}

// Lowest byte first: 102 in four bytes becomes 102, 0, 0, 0.
void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An icon directory whose entries are whole PNG files, as Windows reads them since
// Vista; a width or height of 256 is written as 0.
bool WriteIco(const std::string& path, const Picture& tree, std::string& error) {
  constexpr size_t Count = std::size(IcoSizes);
  std::vector<std::vector<uint8_t>> pictures;
  // All pictures are encoded before anything is laid out, because the directory at the front needs
  // each one's length and offset.
  for (int size : IcoSizes) {
    pictures.emplace_back();
    if (!EncodePng(Scale(tree, size), pictures.back())) {
      error = "cannot encode the " + std::to_string(size) + " x " + std::to_string(size) + " picture";
      return false;
    }
  }
  std::vector<uint8_t> out;
  PutLittle(out, 0, 2);   // reserved
  PutLittle(out, 1, 2);   // an icon, not a cursor
  PutLittle(out, Count, 2);
  // Picture data starts after the 6-byte header and one 16-byte entry per size: 6 + 16 * 6 = 102.
  // Each later offset adds the length of the picture before it.
  uint32_t offset = static_cast<uint32_t>(6 + 16 * Count);
  for (size_t i = 0; i < Count; ++i) {
    uint32_t side = static_cast<uint32_t>(IcoSizes[i] % 256);
    PutLittle(out, side, 1);
    PutLittle(out, side, 1);
    PutLittle(out, 0, 1);    // no palette
    PutLittle(out, 0, 1);    // reserved
    PutLittle(out, 1, 2);    // planes
    PutLittle(out, 32, 2);   // bits a pixel
    PutLittle(out, static_cast<uint32_t>(pictures[i].size()), 4);
    PutLittle(out, offset, 4);
    offset += static_cast<uint32_t>(pictures[i].size());
  }
  // Must follow the order of the entries with no gaps, or the offsets written above point at the
  // wrong bytes.
  for (const std::vector<uint8_t>& picture : pictures) out.insert(out.end(), picture.begin(), picture.end());
  return WriteWholeFile(path, out, error);
}

// The text is built whole in memory and handed over as bytes, so a failure leaves an existing
// header as it was.
bool WriteHeader(const std::string& path, const Picture& picture, std::string& error) {
  std::string text =
      "// Made by iconart from the sprite sheet: the window's icon, " + std::to_string(picture.Size) +
      " x " + std::to_string(picture.Size) + " ARGB.\n#pragma once\n\n#include <cstdint>\n\n"
      "constexpr int WindowIconSize = " + std::to_string(picture.Size) +
      ";\nconstexpr uint32_t WindowIconArgb[] = {\n";
  for (int i = 0; i < picture.Size * picture.Size; ++i) {
    const uint8_t* p = &picture.Rgba[static_cast<size_t>(i) * 4];
    char word[16];
    // Reorders R, G, B, A into one word with alpha on top: opaque red becomes 0xffff0000. The text
    // takes 11 characters and its end mark, which fits in word.
    std::snprintf(word, sizeof word, "0x%02x%02x%02x%02x,", p[3], p[0], p[1], p[2]);
    // Eight words a line, the first indented by four spaces and the last ending the line.
    text += (i % 8 == 0 ? "    " : " ") + std::string(word) + (i % 8 == 7 ? "\n" : "");
  }
  text += "};\n";
  return WriteWholeFile(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string header;
  std::string ico;
  if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
    Usage(stdout);
    return 0;
  }
  // Takes the option and its output file off the front, so that in all three forms the sprite
  // sheet is arguments[0].
  if (arguments.size() == 3 && (arguments[0] == "--header" || arguments[0] == "--ico")) {
    (arguments[0] == "--header" ? header : ico) = arguments[1];
    arguments.erase(arguments.begin(), arguments.begin() + 2);
  }
  bool single = !header.empty() || !ico.empty();
  // The count is tested first, so arguments[0] exists when its first character is looked at. A
  // leading dash is refused, so a mistyped option is not opened as a file. An empty FILE after an
  // option leaves single false with one argument, and so ends in the usage text too.
  if (arguments.size() != (single ? 1u : 2u) || arguments[0].rfind("-", 0) == 0) {
    Usage(stderr);
    return 2;
  }
  std::vector<uint8_t> file;
  std::string error;
  if (!ReadWholeFile(arguments[0], file, error)) {
    std::fprintf(stderr, "iconart: %s\n", error.c_str());
    return 1;
  }
  std::vector<uint8_t> sheet;
  uint8_t palette[768];
  if (!DecodePcx(file, sheet, palette, error)) {
    std::fprintf(stderr, "iconart: %s: %s\n", arguments[0].c_str(), error.c_str());
    return 1;
  }
  Picture tree = CutTree(sheet, palette);
  if (!header.empty()) {
    if (!WriteHeader(header, Scale(tree, WindowIconSize), error)) {
      std::fprintf(stderr, "iconart: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (!ico.empty()) {
    if (!WriteIco(ico, tree, error)) {
      std::fprintf(stderr, "iconart: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  // Each size is scaled from the cut tree itself, not from another size, so averaging losses do
  // not add up. The first failure stops the loop, and the sizes already written stay.
  for (int size : Sizes) {
    std::string name = std::to_string(size) + "x" + std::to_string(size);
    std::filesystem::path folder = std::filesystem::path(arguments[1]) / name / "apps";
    std::error_code failure;
    // With an error_code this does not throw on a file system error, and folders that already
    // exist are not a failure.
    std::filesystem::create_directories(folder, failure);
    std::string path = (folder / "xmasdemo.png").string();
    if (failure || !WritePng(path, Scale(tree, size))) {
      std::fprintf(stderr, "iconart: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
