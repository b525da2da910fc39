// The printing stand-in: a print job draws its pages into a PDF file.
//
// A job has pages of a fixed paper size; the drawing area of a page is
// measured in printer pixels at the job's resolution (A4 at 600 dots per inch
// gives 4960 x 7015 pixels), so the plotting code sizes its picture from the
// page as it would for a printer. `finish` closes the file and says where the
// output went.
#pragma once

#include <memory>
#include <string>

#include "platform/canvas.hpp"

namespace tyx::gui {

struct PaperSize {
  double width_mm = 210.0;
  double height_mm = 297.0;
};

// The drawing area of a page in printer pixels (x across, y down), as a
// job of this resolution and paper would have it; known before any file is
// made, so that a print can be set up and still be given up without a file.
Point page_pixels(int dots_per_inch = 600, PaperSize paper = {});

class PrintJob {
 public:
  explicit PrintJob(std::string path, int dots_per_inch = 600, PaperSize paper = {});
  ~PrintJob();
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // False when the file could not be created; `error()` then says why.
  bool ok() const;
  const std::string& error() const { return error_; }
  int dots_per_inch() const { return dpi_; }
  // Size of the drawing area of a page in printer pixels.
  int page_width() const;
  int page_height() const;
  // The page being drawn.
  Canvas& page();
  // Ends the page and starts the next one.
  void next_page();
  // Ends the last page and closes the file; returns the file's name ("" when
  // the job failed).
  std::string finish();

 private:
  std::string path_;
  int dpi_;
  PaperSize paper_;
  std::string error_;
  std::unique_ptr<Canvas> page_;
  bool opened_ = false;
  bool finished_ = false;
};

}  // namespace tyx::gui
