// The progress window of the pairwise segment checks: the bar shows the
// fraction of the n (n - 1) / 2 segment pairs examined, redrawn in 25 steps.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "common/session.hpp"

namespace tyx::checks {

class PairProgress {
 public:
  PairProgress(Session& session, const std::string& caption, const std::string& status, int n)
      : window_(session.ui->open_progress(caption, status, [] { return 0; })),
        n_(n),
        total_(static_cast<long long>(n) * (n - 1) / 2),
        step_(std::max(1LL, total_ / 25)) {}

  // After segment i: the pairs (i, j > i) are done.
  void segment_done(int i) {
    done_ += n_ - i;
    const long long stage = done_ / step_;
    if (stage > shown_) {
      shown_ = stage;
      if (window_) window_->set_fraction(total_ > 0 ? static_cast<double>(done_) / static_cast<double>(total_) : 1.0);
    }
  }

 private:
  std::unique_ptr<ProgressWindow> window_;  // closed on every way out
  int n_;
  long long total_;
  long long step_;
  long long done_ = 0;
  long long shown_ = 0;
};

}  // namespace tyx::checks
