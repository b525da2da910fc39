/*
 * Turns pictures into BMP bytes and back, with thin wrappers that write or read a whole file at
 * once. Writing builds the complete byte vector before any of it goes to disk; reading loads
 * everything and leaves it to the decoder to accept or refuse it. Header fields pass through
 * little-endian helpers at fixed offsets, so the machine's byte order does not matter.
 */
#include "platform/bitmap_file.hpp"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace tyx::gui {

namespace {

constexpr int file_header_size = 14;
constexpr int info_header_size = 40;

// Stores the low 16 bits, low byte first: 0x1234 becomes 34 12. The vector must already reach at +
// 1.
void put16(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}

void put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
}

std::uint32_t get16(const std::vector<unsigned char>& b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8);
}

std::uint32_t get32(const std::vector<unsigned char>& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | b[at + k];
  return v;
}

}  // namespace

std::vector<unsigned char> encode_bmp(const Image& image) {
  // Rounds a row up to a multiple of 4 bytes: width 5 needs 15, and (15 + 3) / 4 * 4 = 16. The
  // vector starts zeroed, so padding is never written explicitly.
  const std::size_t row_bytes = (static_cast<std::size_t>(image.width) * 3 + 3) / 4 * 4;
  const std::size_t pixel_bytes = row_bytes * image.height;
  const std::size_t offset = file_header_size + info_header_size;
  std::vector<unsigned char> b(offset + pixel_bytes, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, static_cast<std::uint32_t>(b.size()));
  put32(b, 10, static_cast<std::uint32_t>(offset));
  put32(b, 14, info_header_size);
  put32(b, 18, static_cast<std::uint32_t>(image.width));
  put32(b, 22, static_cast<std::uint32_t>(image.height));  // positive: bottom row first
  put16(b, 26, 1);   // planes
  put16(b, 28, 24);  // bits per pixel
  put32(b, 30, 0);   // no compression
  put32(b, 34, static_cast<std::uint32_t>(pixel_bytes));
  put32(b, 38, 2835);  // 72 dots per inch
  put32(b, 42, 2835);
  for (int y = 0; y < image.height; ++y) {
    const std::size_t row = offset + row_bytes * static_cast<std::size_t>(image.height - 1 - y);
    for (int x = 0; x < image.width; ++x) {
      const Rgb p = image.pixel(x, y);
      // BMP stores blue first, then green, then red.
      b[row + 3 * x] = p.b;
      b[row + 3 * x + 1] = p.g;
      b[row + 3 * x + 2] = p.r;
    }
  }
  return b;
}

std::optional<Image> decode_bmp(const std::vector<unsigned char>& b) {
  // The size test comes first, so every fixed header offset read below lies inside the vector.
  if (b.size() < file_header_size + info_header_size || b[0] != 'B' || b[1] != 'M') return std::nullopt;
  const std::uint32_t offset = get32(b, 10);
  const std::uint32_t header = get32(b, 14);
  if (header < info_header_size) return std::nullopt;
  const std::int32_t w = static_cast<std::int32_t>(get32(b, 18));
  // The sign carries the row order: a negative height means the top row comes first.
  const std::int32_t h_signed = static_cast<std::int32_t>(get32(b, 22));
  const std::uint32_t bits = get16(b, 28);
  const std::uint32_t compression = get32(b, 30);
  if (w <= 0 || h_signed == 0 || (bits != 24 && bits != 32) || (compression != 0 && compression != 3)) {
    return std::nullopt;
  }
  const bool bottom_up = h_signed > 0;
  const int h = bottom_up ? h_signed : -h_signed;
  const std::size_t bytes_pp = bits / 8;
  const std::size_t row_bytes = (static_cast<std::size_t>(w) * bytes_pp + 3) / 4 * 4;
  // Refuses a truncated file before any pixel is read; the last row must include its padding too.
  if (offset + row_bytes * static_cast<std::size_t>(h) > b.size()) return std::nullopt;
  Image img(w, h);
  for (int y = 0; y < h; ++y) {
    const std::size_t row = offset + row_bytes * static_cast<std::size_t>(bottom_up ? h - 1 - y : y);
    for (int x = 0; x < w; ++x) {
      const std::size_t at = row + bytes_pp * x;
      // In 32-bit files the fourth byte of each pixel is ignored.
      img.set_pixel(x, y, {b[at + 2], b[at + 1], b[at]});
    }
  }
  return img;
}

bool write_bmp(const std::string& path, const Image& image) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const std::vector<unsigned char> b = encode_bmp(image);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  // Flushing here makes an error in the buffered bytes show in the result.
  return static_cast<bool>(out.flush());
}

std::optional<Image> read_bmp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return decode_bmp(b);
}

}  // namespace tyx::gui
