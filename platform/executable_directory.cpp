/*
 * Finds the running program's directory by reading the link /proc/self/exe, so it relies on
 * Linux's procfs.
 */
#include "platform/executable_directory.hpp"

#include <system_error>

namespace tyx::platform {

std::filesystem::path executable_directory() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return executable.parent_path();
}

}  // namespace tyx::platform
