// An OpenGL 1.1 rendering context without a window (OSMesa): the 3D view in
// tests and batch runs, and the page picture of a 3D print.
//
// OpenGL calls go to whichever context was made current last. The program's
// OpenGL calls reach OSMesa only when libOSMesa comes before libGL in the
// program's list of shared libraries; the platform library arranges that
// (see platform/CMakeLists.txt), and `make_current` reports if it does not.
#pragma once

#include <vector>

#include "platform/image.hpp"

namespace tyx::gui {

class OffscreenGl {
 public:
  // A context with an RGBA colour buffer of width x height pixels and a depth
  // buffer of `depth_bits` bits.
  OffscreenGl(int width, int height, int depth_bits = 16);
  ~OffscreenGl();
  OffscreenGl(const OffscreenGl&) = delete;
  OffscreenGl& operator=(const OffscreenGl&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // New buffer size (contents undefined until drawn again).
  void resize(int width, int height);
  // Makes this context the current one. Throws std::runtime_error when the
  // context cannot be made current or OpenGL calls do not reach it.
  void make_current();
  // Waits for drawing to finish and returns the colour buffer, top row first.
  Image read();

 private:
  void* context_ = nullptr;  // OSMesaContext
  int width_ = 0;
  int height_ = 0;
  std::vector<unsigned char> buffer_;  // RGBA, bottom row first
};

}  // namespace tyx::gui
