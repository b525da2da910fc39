// The producer of a cathode set's rays: `CATHODE_TRAJ` of the cathode
// set-up on the run's segment table, with the pass's random numbers; the
// other sources are those given.
//
// Before the set-up of a the or us1 set the charges behind the real
// segments (the virtual cathode segments of an earlier set) are cleared.
// The set-up rewrites the virtual segments behind the real ones and has the
// field library's segment cache take the table anew.
#pragma once

#include <random>

#include "fields3d/segment_cache.hpp"
#include "geometry3d/segment_tables.hpp"
#include "rays3d/ray_set_sources.hpp"
#include "spacecharge3d/cathode_setup.hpp"

namespace tyx {

// The random numbers of the cathode thermal starts: a generator of their
// own, seeded as the set-up asks (the same sequence for the same seed).
class PassCathodeRandom : public CathodeRandom {
 public:
  void seed(int value) override { engine_.seed(static_cast<std::uint64_t>(static_cast<std::int64_t>(value) + 65536)); }
  void seed_from_clock() override;
  double uniform() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

 private:
  std::mt19937_64 engine_;
};

struct CathodeSourceServices {
  SegmentTable& segments;
  CathodeRandom& random;
  SegmentCache* segment_cache = nullptr;
  int batch_mode = 0;
};

class CathodeRaySetSources : public RaySetSources {
 public:
  CathodeRaySetSources(RaySetSources& others, CathodeSourceServices services)
      : others_(others), services_(services) {}

  void ROUND_BEAM(Session& session, TracerRecords& records) override { others_.ROUND_BEAM(session, records); }
  void RECTANGULAR_BEAM(Session& session, TracerRecords& records) override {
    others_.RECTANGULAR_BEAM(session, records);
  }
  void LENS_TRAJ(Session& session, TracerRecords& records) override { others_.LENS_TRAJ(session, records); }
  void CATHODE_TRAJ(Session& session, TracerRecords& records) override;
  void LOADCATHODE(Session& session, TracerRecords& records) override { others_.LOADCATHODE(session, records); }

  // The virtual cathode segments of the last set-up.
  int virtual_count() const { return virtual_count_; }

 private:
  RaySetSources& others_;
  CathodeSourceServices services_;
  int virtual_count_ = 0;
};

}  // namespace tyx
