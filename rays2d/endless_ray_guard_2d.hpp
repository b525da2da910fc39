// The guard of a batch run on rays that never end. Nobody watches a batch
// run to press Stop, and a ray that no limit, test line, electrode or final
// time will end in any reasonable number of steps (an orbit between two
// spheres, an electron held between two cylinders, an electron of 1 m/s
// gyrating in a magnetic field, a final time and ray limits far off) would
// run for ever. The guard measures each ray against the size of its system
// and stops the run, naming the ray and what it exceeded, when the ray
//
// - is held: it has travelled `held_transits` times the size of its system
//   (it goes round in a region it has long since covered) and, at its pace
//   so far, would take more than `held_steps_to_final` steps to reach its
//   final time (a ray held on purpose up to a nearer final time is traced
//   to it);
// - creeps: after `creep_grace_steps` steps its pace would need more than
//   `steps_to_cross` steps to cross its system once (its speed or its steps
//   far too small);
// - has taken `most_steps` steps, whatever its path.
//
// The size of the system is the diagonal of the box (r or x, and z, in mm)
// that holds the electrodes (with their mirror images in a symmetry plane;
// a rotationally symmetric system reaching from -r to r), the ray's start
// and every point the ray has reached, so that a ray flying far from the
// electrodes to a distant test line or limit carries its system with it: a
// ray that crosses its system once travels about one size, a mirror's ray
// two or three, an analyser's half orbit under two. The ray limits are not
// part of it: a limit far off that the ray never nears (1e29 mm) says
// nothing of where the ray goes. The measures are lengths, times and step
// counts of the ray alone, never the time a step takes, so a run ends alike
// on any machine (docs/rays2d.md, "Bounds of a batch run").
#pragma once

#include <string>
#include <vector>

#include "rays2d/step_tests2d.hpp"

namespace tyx::rays2d {

// A box in the plane of the system (mm).
struct PlaneBox2D {
  double r_min = 1e30, r_max = -1e30, z_min = 1e30, z_max = -1e30;
  // Takes the point (r, z); a rotationally symmetric box (`rotational`)
  // reaches from -|r| to |r|.
  void take(double r, double z, bool rotational);
  double diagonal() const;
};

// The box of the electrodes of a call: the segments' ends, mirrored in the
// planes of symmetry (r or x = 0 with `reflect_r`, z = 0 with `reflect_z`);
// `geometry_kind` 'c' is rotationally symmetric.
PlaneBox2D electrode_box(const std::vector<SegmentEnds2D>& segments, int reflect_r, int reflect_z,
                         char geometry_kind);

// What a ray exceeded.
enum class EndlessRay { none, held, creeping, steps };

class EndlessRayGuard2D {
 public:
  // A path of twenty sizes of the system ...
  static constexpr double held_transits = 20.0;
  // ... with a final time more than a million steps off (the steps a ray
  // at the shortest maximum step the input allows, a millionth of the
  // electrodes' size, takes to cross them).
  static constexpr double held_steps_to_final = 1.0e6;
  // The steps a ray may take before its pace is judged (tyx3d's bound on
  // all the steps of a ray).
  static constexpr long long creep_grace_steps = 50000;
  // Ten times that million.
  static constexpr double steps_to_cross = 1.0e7;
  // Five times that million.
  static constexpr long long most_steps = 5000000;

  // A ray that starts at (r, z) at time `t` (ms) towards `final_time` in a
  // system of box `electrodes`.
  void start(const PlaneBox2D& electrodes, double r, double z, double t, double final_time, bool rotational);
  // An accepted step of length `length` (mm) to (r, z) at time `t`.
  void step(double r, double z, double length, double t, bool rotational) {
    path_ += length;
    t_ = t;
    box_.take(r, z, rotational);
  }
  // The verdict after `steps` accepted steps.
  EndlessRay verdict(long long steps) const;

  double path() const { return path_; }
  double system_size() const { return box_.diagonal(); }
  // The steps from the start to the final time at the pace so far.
  double steps_to_final_time(long long steps) const;

 private:
  PlaneBox2D box_;
  double path_ = 0.0;
  double t_start_ = 0.0, t_ = 0.0, t_final_ = 0.0;
};

// The stop of ray number `ray` after `steps` steps, naming what it exceeded
// ('\n'-separated lines for the information box, the ray output file and
// the error box).
std::string endless_ray_text(EndlessRay kind, int ray, long long steps, const EndlessRayGuard2D& guard);

}  // namespace tyx::rays2d
