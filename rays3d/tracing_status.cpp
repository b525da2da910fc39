/*
 * Builds the status text by testing the pass and trial counters from the most specific combination
 * down to a plain ray number, then pads it to a fixed width.
 */
#include "rays3d/tracing_status.hpp"

#include "common/fortran_format.hpp"
#include "rays3d/ray_set_lines.hpp"
#include "records3d/ray_pass_records.hpp"

namespace tyx {

std::string tracing_status_line(const TracingStatus& s, std::string_view ray_word) {
  std::string text;
  if (s.iteration >= 1 && s.focus_run != 0) {
    text = fio::write("('focus run',I3,1X,' of',I4,', space-charge run',I3,1X,' of',I3,1X,', ray',I4,' of',I4)",
                      s.focus_run, s.focus_runs, s.iteration, s.iterations, s.ray, s.ray_count);
  } else if (s.iteration >= 1 && s.iterations == ray_pass::no_iteration) {
    // No last pass is known here, so the text leaves out its " of" part rather than show the
    // marker value as a count.
    text = fio::write("('space-charge run',I4,', ray',I4,' of',I4)", s.iteration, s.ray, s.ray_count);
  } else if (s.iteration >= 1) {
    text = fio::write("('space-charge run',I4,' of',I4,', ray',I4,' of',I4)", s.iteration, s.iterations, s.ray,
                      s.ray_count);
  } else if (s.focus_run != 0) {
    text = fio::write("('focus run',I4,' of',I4,', ray',I4,' of',I4)", s.focus_run, s.focus_runs, s.ray, s.ray_count);
  } else if (s.individual) {
    text = std::string(ray_word) + fio::write("(I4)", s.ray);
  } else {
    // Numbers are right-justified in four columns: "Ray" with ray 7 of 120 gives "Ray   7 of 120".
    text = std::string(ray_word) + fio::write("(I4,' of',I4)", s.ray, s.ray_count);
  }
  return padded_text(text, 80);
}

}  // namespace tyx
