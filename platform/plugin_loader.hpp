#pragma once
// Loading user plug-in libraries (dlopen/dlsym).
//
// A plug-in is named by a plain base name such as "custom3d": a name that
// holds a '/' (or is empty, or holds a NUL) is refused, so a name can never
// lead the program to a library in another place. The file <name>.so is
// looked for in a fixed list of directories, by default the directory of the
// running program and then the working directory, and opened by its full
// path; the system's library search (LD_LIBRARY_PATH, the cache, the default
// directories) is never used. The first directory that holds the file
// decides: a file there that cannot be loaded is a failure, and the next
// directory is not tried. The file is checked before the loader maps it
// (platform/shared_object_check.hpp): one that is not a complete shared
// object of this machine's kind is a failure with its reason.
//
// Loading the same file again gives the library already loaded. Entries are
// looked up by name in one library only (its own symbols and those of the
// libraries it depends on), never in the program.
//
// This part of the platform layer uses no window library, so calculation
// libraries may link it.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tyx::platform {

// What one load gave: the library's handle (null when the load failed), the
// file it came from, and, after a failure, why.
struct PluginLoad {
  void* handle = nullptr;
  std::filesystem::path file;  // the file that was opened or failed to open; empty when none was found
  std::string failure;         // empty after a successful load
};

// True when `name` is a plain base name: not empty, no '/', no NUL.
bool is_plain_base_name(std::string_view name);

// The file name of a plug-in: <name>.so.
std::string plugin_file_name(std::string_view name);

// The directories searched by default, in order: the directory of the
// running program, then the working directory (both absolute; the program's
// directory is left out when it cannot be found).
std::vector<std::filesystem::path> default_plugin_directories();

// Loads the plug-in `name` from the first of `directories` that holds its
// file. Nothing is written anywhere: the caller reports a failure when it
// matters.
PluginLoad load_plugin(std::string_view name, std::span<const std::filesystem::path> directories);

// The address of entry `entry` of a loaded library, or null when the library
// has no such entry (or `handle` is null).
void* plugin_entry(void* handle, const char* entry);

// Unloads a library loaded by `load_plugin`; 0 on success (the value of
// dlclose). A null handle gives 0 and does nothing.
int unload_plugin(void* handle);

}  // namespace tyx::platform
