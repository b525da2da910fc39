/*
 * Renders OpenGL into a memory buffer that the object owns. The constructor creates the context
 * but binds nothing, so make_current must come before any drawing. OSMesa holds the raw address
 * and size of the buffer, and read copies its pixels out without alpha.
 */
#include "platform/offscreen_gl.hpp"

#include <GL/osmesa.h>

#include <algorithm>
#include <stdexcept>

namespace tyx::gui {

OffscreenGl::OffscreenGl(int width, int height, int depth_bits)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {
  context_ = OSMesaCreateContextExt(OSMESA_RGBA, depth_bits, 0, 0, nullptr);
  if (!context_) throw std::runtime_error("cannot create an off-screen OpenGL context");
  buffer_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
}

OffscreenGl::~OffscreenGl() {
  if (!context_) return;
  // A context still current keeps its framebuffer alive after destruction.
  if (OSMesaGetCurrentContext() == static_cast<OSMesaContext>(context_)) {
    OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
  }
  OSMesaDestroyContext(static_cast<OSMesaContext>(context_));
}

void OffscreenGl::resize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  buffer_.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
  // The assignment may have moved the storage, so a current context must be bound to the new
  // address; any other context gets it at its next make_current.
  if (OSMesaGetCurrentContext() == static_cast<OSMesaContext>(context_)) make_current();
}

void OffscreenGl::make_current() {
  if (!OSMesaMakeCurrent(static_cast<OSMesaContext>(context_), buffer_.data(), GL_UNSIGNED_BYTE,
                         width_, height_)) {
    throw std::runtime_error("cannot make the off-screen OpenGL context current");
  }
  if (glGetString(GL_VERSION) == nullptr) {
    throw std::runtime_error(
        "OpenGL calls do not reach the off-screen context: link libOSMesa before libGL");
  }
}

Image OffscreenGl::read() {
  if (OSMesaGetCurrentContext() == static_cast<OSMesaContext>(context_)) glFinish();
  Image img(width_, height_);
  for (int y = 0; y < height_; ++y) {
    // Turns the rows over: with height 4, image row 0 comes from buffer row 3.
    const unsigned char* row = buffer_.data() + static_cast<std::size_t>(height_ - 1 - y) * width_ * 4;
    for (int x = 0; x < width_; ++x) img.set_pixel(x, y, {row[4 * x], row[4 * x + 1], row[4 * x + 2]});
  }
  return img;
}

}  // namespace tyx::gui
