/*
 * Turns a plug-in name into a library handle: the name is checked, then the directories are tried
 * in order until one holds the file, and that file alone is checked and opened. Failures come back
 * as text beside a null handle. The handle then serves plugin_entry until unload_plugin, after
 * which addresses from it may be dead.
 */
#include "platform/plugin_loader.hpp"

#include <dlfcn.h>
#include <sys/stat.h>

#include <system_error>

#include "platform/executable_directory.hpp"
#include "platform/shared_object_check.hpp"

namespace tyx::platform {

bool is_plain_base_name(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string plugin_file_name(std::string_view name) { return std::string(name) + ".so"; }

std::vector<std::filesystem::path> default_plugin_directories() {
  std::vector<std::filesystem::path> directories;
  const std::filesystem::path own = executable_directory();
  if (!own.empty()) directories.push_back(own);
  std::error_code error;
  const std::filesystem::path working = std::filesystem::current_path(error);
  if (!error) directories.push_back(working);
  return directories;
}

PluginLoad load_plugin(std::string_view name, std::span<const std::filesystem::path> directories) {
  PluginLoad load;
  if (!is_plain_base_name(name)) {
    load.failure = "the name is not a plain base name";
    return load;
  }
  const std::string file_name = plugin_file_name(name);
  for (const std::filesystem::path& directory : directories) {
    std::error_code error;
    // Even an empty or relative directory gives a full path here, which keeps dlopen from
    // searching.
    const std::filesystem::path file = std::filesystem::absolute(directory / file_name, error);
    if (error) continue;
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) continue;
    load.file = file;
    if (!S_ISREG(info.st_mode)) {
      load.failure = "it is not a regular file";
      return load;
    }
    // A damaged or foreign file is refused before the loader maps it.
    if (std::string fault = shared_object_fault(file); !fault.empty()) {
      load.failure = "the file " + fault;
      return load;
    }
    // A path with a '/' is opened as it stands: dlopen does not search.
    ::dlerror();
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the plug-in's symbols from serving libraries loaded later.
    load.handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (load.handle == nullptr) {
      const char* why = ::dlerror();
      load.failure = why != nullptr ? why : "it could not be loaded";
    }
    return load;
  }
  load.failure = "not found";
  return load;
}

void* plugin_entry(void* handle, const char* entry) {
  if (handle == nullptr) return nullptr;
  return ::dlsym(handle, entry);
}

int unload_plugin(void* handle) {
  if (handle == nullptr) return 0;
  // dlclose counts references, so a file loaded twice needs two calls before it can be unmapped.
  return ::dlclose(handle);
}

}  // namespace tyx::platform
