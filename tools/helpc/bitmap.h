// The pictures of the help text: Windows bitmap files (.bmp), uncompressed,
// 1, 4, 8 or 24 bits a pixel.
#ifndef TARN_TOOLS_HELPC_BITMAP_H
#define TARN_TOOLS_HELPC_BITMAP_H

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::helpc {

struct Bitmap {
  uint32_t Width = 0, Height = 0;
  uint16_t BitCount = 0;
  std::vector<uint8_t> Palette;  // blue, green, red, 0 for each colour
  std::vector<uint8_t> Bits;     // rows bottom up, each a multiple of 4 bytes
};

// The bitmap of a .bmp file's bytes; false with the reason when it is not
// one this reads.
bool DecodeBitmap(const std::vector<uint8_t> &file, Bitmap &bitmap, std::string &reason);

bool ReadBitmap(const std::string &path, Bitmap &bitmap, std::string &reason);

}  // namespace tarn::helpc

#endif
