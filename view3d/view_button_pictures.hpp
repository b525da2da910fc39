// The pictures of the rotate and shift buttons of the "3D view" panel, in
// their three states (off, on, pressed). Each picture says what its button
// does: the axis and the sign of the step ("z+", "x-", ...) under a curved
// arrow for a rotation (anticlockwise for +, clockwise for -) or a straight
// arrow for a shift (to the left for -, to the right for +).
#pragma once

#include <array>
#include <string>

#include "platform/image.hpp"

namespace tyx::view3d {

// Side of a button picture in pixels.
inline constexpr int button_picture_side = 32;

// The axis and sign of rotate button k (1..6): "z+", "x-", "z-", "y-",
// "x+", "y+", the turn that button makes.
std::string rotate_button_label(int k);
// The axis ('x', 'y', 'z') and sign (-1 the first button of a row, +1 the
// second) of a shift button.
std::string shift_button_label(char axis, int sign);

std::array<gui::Image, 3> rotate_button_pictures(int k);
std::array<gui::Image, 3> shift_button_pictures(char axis, int sign);

}  // namespace tyx::view3d
