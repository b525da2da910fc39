// STAND-IN: see magnetic_field_standin.hpp.
#include "run3d/magnetic_field_standin.hpp"

namespace tyx::standin {

// Gives zeros for every point; notice_written belongs to the object, so each new
// MagneticFieldStandIn writes the notice again on its first call.
Vec3 MagneticFieldStandIn::BFIELD(const Vec3&) {
  if (!notice_written) {
    session.units.write(channel::info_box,
                        "(The magnetic field elements are not yet evaluated by this program: "
                        "the magnetic values below are zero.)");
    notice_written = true;
  }
  return {};
}

}  // namespace tyx::standin
