/*
 * Records background files in the run's list under a positive channel number, or, for any other
 * number, writes the names held there to whichever of two output channels are open.
 */
#include "run3d/file_list.hpp"

#include "run3d/input_lines.hpp"
#include "run3d/run_state.hpp"

namespace tyx {

namespace {

// Channel 2 first, then channel 7, whatever the heading switch says.
void write_both(Session& session, std::string_view record) {
  for (int unit : {channel::info_box, channel::ray_output}) {
    if (session.units.is_open(unit)) session.units.write(unit, record);
  }
}

}  // namespace

void OPEN_FILE_LIST(Session& session, Run3DState& state, int channel_number, std::string_view name) {
  FileList& list = state.file_list;
  if (channel_number >= 1) {
    register_background_file(list, channel_number, name);
    return;
  }

  // With focusing active or a cathode kind set, nothing is written and the list keeps its entries.
  if (state.switches.focus_active != 0 || state.cathode.cathode_kind[cathode::active] != 0) return;
  write_both(session, "The following 'background' files have been re-used or created:");
  for (int k = 0; k < list.file_count; ++k) {
    write_both(session, fixed_text(list.file_name[static_cast<std::size_t>(k)], 128));
  }
  write_both(session, "Remember to delete these later, after the present simulation has been finished.");
  // The batch note goes out last, so "given above" refers to the names just listed; each unit is
  // tested here because these writes bypass write_both.
  if (session.flags.batch_mode != 0) {
    for (int unit : {channel::info_box, channel::ray_output}) {
      if (!session.units.is_open(unit)) continue;
      session.units.write(unit, "You are in batch mode, so only the processed dat file name is given above,\n"
                                "although other files with the same root-name have also been created.");
    }
  }
}

}  // namespace tyx
