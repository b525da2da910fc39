// Test support for the geometry tests: a session whose boxes and
// information-box lines are recorded. The fresh directory of a test and the
// file helpers are those of tests/support/scratch_dir.hpp.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/session.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::testing {

// A session with a recording interface; the information box (unit 2) is
// recorded line by line.
struct RecordedSession {
  RecordingUserInterface ui;
  Session session{ui};
  std::vector<std::string> info_box;

  RecordedSession() {
    session.units.attach_sink(channel::info_box,
                              [this](std::string_view record) { info_box.emplace_back(record); });
  }

  std::string info_text() const {
    std::string out;
    for (const std::string& line : info_box) out += line + "\n";
    return out;
  }
};

// The folder of the processed-data-file fixtures, with its final "/".
inline const std::string kProcfileFixtures = std::string(TYX_TEST_DATA_DIR) + "/geometry3d/procfile/";

}  // namespace tyx::testing
