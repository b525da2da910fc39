// What the tests of the bundled examples share: one example run by the
// built program in a scratch directory of its own, the ray output file read
// back line by line, and the closed form of the two-tube lens (the axial
// potential of two tubes with a linear gap and the paraxial ray equation
// integrated over it).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "platform/bitmap_file.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::examples_testing {

using testing::file_text;
using testing::ScratchDir;

constexpr double pi = std::numbers::pi;
constexpr double eps0 = 8.8541878128e-12;          // F/m
constexpr double electron_rest_energy = 510998.95;  // eV
constexpr double electron_mass = 9.1093837015e-31;  // kg
constexpr double elementary_charge = 1.602176634e-19;
constexpr double light_speed = 299792458.0;  // m/s

inline std::vector<double> numbers_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> row;
  double x = 0.0;
  while (in >> x) row.push_back(x);
  return row;
}

// One example run by the built program in a fresh directory: the data file
// copied there as a user would, the program (tyx3d, tyx2d) started on it
// without a display.
struct ExampleRun {
  ExampleRun(const std::string& example, const std::string& ray_file_name, const std::string& program = "tyx3d") {
    const std::filesystem::path source = std::filesystem::path(TYX_SOURCE_DIR) / "examples" / example;
    std::filesystem::copy_file(source, dir.path / example);
    original = file_text(source.string());
    // Under the leak checker of a sanitized build the list of suppressions
    // used would go to standard error, which must hold nothing else.
    const std::string command = "cd '" + dir.path.string() +
                                "' && LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0\" "
                                "env -u DISPLAY -u WAYLAND_DISPLAY '" +
                                std::string(TYX_BIN_DIR) + "/" + program + "' " + example +
                                " </dev/null >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    errors = file_text(dir.file("stderr.txt"));
    scratch = file_text(dir.file("scratch.tmp"));
    std::istringstream in(file_text(dir.file(ray_file_name)));
    for (std::string line; std::getline(in, line);) ray.push_back(line);
  }

  // Index of the `n`-th line (from 0) that begins with `start`, or -1.
  int find(const std::string& start, int n = 0) const {
    for (std::size_t i = 0; i < ray.size(); ++i)
      if (ray[i].rfind(start, 0) == 0 && n-- == 0) return static_cast<int>(i);
    return -1;
  }
  int find_last(const std::string& start) const {
    for (std::size_t i = ray.size(); i-- > 0;)
      if (ray[i].rfind(start, 0) == 0) return static_cast<int>(i);
    return -1;
  }
  // The rows of numbers from line `first` up to the first line without.
  std::vector<std::vector<double>> rows_from(int first) const {
    std::vector<std::vector<double>> out;
    for (std::size_t i = static_cast<std::size_t>(first); i < ray.size(); ++i) {
      std::vector<double> row = numbers_of(ray[i]);
      if (row.empty()) break;
      out.push_back(row);
    }
    return out;
  }
  // The rows of the `n`-th request of potentials along a line: x, y, z, V.
  std::vector<std::vector<double>> potentials_along_line(int n = 0) const {
    const int h = find("Potentials (volts) and coordinates at", n);
    return h < 0 ? std::vector<std::vector<double>>{} : rows_from(h + 5);
  }
  // The segment charges at the applied voltages (printing level a): per
  // segment its number, middle x, y, z (mm), charge and cumulative charge (C).
  std::vector<std::vector<double>> segment_charges() const {
    const int h = find_last("Number and middle coordinates of segment, charge, cumulative charge:");
    return h < 0 ? std::vector<std::vector<double>>{} : rows_from(h + 1);
  }
  // The rows of the summary at the 1st test plane: initial x, y, z, the
  // direction, energy and current, then final x, y, z (mm), vx, vy, vz (m/s)
  // and time (ms).
  std::vector<std::vector<double>> test_plane_summary() const {
    const int h = find("Summary information on rays at 1st test plane:");
    return h < 0 ? std::vector<std::vector<double>>{} : rows_from(h + 2);
  }

  ScratchDir dir;
  std::string original;  // the example as bundled
  int exit_code = -1;
  std::string errors;
  std::string scratch;  // the data as the data builder wrote it for the run
  std::vector<std::string> ray;
};

// The axial potential of two coaxial tubes of radius R with a gap g centred
// at z0, the first at V1 and the second at V2, the gap's wall potential
// rising linearly across it: V(z) = (V1 + V2)/2 + (V2 - V1)/pi times the
// integral over k of sin(k u) sinc(k g / 2) / (k I0(k R)), u = z - z0, and
// its first and second derivatives. The integrand falls as exp(-k R), so
// Simpson's rule up to k R = 60 is exact to rounding.
class TwoTubeAxialPotential {
 public:
  TwoTubeAxialPotential(double R, double g, double z0, double V1, double V2) : z0_(z0), V1_(V1), V2_(V2) {
    const double k_max = 60.0 / R;
    h_ = k_max / n_;
    for (int i = 0; i <= n_; ++i) {
      const double k = i * h_;
      const double sinc = i == 0 ? 1.0 : std::sin(k * g / 2) / (k * g / 2);
      const double simpson = (i == 0 || i == n_) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
      weight_.push_back(simpson * sinc / std::cyl_bessel_i(0.0, k * R));
    }
  }
  // V, dV/dz and d2V/dz2 at z (mm).
  std::array<double, 3> at(double z) const {
    const double u = z - z0_;
    std::array<double, 3> s{0, 0, 0};
    for (int i = 0; i <= n_; ++i) {
      const double k = i * h_;
      const double w = weight_[static_cast<std::size_t>(i)];
      s[0] += w * (i == 0 ? u : std::sin(k * u) / k);
      s[1] += w * std::cos(k * u);
      s[2] -= w * k * std::sin(k * u);
    }
    const double f = (V2_ - V1_) / pi * h_ / 3.0;
    return {(V1_ + V2_) / 2 + f * s[0], f * s[1], f * s[2]};
  }

 private:
  static constexpr int n_ = 1200;
  double z0_, V1_, V2_, h_ = 0.0;
  std::vector<double> weight_;
};

// The focus of a ray parallel to the axis at zs (mm) for electrons of
// kinetic energy T0 (eV) where the potential is 0, from the relativistic
// paraxial ray equation r'' = -(phi*'/2 phi*) r' - (1 + 2 eps phi) phi''/(4 phi*) r,
// phi* = phi (1 + eps phi), eps = 1 / (2 m c^2), integrated by RK4 to the
// field-free plane zt and continued straight to the axis.
inline double paraxial_focus(const TwoTubeAxialPotential& V, double T0, double zs, double zt) {
  const double eps = 1.0 / (2.0 * electron_rest_energy);
  auto slope = [&](double z, double r, double p, double& dr, double& dp) {
    const auto v = V.at(z);
    const double phi = T0 + v[0];
    const double phi_star = phi * (1 + eps * phi);
    const double phi_star_dash = v[1] * (1 + 2 * eps * phi);
    dr = p;
    dp = -phi_star_dash / (2 * phi_star) * p - (1 + 2 * eps * phi) * v[2] / (4 * phi_star) * r;
  };
  const int steps = 1180;
  const double h = (zt - zs) / steps;
  double r = 1.0, p = 0.0, z = zs;
  for (int i = 0; i < steps; ++i) {
    double k1r, k1p, k2r, k2p, k3r, k3p, k4r, k4p;
    slope(z, r, p, k1r, k1p);
    slope(z + h / 2, r + h / 2 * k1r, p + h / 2 * k1p, k2r, k2p);
    slope(z + h / 2, r + h / 2 * k2r, p + h / 2 * k2p, k3r, k3p);
    slope(z + h, r + h * k3r, p + h * k3p, k4r, k4p);
    r += h / 6 * (k1r + 2 * k2r + 2 * k3r + k4r);
    p += h / 6 * (k1p + 2 * k2p + 2 * k3p + k4p);
    z += h;
  }
  return zt - r / p;
}

// The picture `name` a run wrote, at least 100 pixels each way; a failed
// assertion when it is missing or smaller.
inline void read_run_picture(const ExampleRun& run, const std::string& name, gui::Image& picture) {
  const std::optional<gui::Image> read = gui::read_bmp(run.dir.file(name));
  ASSERT_TRUE(read.has_value()) << name;
  picture = *read;
  ASSERT_GT(picture.width, 100);
  ASSERT_GT(picture.height, 100);
}

// One integer per colour, for counting and comparing pixels.
inline int colour_key(gui::Rgb c) { return c.r * 65536 + c.g * 256 + c.b; }

}  // namespace tyx::examples_testing
