#include "run3d/electrostatic_force.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

#include "common/fortran_format.hpp"

namespace tyx {

namespace {

constexpr int unit2 = channel::info_box;
constexpr int unit7 = channel::ray_output;

[[noreturn]] void range_stop(Session& session, MessageLines& lines, int first, int last, int number_of_segments) {
  static const fio::Format message(
      "('The option to calculate the net electrostatic force on ','selected segments',/,'is being used.',/,"
      "'The range of selected segments is',I6,' to',I6,/,'and the total number of segments is',I6,'.',/,"
      "'These numbers are inconsistent.')");
  CLEAR_S(lines);
  const std::string text = fio::write(message, first, last, number_of_segments);
  session.units.write(unit7, text);
  session.units.write(unit2, text);
  lines.set_records(1, text);
  STOP_MESSAGE2(session, lines);
}

}  // namespace

void ELECTROSTATIC_FORCE(Session& session, MessageLines& lines, FieldPointValues& field, int& first, int last,
                         int number_of_segments, const ReflectionSymmetry& reflection,
                         std::span<const double> charges, const SegmentTable& segments) {
  const bool exclude_images = first < 0;
  first = std::abs(first);
  // Segment numbers start at 1: a range from 0 would read before the table.
  if (first < 1 || first > last || last > number_of_segments) {
    range_stop(session, lines, first, last, number_of_segments);
  }

  // The window stays open until the sum is done; closing it does not stop it.
  std::unique_ptr<ProgressWindow> window =
      session.ui->open_progress("Net electrostatic force", "Calculating net force on selected segments", [] { return 1; });
  window->set_fraction(0.0);

  // F = sum of q E over the selected segments (and their images, whose
  // charges carry the product of the image signs). The field is added as
  // evaluated at the image point: the sum is the total force on the
  // selected segments together with their mirror images.
  Vec3 F{};
  const auto& count = reflection.image_count;
  const auto sign = [&](int p, int k) {
    return reflection.image_sign[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)];
  };
  for (int i = first; i <= last; ++i) {
    const Vec3 C = segments[i].vec(seg::centre);
    const double q = charges[static_cast<std::size_t>(i - 1)];
    if (reflection.reflection_present == 0 || exclude_images) {
      F += q * field.electric_field(C);
    } else {
      for (int ix = 0; ix < count[0]; ++ix) {
        const double x = ix == 0 ? C.x : -C.x;
        for (int iy = 0; iy < count[1]; ++iy) {
          const double y = iy == 0 ? C.y : -C.y;
          for (int iz = 0; iz < count[2]; ++iz) {
            const double z = iz == 0 ? C.z : -C.z;
            for (int ixy = 0; ixy < count[3]; ++ixy) {
              const Vec3 image = ixy == 0 ? Vec3{x, y, z} : Vec3{y, x, z};
              const double s = sign(3, ixy) * sign(2, iz) * sign(1, iy) * sign(0, ix);
              F += q * field.electric_field(image) * s;
            }
          }
        }
      }
    }
    window->set_fraction(static_cast<double>(i - first + 1) / static_cast<double>(last - first + 1));
  }
  window.reset();

  // Components below 1e-8 of the magnitude are rounding noise of the sum.
  const double M = std::sqrt(F.x * F.x + F.y * F.y + F.z * F.z);
  for (int j = 0; j < 3; ++j)
    if (std::fabs(F[j]) < 1.0e-8 * M) F[j] = 0.0;

  static const fio::Format with_images(
      "(/,/,'The x, y and z components of the net electrostatic force',/,'on segments ',I5,' to',I5,/,"
      "'(and all other segments related by symmetry planes) are:',/,1P,3E12.4,/,'in SI units, Newtons',/,/)");
  static const fio::Format without_images(
      "(/,/,'The x, y and z components of the net electrostatic force',/,'on segments ',I5,' to',I5,/,"
      "'(not including other segments related by symmetry planes) ','are:',/,1P,3E12.4,/,"
      "'in SI units, Newtons',/,/)");
  const fio::Format& result = exclude_images ? without_images : with_images;
  const fio::OutList values(first, last, F.x, F.y, F.z);
  session.units.write(unit2, result, values);
  session.units.write(unit7, result, values);
}

}  // namespace tyx
