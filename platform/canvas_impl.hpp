// The Cairo side of a Canvas (private to the window layer).
#pragma once

#include <cairo.h>

#include "platform/canvas.hpp"

namespace tyx::gui {

struct Canvas::Impl {
  cairo_surface_t* surface = nullptr;  // owned
  cairo_t* cr = nullptr;               // owned
  int width = 0;
  int height = 0;
  bool is_image = true;  // false for a print page (PDF)
  WriteMode mode = WriteMode::normal;
  cairo_surface_t* mask = nullptr;  // exclusive-or mode: coverage of one shape
  bool changed = true;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl();

  // Prepares `cr` for pixel-exact drawing.
  void set_up_context();
  void release_mask();
};

}  // namespace tyx::gui
