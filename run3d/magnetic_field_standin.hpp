// STAND-IN for the magnetic field routine `BFIELD`, until the evaluation of
// the magnetic field elements is part of the program: it gives zero flux
// density (and zero vector potential) everywhere, and says so once in the
// information box, so that a user never takes the zeros for a result.
#pragma once

#include "common/session.hpp"
#include "common/vec3.hpp"

namespace tyx::standin {

struct MagneticFieldStandIn {
  explicit MagneticFieldStandIn(Session& s) : session(s) {}

  // Flux density (T) at a point (mm): zero.
  Vec3 BFIELD(const Vec3& point);

  Session& session;
  bool notice_written = false;
};

}  // namespace tyx::standin
