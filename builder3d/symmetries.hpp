// Reflection symmetries of the electrode system and of the traced rays.
//
// The electrodes may be symmetric under reflection in the planes x=0, y=0,
// z=0 and x=y, and may be forced to six-fold (hexagonal) symmetry; under each
// reflection the applied voltages are symmetric (+1), antisymmetric (-1) or
// not reflected (0). These go into line 5 of the header. The traced rays may
// be reflected in chosen planes for display: the ray-symmetries line.
#pragma once

#include <array>
#include <string>

#include "builder3d/builder_ui.hpp"
#include "builder3d/text_lines.hpp"

namespace tyx::builder3d {

// Planes in the order of the file: yz (x=0), zx (y=0), xy (z=0), x=y.
inline constexpr int plane_count = 4;

struct symmetry_info {
  struct VoltageChoice {
    bool none = false;
    bool symmetric = false;
    bool antisymmetric = false;
  };
  std::array<VoltageChoice, plane_count> voltage{};
  std::array<int, plane_count> plane_value{};  // 0 none, 1 symmetric, -1 antisymmetric
  bool xy_diagonal_enabled = false;
  bool forced_hexagonal = false;
  bool hexagonal_sign_enabled = false;
  bool antisymmetric_sign_box = false;
  bool antisymmetric_sixfold = false;  // letter h
  bool symmetric_sixfold = false;      // letter H
  std::array<bool, plane_count> ray{};
  bool compounding_disabled = false;
};

// Header line 5: computes the plane values from the voltage choices and
// appends the line.
void write_symmetry_line(std::string& out, symmetry_info& symmetry);

// Reads header line 5 into `symmetry`.
void read_symmetry_line(const FileLine& line, symmetry_info& symmetry);

// Sets the voltage choices of every plane from its plane value.
void set_voltage_choices(symmetry_info& symmetry);

// The ray-symmetries line. Ray symmetries of planes without voltage
// reflection symmetry are cleared first, with a warning.
int write_symmetries(std::string& out, symmetry_info& symmetry, bool magnets_present, BuilderUi& ui);

// Reads the ray-symmetries line. Returns 1.
int read_symmetries(const FileLine& line, symmetry_info& symmetry, bool magnets_present);

// A ray-symmetries line that the run reads, read into `symmetry`, is noted
// on `cursor` when the builder would write it otherwise (the run refuses
// both): a number other than 0 or 1, which the builder writes as 1, or a ray
// symmetry in a plane without voltage reflection symmetry, which it clears.
void check_ray_symmetries(LineCursor& cursor, const FileLine& line, const symmetry_info& symmetry);

}  // namespace tyx::builder3d
