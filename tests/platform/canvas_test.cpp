/*
 * Checks drawing, BMP files and PDF print jobs by looking at single pixels, pixel counts and
 * stored bytes. The drawing tests paint on a Canvas in memory and read it back through pixel(),
 * image() or copy_area(). The bitmap tests send an Image through encoding and decoding, either in
 * memory or through a file in a TempDir. The print tests draw on the pages of a job, finish it,
 * and then read the file as plain bytes. The tests share no objects, so they can run alone or in
 * another order.
 */
#include "platform/canvas.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/bitmap_file.hpp"
#include "platform/print_job.hpp"

namespace tyx::gui {
namespace {

namespace fs = std::filesystem;

// A fresh directory of its own for each test that writes files.
class TempDir {
 public:
  // The suite and test names make the path, so two tests of one run do not meet in it. The removal
  // comes first because a run that was killed leaves its directory behind. Two processes running
  // the same test at once would share the path.
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() / ("tyx_platform_" + std::string(info->test_suite_name()) + "_" + info->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// Counts exact matches over the whole canvas, each comparison adding 0 or 1. A test that compares
// the count with an expected number also catches stray pixels that single pixel checks would miss.
int count_colour(const Canvas& c, Rgb colour) {
  int n = 0;
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) n += c.pixel(x, y) == colour;
  }
  return n;
}

TEST(Canvas, LinesAndRectanglesIncludeTheirEndPixels) {
  Canvas c(20, 20);
  c.line(2, 3, 9, 3, colour::red);
  EXPECT_EQ(c.pixel(2, 3), colour::red);
  EXPECT_EQ(c.pixel(9, 3), colour::red);
  EXPECT_EQ(c.pixel(10, 3), colour::white);
  EXPECT_EQ(c.pixel(1, 3), colour::white);
  // Both ends count: x runs from 2 to 9, which is 9 - 2 + 1 = 8 pixels.
  EXPECT_EQ(count_colour(c, colour::red), 8);

  Canvas r(20, 20);
  r.rectangle(2, 2, 6, 5, colour::blue);  // outline: 5 x 4 pixels, 14 on the border
  EXPECT_EQ(count_colour(r, colour::blue), 14);
  EXPECT_EQ(r.pixel(6, 5), colour::blue);
  EXPECT_EQ(r.pixel(4, 3), colour::white);

  Canvas f(20, 20);
  f.fill_rectangle(6, 5, 2, 2, colour::green);  // corners in any order
  // The corners span x 2 to 6 and y 2 to 5, both ends included, so 5 x 4 = 20 pixels.
  EXPECT_EQ(count_colour(f, colour::green), 20);

  Canvas p(20, 20);
  p.line(4, 4, 4, 4, colour::black);  // a line of one point is one pixel
  EXPECT_EQ(count_colour(p, colour::black), 1);
}

TEST(Canvas, FilledShapesCoverTheirInside) {
  Canvas c(40, 40);
  const std::array<Point, 4> square{{{5, 5}, {25, 5}, {25, 25}, {5, 25}}};
  c.fill_polygon(square, colour::red);
  EXPECT_EQ(c.pixel(15, 15), colour::red);
  EXPECT_EQ(c.pixel(30, 30), colour::white);
  // Centre (15, 15) with radii of 4: the top edge is at y = 15 - 4 = 11, and (22, 15) lies 7 away
  // and keeps the polygon's red.
  c.fill_ellipse(15, 15, 4, 4, colour::blue);
  EXPECT_EQ(c.pixel(15, 15), colour::blue);
  EXPECT_EQ(c.pixel(15, 11), colour::blue);
  EXPECT_EQ(c.pixel(22, 15), colour::red);
  // An outline of radius 8 passes through x = 15 + 8 = 23 and y = 15 - 8 = 7.
  c.ellipse(15, 15, 8, 8, colour::black);
  EXPECT_EQ(c.pixel(23, 15), colour::black);
  EXPECT_EQ(c.pixel(15, 7), colour::black);
}

TEST(Canvas, ExclusiveOrDrawnTwiceRestoresThePicture) {
  Canvas c(30, 30);
  // The fill ends at x = 14, so the rectangle drawn next crosses both coloured and white ground.
  c.fill_rectangle(0, 0, 14, 29, Rgb{10, 200, 30});
  const Image before = c.image();
  c.set_write_mode(WriteMode::exclusive_or);
  c.rectangle(5, 5, 20, 20, Rgb{255, 0, 255});
  // The colour's zero green leaves 200 alone, while 255 inverts red to 245 and blue to 225. On
  // white the same drawing gives (0, 255, 0).
  EXPECT_EQ(c.pixel(5, 5), (Rgb{10 ^ 255, 200, 30 ^ 255}));
  EXPECT_EQ(c.pixel(20, 20), (Rgb{0, 255, 0}));
  c.rectangle(5, 5, 20, 20, Rgb{255, 0, 255});
  EXPECT_EQ(c.image(), before);
  // Black under exclusive-or would change nothing, since x ^ 0 = x, so the last check also proves
  // that the mode was switched back.
  c.set_write_mode(WriteMode::normal);
  c.rectangle(5, 5, 20, 20, colour::black);
  EXPECT_EQ(c.pixel(5, 5), colour::black);
}

TEST(Canvas, CopyAreaIncludesBothCorners) {
  Canvas c(900, 900);
  // A single pixel in the far corner, which a copy ending at 799 would lose.
  c.fill_rectangle(800, 800, 800, 800, colour::red);
  const Image part = c.copy_area(0, 0, 800, 800);
  EXPECT_EQ(part.width, 801);
  EXPECT_EQ(part.height, 801);
  EXPECT_EQ(part.pixel(800, 800), colour::red);
}

TEST(Canvas, ResizeKeepsWhatStillFits) {
  Canvas c(10, 10);
  c.fill_rectangle(0, 0, 9, 9, colour::blue);
  c.resize(20, 5);
  EXPECT_EQ(c.width(), 20);
  EXPECT_EQ(c.height(), 5);
  // Column 9 of row 4 is the last old pixel inside the new height of 5; column 15 did not exist
  // before and comes up white.
  EXPECT_EQ(c.pixel(9, 4), colour::blue);
  EXPECT_EQ(c.pixel(15, 2), colour::white);
}

TEST(BitmapFile, RegionPictureReadsBackWithTheSamePixels) {
  TempDir dir;
  Canvas c(37, 21);  // odd width: rows are padded to 4 bytes
  c.line(0, 0, 36, 20, colour::red);
  c.fill_rectangle(3, 10, 12, 18, Rgb{1, 2, 3});
  c.text("TYX", 15, 2, colour::blue);
  const std::string path = dir.file("picture.bmp");
  ASSERT_TRUE(write_bmp(path, c.image()));
  const auto back = read_bmp(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, c.image());
}

TEST(BitmapFile, IsTwentyFourBitsBottomRowFirst) {
  Image img(3, 2, colour::white);
  // Three different values, so that a swapped channel order shows in the bytes checked below.
  img.set_pixel(0, 1, Rgb{10, 20, 30});  // bottom-left pixel
  const std::vector<unsigned char> b = encode_bmp(img);
  ASSERT_EQ(b.size(), 54u + 2u * 12u);  // rows of 9 bytes padded to 12
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(b[14], 40);       // information header size
  EXPECT_EQ(b[28], 24);       // bits per pixel
  EXPECT_EQ(b[22], 2);        // positive height: bottom row first
  EXPECT_EQ(b[54], 30);       // first stored pixel: bottom-left, blue first
  EXPECT_EQ(b[55], 20);
  EXPECT_EQ(b[56], 10);
}

TEST(BitmapFile, ReadsTopDownFilesAndRefusesOthers) {
  Image img(2, 2, colour::black);
  img.set_pixel(1, 0, colour::red);
  std::vector<unsigned char> b = encode_bmp(img);
  // Turn it into a top-down file: negative height, rows swapped.
  const std::int32_t h = -2;
  // The four bytes from offset 22 hold the height. They are copied in the machine's own byte
  // order, which agrees with the file's on a little-endian machine.
  std::memcpy(&b[22], &h, 4);
  // A row is 2 x 3 = 6 bytes padded to 8, so the two rows are bytes 54 to 61 and 62 to 69.
  std::swap_ranges(b.begin() + 54, b.begin() + 62, b.begin() + 62);
  const auto back = decode_bmp(b);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->pixel(1, 0), colour::red);
  // The signature is right, but the data ends long before a full header.
  EXPECT_FALSE(decode_bmp({'B', 'M', 0}).has_value());
  EXPECT_FALSE(read_bmp("/nonexistent/none.bmp").has_value());
}

TEST(PrintJob, WritesAPdfFileOfTheGivenPages) {
  TempDir dir;
  const std::string path = dir.file("print.pdf");
  PrintJob job(path, 600);
  ASSERT_TRUE(job.ok()) << job.error();
  // 210 mm / 25.4 x 600 = 4960.6 and 297 mm / 25.4 x 600 = 7015.7: the size is cut down to whole
  // dots, not rounded.
  EXPECT_EQ(job.page_width(), 4960);   // A4 at 600 dots per inch
  EXPECT_EQ(job.page_height(), 7015);
  job.page().rectangle(100, 100, 4700, 4700, colour::black);
  job.page().text("page 1", 200, 200, colour::black, {.size_px = 100});
  job.next_page();
  job.page().draw_image(Image(50, 50, colour::red), 0, 0);
  // finish() has to come before the file is read. It gives the path on success and an empty string
  // for a failed job.
  EXPECT_EQ(job.finish(), path);
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(content.rfind("%PDF", 0), 0u);
  EXPECT_NE(content.find("/Count 2"), std::string::npos);
}

TEST(PrintJob, ReportsAFileThatCannotBeWritten) {
  PrintJob job("/nonexistent-dir/print.pdf");
  EXPECT_FALSE(job.ok());
  EXPECT_FALSE(job.error().empty());
  job.page().line(0, 0, 10, 10, colour::black);  // drawing into a failed job does nothing
  EXPECT_EQ(job.finish(), "");
}

}  // namespace
}  // namespace tyx::gui
