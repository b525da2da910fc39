/*
 * Draws pages into a PDF through cairo while callers work in printer pixels. The constructor sizes
 * the surface in points and scales its context to pixels, or else records an error and leaves the
 * job unopened. next_page and finish touch cairo only while ok() holds, and the destructor
 * finishes a job that nobody finished.
 */
#include "platform/print_job.hpp"

#include <cairo-pdf.h>

#include <utility>

#include "platform/canvas_impl.hpp"

namespace tyx::gui {

namespace {

constexpr double mm_per_inch = 25.4;
constexpr double points_per_inch = 72.0;

}  // namespace

Point page_pixels(int dots_per_inch, PaperSize paper) {
  const int dpi = dots_per_inch > 0 ? dots_per_inch : 600;
  return {static_cast<int>(paper.width_mm / mm_per_inch * dpi), static_cast<int>(paper.height_mm / mm_per_inch * dpi)};
}

PrintJob::PrintJob(std::string path, int dots_per_inch, PaperSize paper)
    : path_(std::move(path)), dpi_(dots_per_inch > 0 ? dots_per_inch : 600), paper_(paper) {
  const double w_pt = paper_.width_mm / mm_per_inch * points_per_inch;
  const double h_pt = paper_.height_mm / mm_per_inch * points_per_inch;
  cairo_surface_t* s = cairo_pdf_surface_create(path_.c_str(), w_pt, h_pt);
  // cairo reports failure through the status of the surface it returns, not through a null
  // pointer, so even a failed surface has to be destroyed.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    error_ = "cannot write the print file " + path_ + ": " +
             cairo_status_to_string(cairo_surface_status(s));
    cairo_surface_destroy(s);
    return;
  }
  auto d = std::make_unique<Canvas::Impl>();
  d->surface = s;
  d->cr = cairo_create(s);
  d->is_image = false;
  const Point size = page_pixels(dpi_, paper_);
  d->width = size.x;
  d->height = size.y;
  // One user unit becomes one printer pixel: at 600 dots per inch the factor is 72 / 600 = 0.12
  // points.
  cairo_scale(d->cr, points_per_inch / dpi_, points_per_inch / dpi_);
  d->set_up_context();
  page_ = std::make_unique<Canvas>(std::move(d));
  opened_ = true;
}

PrintJob::~PrintJob() {
  if (!finished_) finish();
}

bool PrintJob::ok() const { return opened_ && error_.empty(); }
int PrintJob::page_width() const { return page_ ? page_->width() : 0; }
int PrintJob::page_height() const { return page_ ? page_->height() : 0; }

Canvas& PrintJob::page() {
  if (!page_) page_ = std::make_unique<Canvas>(1, 1);  // a failed job draws into nothing
  return *page_;
}

void PrintJob::next_page() {
  if (ok()) cairo_show_page(page_->impl().cr);
}

std::string PrintJob::finish() {
  if (finished_) return ok() ? path_ : std::string();
  // Set before any output, so a second call or the destructor does not emit the last page again.
  finished_ = true;
  if (!ok()) return {};
  Canvas::Impl& d = page_->impl();
  cairo_show_page(d.cr);
  // Finishing writes out what is still pending, so the status is read after it.
  cairo_surface_finish(d.surface);
  if (cairo_surface_status(d.surface) != CAIRO_STATUS_SUCCESS) {
    error_ = "cannot write the print file " + path_;
    return {};
  }
  return path_;
}

}  // namespace tyx::gui
