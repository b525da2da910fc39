// Bitmap (BMP) files: the picture files of the plots and of batch runs.
//
// Written as 24 bits per pixel, uncompressed, bottom row first, each row
// padded to a multiple of 4 bytes, with the 14-byte file header and the
// 40-byte information header. The reader takes uncompressed 24- and 32-bit
// files of either row order (it exists for tests and for pictures the
// program wrote itself).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/image.hpp"

namespace tyx::gui {

// The file image of a picture (what write_bmp writes).
std::vector<unsigned char> encode_bmp(const Image& image);
std::optional<Image> decode_bmp(const std::vector<unsigned char>& bytes);

// Writes the picture to `path`; false when the file cannot be written.
bool write_bmp(const std::string& path, const Image& image);
// Reads a picture; nothing when the file is missing or not a readable BMP.
std::optional<Image> read_bmp(const std::string& path);

}  // namespace tyx::gui
