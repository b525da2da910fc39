#include "fields3d/charge_progress_window.hpp"

#include "geometry3d/processed_data_file.hpp"

namespace tyx {

int CLOSE_CALCULATION(Session& session) {
  if (session.flags.charge_progress < 0.999) {
    session.flags.charge_cancel = 1;
    spoil_processed_data_file(session);
  }
  return 0;
}

std::unique_ptr<ProgressWindow> open_cancellable_charge_window(Session& session, const std::string& caption,
                                                               const std::string& status) {
  return session.ui->open_progress(caption, status, [&session] { return CLOSE_CALCULATION(session); });
}

}  // namespace tyx
