#include "fields3d/charge_progress_window.hpp"

#include "geometry3d/processed_data_file.hpp"

namespace tyx {

int CLOSE_CALCULATION(Session& session) {
  if (session.flags.charge_progress >= 0.999) return 0;
  session.flags.charge_cancel = 1;
  // A close call-back must not unwind through the window layer: the file is
  // spoiled as far as it can be, and the solution stops at its next test.
  fio::Units& units = session.units;
  if (units.is_open(channel::processed_data)) {
    units.rewind(channel::processed_data);
    units.write(channel::processed_data, spoil_file_line);
    units.flush(channel::processed_data);
  }
  return 0;
}

std::unique_ptr<ProgressWindow> open_cancellable_charge_window(Session& session, const std::string& caption,
                                                               const std::string& status) {
  return session.ui->open_progress(caption, status, [&session] { return CLOSE_CALCULATION(session); });
}

}  // namespace tyx
