#include "frame3d/quick_view.hpp"

#include "builder3d/data_builder.hpp"
#include "frame3d/run_command.hpp"
#include "frame3d/tyx3d_state.hpp"

namespace tyx::frame3d {

namespace {

// The two quick-view flags, set for one run and cleared when it is left,
// however that happens (an error unwinds through RUN in batch mode).
class QuickViewFlags {
 public:
  explicit QuickViewFlags(Tyx3dState& s) : s_(s) { set(1); }
  ~QuickViewFlags() { set(0); }
  QuickViewFlags(const QuickViewFlags&) = delete;
  QuickViewFlags& operator=(const QuickViewFlags&) = delete;

 private:
  void set(int on) {
    s_.builder.no_save = on != 0;
    s_.builder_settings.word[builder3d::view_only_run_word] = on;
    if (on == 0) s_.session.flags.view_only_run = 0;
  }
  Tyx3dState& s_;
};

}  // namespace

int view_electrodes(Tyx3dState& s) {
  if (builder3d::save_view_file(s.builder) == 0) {
    s.builder.ui.warning("Warning, unable to create temporary file\nscratch.tmp\nwhen viewing the electrodes.");
    return 1;
  }
  const QuickViewFlags flags(s);
  RUN(s);
  return 1;
}

}  // namespace tyx::frame3d
