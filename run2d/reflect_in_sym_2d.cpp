// The mirror images of the traced rays in the ray symmetry planes, so that
// the stored rays describe the whole beam for the plots and the reports.
#include <cmath>

#include "common/fortran_format.hpp"
#include "run2d/run_loop_2d.hpp"
#include "run3d/input_lines.hpp"

namespace tyx::run2d {

namespace {

// A first final value of 1e8 or more: the ray did not reach the first test line.
constexpr double ray_missed_marker = 1.0e8;

void report_full_point_table(Session& session, int printing_level, int output_headers) {
  if (printing_level < 0) return;
  const std::string head = "Plotting at the interactive stage will stop at a total of\n" +
                           fio::write("(I7,' ray steps')", stored_point_capacity) +
                           "\n(although the rays appear on the screen at the time that they are traced,\n";
  session.units.write(channel::info_box, head + "and information continues to be put in ray output file");
  if (output_headers != 0 && session.units.is_open(channel::ray_output)) {
    session.units.write(channel::ray_output, head + "and information continues to be put in the ray output file");
  }
}

}  // namespace

void REFLECT_IN_SYM(Session& session, MirroredRays2D& out, int ray_count, const std::vector<int>& ends,
                    std::vector<std::array<double, 4>>& points, OneBasedTable<double>& final_ray_values, double a,
                    double b, const std::array<int, 2>& ray_symmetries, int printing_level, int output_headers,
                    MessageLines& lines) {
  out.points_complete = 1;
  if (ray_symmetries[0] == 0 && ray_symmetries[1] == 0) {
    out.ray_count = ray_count;
    for (int i = 1; i <= ray_count; ++i) out.ends[static_cast<std::size_t>(i)] = ends[static_cast<std::size_t>(i - 1)];
    return;
  }
  const int images_1 = ray_symmetries[0] == 1 ? 2 : 1;
  const int images_z = ray_symmetries[1] == 1 ? 2 : 1;
  // The traced points stay where they are; the images follow them.
  points.resize(static_cast<std::size_t>(ray_count >= 1 ? ends[static_cast<std::size_t>(ray_count - 1)] : 0));
  int counter = 0;
  int mirrored = 0;
  for (int m1 = 1; m1 <= images_1; ++m1) {
    for (int mz = 1; mz <= images_z; ++mz) {
      const double s1 = m1 == 2 ? -1.0 : 1.0;
      const double sz = mz == 2 ? -1.0 : 1.0;
      for (int i = 1; i <= ray_count; ++i) {
        const int first = i == 1 ? 1 : ends[static_cast<std::size_t>(i - 2)] + 1;
        const int last = ends[static_cast<std::size_t>(i - 1)];
        for (int k = first; k <= last && out.points_complete == 1; ++k) {
          const std::array<double, 4> source = points[static_cast<std::size_t>(k - 1)];
          if (counter + 1 > stored_point_capacity) {
            out.points_complete = 0;
            counter = stored_point_capacity;
            report_full_point_table(session, printing_level, output_headers);
            break;
          }
          counter += 1;
          const std::array<double, 4> image{s1 * source[0], sz * source[1], source[2], source[3]};
          if (static_cast<std::size_t>(counter) > points.size()) {
            points.push_back(image);
          } else {
            points[static_cast<std::size_t>(counter - 1)] = image;
          }
        }
        if (out.points_complete != 1) continue;
        mirrored += 1;
        if (mirrored > most_mirrored_rays) {
          stop_with_message(session, lines,
                            "Number of rays after reflections is greater\n" +
                                fio::write("('than maximum allowed ',I7)", most_mirrored_rays) +
                                "\nSearch for \"maximum...\" in the Help menu.");
        }
        out.ends[static_cast<std::size_t>(mirrored)] = counter;
        double v1 = final_ray_values(1, i);
        double v2 = final_ray_values(2, i);
        // A ray that missed the line keeps its marker 1.0e10: negated it
        // would read as a crossing.
        const bool reached = v1 < ray_missed_marker;
        if (reached && m1 == 2 && std::abs(a) < 1.0e-5) v1 = -v1;
        if (reached && mz == 2 && std::abs(b) < 1.0e-5) v2 = -v2;
        final_ray_values(1, mirrored) = v1;
        final_ray_values(2, mirrored) = v2;
      }
    }
  }
  out.ray_count = mirrored;
}

}  // namespace tyx::run2d
