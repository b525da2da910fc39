#pragma once
// The directory of the running program, where the build and an installation
// put the stand-in tools and the plug-in libraries beside `tyx3d` and `tyx2d`.

#include <filesystem>

namespace tyx::platform {

// The directory that holds the running executable; empty when
// /proc/self/exe cannot be read.
std::filesystem::path executable_directory();

}  // namespace tyx::platform
