// The guard of a batch run on rays that never end, for both programs.
// Nobody watches a batch run to press Stop, and a ray that no limit, test
// plane, electrode or final time will end in any reasonable number of steps
// (an orbit between two spheres, an electron held between two cylinders or
// gyrating in a field far too strong, a ray flying off towards limits and a
// final time far away) would run for ever. The guard measures each ray
// against the size of its system and its own motion, and stops the run,
// naming the ray and what it exceeded, when the ray
//
// - is held: it has travelled `held_transits` times the size of its system
//   (it goes round in a region it has long since covered) and, at its pace
//   so far, would take more than `steps_to_final` steps to reach its final
//   time (a ray held on purpose up to a nearer final time is traced to it);
// - creeps: after `creep_grace_steps` steps its pace would need more than
//   `steps_to_cross` steps to cross its system once (its speed or its steps
//   far too small), and more than `steps_to_final` steps to reach its final
//   time (a slow ray with a near final time, such as an electron of 1 m/s
//   gyrating for a microsecond, is traced to it);
// - flies away: it has left the electrodes far behind (at least
//   `first_check_sizes` times their size from their centre), recedes from
//   them, the change of its velocity over the last doublings of its
//   distance shows a field that falls off and can never turn it back, and
//   no limit of the rays, test plane that stops it or its final time lies
//   within `steps_to_final` of its longest steps (`RayEnds`);
// - has taken `most_steps` steps, whatever its path.
//
// The size of the system is the diagonal of the box that holds the
// electrodes (with their mirror images in the planes of symmetry), the
// ray's start and every point the ray has reached, so that a ray flying far
// to a distant test plane or limit carries its system with it: a ray that
// crosses its system once travels about one size, a mirror's ray two or
// three, an analyser's half orbit under two. The ray limits are not part of
// it: a limit far off that the ray never nears (1e29 mm) says nothing of
// where the ray goes. The measures are lengths, times, velocities and step
// counts of the ray alone, never the time a step takes, so a run ends alike
// on any machine (docs/rays2d.md, "The guard on endless rays, for both
// programs", says why none of them can stop a real ray).
//
// tyx3d passes its points (x, y, z) in mm; tyx2d passes (r or x, 0, z),
// its velocities (vr or vx, the azimuthal speed, vz) and, for a
// rotationally symmetric system, an x axis that reaches from -|r| to |r|.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/vec3.hpp"

namespace tyx {

struct SegmentTable;
struct ReflectionSymmetry;

// A box in space (mm). An axis marked symmetric (bit i of `symmetric` for
// axis i) reaches from -|c| to |c| of every coordinate c taken.
struct SpaceBox {
  std::array<double, 3> lo{1e30, 1e30, 1e30};
  std::array<double, 3> hi{-1e30, -1e30, -1e30};
  void take(double x, double y, double z, unsigned symmetric = 0) {
    take_axis(0, x, (symmetric & 1u) != 0);
    take_axis(1, y, (symmetric & 2u) != 0);
    take_axis(2, z, (symmetric & 4u) != 0);
  }
  bool empty() const { return lo[0] > hi[0] || lo[1] > hi[1] || lo[2] > hi[2]; }
  // The square of the diagonal (mm^2), 0 for an empty box.
  double diagonal2() const {
    if (empty()) return 0.0;
    const double dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    return dx * dx + dy * dy + dz * dz;
  }
  Vec3 centre() const { return {0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1]), 0.5 * (lo[2] + hi[2])}; }

 private:
  void take_axis(std::size_t i, double c, bool symmetric) {
    if (symmetric) {
      const double m = hi[i] > std::fabs(c) ? hi[i] : std::fabs(c);
      hi[i] = m;
      lo[i] = -m;
    } else {
      if (c < lo[i]) lo[i] = c;
      if (c > hi[i]) hi[i] = c;
    }
  }
};

// The box of the segment corners 1 to 3 of segments 1..`segment_count`,
// made symmetric about each coordinate plane x = 0, y = 0, z = 0 that is a
// plane of reflection (tyx3d's electrodes; the source check of the first
// ray of a set and the guard's system take it).
SpaceBox electrode_box(const SegmentTable& segments, int segment_count, const ReflectionSymmetry& reflection);

// What can end a ray besides the electrodes, for the guard's reach: the
// limits of the rays (positions in mm, velocities in m/s, and tyx3d's
// radius, rho or the distance from the origin with `spherical_radius`), the
// test planes that stop it (a x + b y + c z = d), its final time (ms) and
// its longest step (mm with `step_as_length`, else ms).
struct RayEnds {
  std::array<double, 3> position_low{-1e300, -1e300, -1e300};
  std::array<double, 3> position_high{1e300, 1e300, 1e300};
  std::array<double, 3> velocity_low{-1e300, -1e300, -1e300};
  std::array<double, 3> velocity_high{1e300, 1e300, 1e300};
  double radius_low = -1e300;
  double radius_high = 1e300;
  bool spherical_radius = false;
  std::vector<std::array<double, 4>> stop_planes;
  double final_time = 0.0;
  double longest_step = 0.0;
  bool step_as_length = true;
  // The fields do not depend on time (the total energy is kept).
  bool static_fields = true;
  // How the fields far from the electrodes fall off at the least: as the
  // inverse square of the distance (charges and currents in a bounded
  // region: tyx3d, tyx2d's rotationally symmetric systems), or as the
  // inverse distance (tyx2d's planar systems, whose strips are endless).
  int far_field_power = 2;
};

// What a ray exceeded.
enum class EndlessRay { none, held, creeping, flying_away, steps };

class EndlessRayGuard {
 public:
  // A path of twenty sizes of the system ...
  static constexpr double held_transits = 20.0;
  // ... with a final time more than a million steps off: the steps a ray
  // at the shortest maximum step the input allows, a millionth of the
  // electrodes' size, takes to cross them. A ray that flies away has none
  // of its ends within a million of its longest steps.
  static constexpr double steps_to_final = 1.0e6;
  // The steps a ray may take before its pace is judged: far beyond the
  // few dozen steps in which a ray's steps grow from its first to its
  // longest.
  static constexpr long long creep_grace_steps = 10000;
  // Ten times that million.
  static constexpr double steps_to_cross = 1.0e7;
  // Five times that million.
  static constexpr long long most_steps = 5000000;
  // The ray's distance from the centre of the electrodes is marked first at
  // one size of the electrodes and then at every doubling of it; from
  // the third mark on (four sizes and more) it may be judged to fly away.
  static constexpr double first_mark_sizes = 1.0;
  static constexpr double first_check_sizes = 4.0;

  // A ray that starts at `start` (mm) at time `t` (ms) in a system of box
  // `electrodes`; `symmetric` marks the axes of its points that reach from
  // -|c| to |c| (SpaceBox).
  void start(const SpaceBox& electrodes, const RayEnds& ends, const Vec3& start, double t, unsigned symmetric);
  // An accepted step of length `length` (mm) to `p` (mm) at time `t` (ms),
  // with velocity `v` (m/s), kinetic energy `kinetic` (eV) and potential
  // energy `potential_energy` (the charge number times the potential, eV)
  // there.
  void step(const Vec3& p, const Vec3& v, double length, double t, double kinetic, double potential_energy) {
    path_ += length;
    if (length > longest_length_) longest_length_ = length;
    const double dt = std::fabs(t - t_);
    if (dt > longest_time_) longest_time_ = dt;
    t_ = t;
    box_.take(p.x, p.y, p.z, symmetric_);
    if (far_on_) {
      const double dx = p.x - centre_.x, dy = p.y - centre_.y, dz = p.z - centre_.z;
      if (dx * dx + dy * dy + dz * dz > next_mark2_) mark(p, v, kinetic, potential_energy);
    }
  }
  // The verdict after `steps` accepted steps.
  EndlessRay verdict(long long steps) const;

  double path() const { return path_; }
  double system_size() const { return std::sqrt(box_.diagonal2()); }
  // The steps from the start to the final time at the pace so far.
  double steps_to_final_time(long long steps) const;
  // A ray that flies away: its distance from the centre of the electrodes
  // (mm), their size (mm) and the path of a million of its longest steps
  // (mm), where it was judged.
  double distance() const { return distance_; }
  double electrode_size() const { return electrode_size_; }
  double reach() const { return reach_; }

 private:
  // The ray's distance from the centre of the electrodes has doubled since
  // the last mark (or reached the first): the velocity change since then,
  // and the judgement of a ray that flies away.
  void mark(const Vec3& p, const Vec3& v, double kinetic, double potential_energy);
  bool out_of_reach(const Vec3& p, const Vec3& v, double change, double reach, double time_reach) const;

  SpaceBox box_;
  unsigned symmetric_ = 0;
  double path_ = 0.0;
  double t_start_ = 0.0, t_ = 0.0;
  double longest_length_ = 0.0, longest_time_ = 0.0;
  const RayEnds* ends_ = nullptr;
  // The far region: the centre and size of the electrodes, the square of
  // the distance of the next mark, the marks so far, the velocity and the
  // potential energy at the last mark, the velocity's change over the last
  // two stretches between marks, the potential energy at the mark before.
  bool far_on_ = false;
  Vec3 centre_{};
  double electrode_size_ = 0.0;
  double next_mark2_ = 0.0;
  int marks_ = 0;
  Vec3 v_mark_{};
  double potential_mark_ = 0.0;
  double change_ = 0.0, change_before_ = 0.0;
  double potential_before_ = 0.0;
  bool flying_away_ = false;
  double distance_ = 0.0, reach_ = 0.0;
};

// The stop of ray number `ray` after `steps` steps, naming what it exceeded
// ('\n'-separated lines for the information box, the ray output file and
// the error box).
std::string endless_ray_text(EndlessRay kind, int ray, long long steps, const EndlessRayGuard& guard);

}  // namespace tyx
