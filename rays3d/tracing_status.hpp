// Line 2 of the status box while a ray set is traced, in both programs: the
// focus trial and the space-charge pass while they run, the ray and the rays
// of the set.
#pragma once

#include <string>
#include <string_view>

namespace tyx {

struct TracingStatus {
  int focus_run = 0;   // the focus trial as shown; 0 outside a focus optimisation
  int focus_runs = 0;  // the trials at most
  int iteration = 0;   // the space-charge pass; 0 on the first
  // The last pass of the iteration; 10000 (ray_pass::no_iteration) while
  // none is under way.
  int iterations = 10000;
  int ray = 0;
  int ray_count = 0;
  bool individual = false;  // a set of individual rays: the ray alone
};

// The line, 80 characters: "focus run", "space-charge run" and "ray" with
// their numbers, or `ray_word` ("Ray" in tyx3d, "Ray " in tyx2d) with the ray
// number and, for a generated set, " of" the count.
std::string tracing_status_line(const TracingStatus& s, std::string_view ray_word);

}  // namespace tyx
