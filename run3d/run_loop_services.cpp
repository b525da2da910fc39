// The run loop's calls of `RunDriverServices` as a build without a
// space-charge library has them: space charge and the reflection of rays in
// symmetry planes stop the run with a message that says so, never a run
// that quietly goes on without them; the clock is the steady clock.
#include <chrono>

#include "common/message_lines.hpp"
#include "run3d/run_state.hpp"

namespace tyx {

namespace {

[[noreturn]] void not_available(Session& session, const char* what) {
  MessageLines lines;
  write_message_everywhere(session, lines, what);
  STOP_MESSAGE2(session, lines);
}

constexpr const char* no_space_charge =
    "Space charge is not available in this build.\n"
    "Run this input data file without space charge: put n in column 1\n"
    "of the space-charge line after the first ray set.";

}  // namespace

void RunDriverServices::ADD_SPACECHARGE(Session& session, Run3DState&, int&) {
  not_available(session, no_space_charge);
}

void RunDriverServices::REFLECT_IN_SYM(Session& session, Run3DState& state) {
  const std::array<int, 4>& s = state.pass.ray_symmetries;
  if (s[0] == 0 && s[1] == 0 && s[2] == 0 && s[3] == 0) return;
  not_available(session,
                "Reflections of rays in symmetry planes are not available in this build.\n"
                "Give 0 0 0 0 on the line of the symmetries of rays.");
}

void RunDriverServices::CALC_CHARGESC(Session& session, Run3DState&) { not_available(session, no_space_charge); }

void RunDriverServices::SPCH_DENSITY(Session& session, Run3DState&, int, int) {
  not_available(session, no_space_charge);
}

void RunDriverServices::reset_space_charge(Run3DState&) {}

SpaceChargeSnapshot RunDriverServices::space_charge_snapshot(const Run3DState&) { return {}; }

double RunDriverServices::clock_seconds() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

}  // namespace tyx
