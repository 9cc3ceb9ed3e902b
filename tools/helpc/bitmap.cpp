/*
 * Checks the bytes of a Windows bitmap file and copies its palette and pixel rows out for the help
 * compiler. ReadBitmap loads the whole file and hands it to DecodeBitmap, which tests the headers,
 * then the size, then the extents. The caller's bitmap is filled only after every test has passed,
 * so a refused file leaves it untouched.
 */
#include "bitmap.h"

#include <fstream>
#include <iterator>

namespace tarn::helpc {

namespace {

// Reads a little-endian number from its last byte down. There is no bounds check: callers stay
// inside the 54 header bytes whose presence is tested first.
uint32_t Le(const std::vector<uint8_t> &b, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | b[at + i];
  return value;
}

}  // namespace

bool DecodeBitmap(const std::vector<uint8_t> &file, Bitmap &bitmap, std::string &reason) {
  constexpr size_t kFileHeader = 14, kInfoHeader = 40;
  if (file.size() < kFileHeader + kInfoHeader || file[0] != 'B' || file[1] != 'M') {
    reason = "not a Windows bitmap file";
    return false;
  }
  const uint32_t bitsAt = Le(file, 10, 4);
  const uint32_t headerSize = Le(file, 14, 4);
  const auto width = static_cast<int32_t>(Le(file, 18, 4));
  const auto height = static_cast<int32_t>(Le(file, 22, 4));
  const uint32_t planes = Le(file, 26, 2), bitCount = Le(file, 28, 2), compression = Le(file, 30, 4);
  uint32_t colours = Le(file, 46, 4);
  if (headerSize < kInfoHeader || planes != 1 || compression != 0 ||
      (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24)) {
    reason = "only uncompressed bitmaps of 1, 4, 8 or 24 bits a pixel are read";
    return false;
  }
  // A negative height marks a top-down picture, which is refused here. The upper limit also keeps
  // rowBytes * height near 50 million at most.
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
    reason = "the bitmap's size is not one of a bottom-up picture up to 4096 pixels";
    return false;
  }
  // A count of 0 stands for the full palette, so 4 bits a pixel gives 16 colours.
  if (bitCount <= 8 && colours == 0) colours = 1u << bitCount;
  if (bitCount == 24) colours = 0;
  const size_t paletteAt = kFileHeader + headerSize;
  // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, 16 bytes.
  const size_t rowBytes = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
  const size_t bitsSize = rowBytes * static_cast<size_t>(height);
  if (colours > 256 || paletteAt + colours * 4 > file.size() || bitsAt < paletteAt + colours * 4 ||
      bitsAt + bitsSize > file.size()) {
    reason = "the bitmap file is cut short";
    return false;
  }
  bitmap.Width = static_cast<uint32_t>(width);
  bitmap.Height = static_cast<uint32_t>(height);
  bitmap.BitCount = static_cast<uint16_t>(bitCount);
  bitmap.Palette.assign(file.begin() + paletteAt, file.begin() + paletteAt + colours * 4);
  bitmap.Bits.assign(file.begin() + bitsAt, file.begin() + bitsAt + bitsSize);
  return true;
}

bool ReadBitmap(const std::string &path, Bitmap &bitmap, std::string &reason) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = "the picture file cannot be read: " + path;
    return false;
  }
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!DecodeBitmap(file, bitmap, reason)) {
    reason = path + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace tarn::helpc
