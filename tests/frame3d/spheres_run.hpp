// An interactive run of the concentric spheres example by the program's own
// run driver, in a fresh working directory, its standard output swallowed:
// the state it leaves is what the views and maps after a run work on.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "frame3d/run_command.hpp"
#include "frame3d/run_driver.hpp"
#include "tests/frame3d/frame_test_support.hpp"

namespace tyx::frame3d::testing {

struct SpheresRun {
  SpheresRun() {
    std::filesystem::copy_file(std::filesystem::path(TYX_SOURCE_DIR) / "examples" / "sphere_in_sphere.dat",
                               "spheres.dat");
    f.start();
    s().run_driver = mainpr_run_driver();
    s().data_file.run_file_name = "spheres.dat";
    ::testing::internal::CaptureStdout();
    RUN(s());
    ::testing::internal::GetCapturedStdout();
  }
  Tyx3dState& s() { return f.s(); }
  WorkingDirectory dir;
  StartedFrame f;
};

}  // namespace tyx::frame3d::testing
