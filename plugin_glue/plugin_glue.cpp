// The plug-in glue (see plugin_glue.hpp). What each call function hands to
// its entry and takes back:
//
// | function  | copied in                                       | passed empty (zeros)  | copied back                          |
// |-----------|-------------------------------------------------|-----------------------|--------------------------------------|
// | USERBC    | mode, position, integers, all 752 block values,  | result                | result; block(9) when above 1e9      |
// |           | name1, name2                                    |                       |                                      |
// | USERVOLTS | mode, block(1), block(2), name1                 | position, result,     | all 752 block values                 |
// |           |                                                 | integers, name2       |                                      |
// | USERELEC  | mode, position, all 752 block values, name1,     | result, integers      | result; block(9)                     |
// |           | name2                                           |                       |                                      |
// | SCATTER   | ends, event, ray data, step end, store, name    | out                   | ends, event, out, store, ray data    |
// |           |                                                 |                       | entry 133                            |
// | CATHODE   | input, name                                     | output                | output                               |
//
// The 752 block values live in the glue between calls, so USERVOLTS hands
// the routine in block(3..752) what the previous call of usercode left
// there (its own voltages of the previous time, or the record's values of
// the last mode 0 or 2 call). The store of SCATTER is the record's own array,
// passed in place: the plug-in works on it directly, which is the same as
// copying all 10000 values in and back, at a fraction of the cost.
#include "plugin_glue/plugin_glue.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "common/message_lines.hpp"
#include "platform/plugin_loader.hpp"
#include "platform/shared_object_check.hpp"

namespace tyx {

namespace {

using UsercodeEntry = int (*)(int mode, double* position, double* result, double* block, int* integers,
                              char* name1, char* name2);
using ScatterEntry = int (*)(int* ends, int* event, double* ray_data, double* step_end, double* out,
                             double* store, char* name);
using CathodeEntry = int (*)(double* input, double* output, char* name);
using ErrorTextEntry = const char* (*)();
using Clock2dEntry = int (*)(double* block, char* name);
using Deflex2Entry = int (*)(int scatter_switch, int* ends, int* event, double* before, double* after, double* out,
                             double* store, char* name);

constexpr const char* usercode_entry = "usercode";
constexpr const char* cathode_entry = "cmuser_cathode";

// The records of a message, each cut into pieces of at most 80 characters
// (a directory or a loader's message may be longer than a line).
std::string wrapped(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view record = text.substr(start, end - start);
    do {
      if (!out.empty()) out += '\n';
      out += record.substr(0, message_line_length);
      record.remove_prefix(std::min<std::size_t>(record.size(), message_line_length));
    } while (!record.empty());
    start = end + 1;
  }
  return out;
}

[[noreturn]] void stop_with(Session& session, const std::string& records) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, wrapped(records));
  STOP_MESSAGE2(session, lines);
}

// Why `entry` of `library` cannot be called.
[[noreturn]] void stop_unable_to_call(Session& session, const PluginLibrary& library, const std::string& name,
                                      const char* entry) {
  const std::string file_name = platform::plugin_file_name(name);
  std::string text = "Unable to call the dll function\n";
  text += std::string(entry) + " of " + name + ": ";
  if (library.handle != nullptr && platform::plugin_entry(library.handle, entry) != nullptr) {
    text += "the entry " + std::string(entry) + " of the library is not a function:\n" + library.file.string();
  } else if (library.handle != nullptr) {
    text += "the library has no entry " + std::string(entry) + ":\n" + library.file.string();
  } else if (!platform::is_plain_base_name(name)) {
    text += "\"" + name + "\" is not a plain library name (a '/' is not allowed).";
  } else if (library.searched.empty() && library.failure.empty()) {
    text += "the library has not been loaded.";
  } else if (library.file.empty()) {
    text += "no " + file_name + " in the directories searched:";
    for (const std::filesystem::path& directory : library.searched) text += "\n" + directory.string();
  } else {
    text += "the library could not be loaded:\n" + library.file.string() + "\n" + library.failure;
  }
  stop_with(session, text);
}

void* load(PluginGlue& glue, PluginLibrary& library, const std::string& name) {
  library.name = name;
  library.searched = glue.directories.empty() ? platform::default_plugin_directories() : glue.directories;
  platform::PluginLoad loaded = platform::load_plugin(name, library.searched);
  library.handle = loaded.handle;
  library.file = std::move(loaded.file);
  library.failure = std::move(loaded.failure);
  library.function_entry = nullptr;
  // The error entry is optional and asked after every call; a library stays
  // loaded once loaded, so its address is looked up once per load.
  library.error_text_entry = platform::plugin_entry(library.handle, plugin_error_entry);
  if (library.error_text_entry != nullptr && !platform::is_function_entry(library.error_text_entry)) {
    // Calling data as code would crash the program: such a library is
    // refused as one that could not be loaded.
    platform::unload_plugin(library.handle);
    library.handle = nullptr;
    library.error_text_entry = nullptr;
    library.failure = std::string("its entry ") + plugin_error_entry + " is not a function";
  }
  return library.handle;
}

int unload(PluginHandles& handles, PluginLibrary& library) {
  handles.free_result = platform::unload_plugin(library.handle);
  library.handle = nullptr;
  library.error_text_entry = nullptr;
  library.function_entry = nullptr;
  return handles.free_result;
}

// The entry `entry` of `library`, looked up now; stops the run when there
// is none, or when the symbol of that name is not a function (data called
// as code would crash the program).
template <class Entry>
Entry find_entry(Session& session, PluginHandles& handles, PluginLibrary& library, const std::string& name,
                 const char* entry, void*& address) {
  address = platform::plugin_entry(library.handle, entry);
  // The symbol's kind is asked of the loader once per address: the lookup
  // by name runs at every call, and the answer cannot change while the
  // library stays loaded.
  if (address != nullptr && address != library.function_entry) {
    if (platform::is_function_entry(address)) {
      library.function_entry = address;
    } else {
      address = nullptr;
    }
  }
  handles.entry_found = address != nullptr ? 1 : 0;
  if (address == nullptr) stop_unable_to_call(session, library, name, entry);
  return reinterpret_cast<Entry>(address);
}

// Stops the run with the library's own message when it reports an error.
void check_reported_error(Session& session, const PluginLibrary& library, const std::string& name) {
  if (library.error_text_entry == nullptr) return;
  const char* reported = reinterpret_cast<ErrorTextEntry>(library.error_text_entry)();
  if (reported == nullptr || reported[0] == '\0') return;
  stop_with(session, "The User-supplied library " + name + " reported an error:\n" + std::string(reported));
}

const std::string& user_routine_name(const PluginGlue& glue) { return glue.names.user_routine; }

// A real as the messages show it: "NaN", "Infinity", "-Infinity" or 1P,E13.6.
std::string shown(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0.0 ? "Infinity" : "-Infinity";
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.6E", value);
  return text.data();
}

// What a plug-in hands back is checked before anything is copied into the
// run: a value that is not a finite number stops the run, with the library,
// the call and the value named, so that no NaN reaches a ray or a result.
// `call()` says which call and for what (a time, a point, a ray); it is
// formed only for the message.
template <class Call>
void check_finite(Session& session, const std::string& name, const Call& call, const char* what, double value) {
  if (std::isfinite(value)) return;
  const std::string fault = std::isnan(value) ? " is not a number" : (value > 0.0 ? " is +infinite" : " is -infinite");
  stop_with(session, "The User-supplied library " + name + " handed back\na value that is not a finite number:\n" +
                         std::string(call()) + "\n" + what + fault);
}

// A whole number of the ray data (ray and step numbers) as text.
std::string shown_count(double value) {
  return std::isfinite(value) ? std::to_string(static_cast<long long>(std::clamp(value, -1.0e9, 1.0e9))) : shown(value);
}

std::string at_point(const char* call, const std::array<double, 3>& position) {
  return std::string(call) + " at x, y, z (mm) = " + shown(position[0]) + ", " + shown(position[1]) + ", " +
         shown(position[2]);
}

// The call of cmuser_cathode with the inputs and the name of `record`:
// the outputs go as zeros and come back once every one is a finite number;
// `call(input)` names the call in a message.
template <class Entry, class Record, class Names, class Call>
void call_cathode_entry(Session& session, PluginGlue& glue, Record& record, const Names& output_names,
                        const Call& call) {
  PluginHandles& h = glue.handles;
  const std::string& name = glue.names.cathode;
  const auto entry = find_entry<Entry>(session, h, h.emitter3, name, cathode_entry, h.cmuser_cathode);
  auto input = record.input;
  decltype(record.output) output{};
  PluginName data_file = plugin_name(record.name);
  entry(input.data(), output.data(), data_file.data());
  check_reported_error(session, h.emitter3, name);
  for (std::size_t k = 0; k < output.size(); ++k) {
    if (std::isfinite(output[k])) continue;
    check_finite(session, name, [&] { return call(input); }, output_names[k], output[k]);
  }
  record.output = output;
}

}  // namespace

PluginName plugin_name(const std::string& name) {
  PluginName bytes{};
  for (std::size_t i = 0; i < 128; ++i) {
    const char c = i < name.size() ? name[i] : ' ';
    bytes[i] = static_cast<signed char>(c) <= 32 ? '\0' : c;
  }
  bytes[128] = '\0';
  return bytes;
}

void* LOADLIB(PluginGlue& glue) { return load(glue, glue.handles.custom3d, glue.names.user_routine); }

void* LOADSCAT(PluginGlue& glue) { return load(glue, glue.handles.deflex3, glue.names.scattering); }

void* LOADCATHODE(PluginGlue& glue) { return load(glue, glue.handles.emitter3, glue.names.cathode); }

int FREELIB(PluginGlue& glue) { return unload(glue.handles, glue.handles.custom3d); }

int FREESCAT(PluginGlue& glue) { return unload(glue.handles, glue.handles.deflex3); }

void USERBC(Session& session, PluginGlue& glue, UserRoutineBlock& record) {
  PluginHandles& h = glue.handles;
  const std::string& name = user_routine_name(glue);
  const auto entry = find_entry<UsercodeEntry>(session, h, h.custom3d, name, usercode_entry, h.usercode);
  std::array<double, 3> position{record.position.x, record.position.y, record.position.z};
  std::array<double, 3> result{};
  std::array<int, 3> integers = record.integers;
  glue.block = record.block;
  PluginName name1 = plugin_name(record.user_file_1);
  PluginName name2 = plugin_name(record.user_file_2);
  entry(record.mode, position.data(), result.data(), glue.block.data(), integers.data(), name1.data(), name2.data());
  check_reported_error(session, h.custom3d, name);
  const auto call = [&position] { return at_point("usercode (user magnetic field)", position); };
  check_finite(session, name, call, "the failure mark block(9)", glue.block[8]);
  if (!(glue.block[8] > 1.0e9)) {
    check_finite(session, name, call, "Bx (T)", result[0]);
    check_finite(session, name, call, "By (T)", result[1]);
    check_finite(session, name, call, "Bz (T)", result[2]);
  }
  record.out = result;
  // Every caller takes a block(9) above 1e9 as the routine's failure.
  if (glue.block[8] > 1.0e9) record.block[8] = glue.block[8];
}

void require_user_routine(Session& session, PluginGlue& glue, const std::string& entry) {
  PluginHandles& h = glue.handles;
  void* address = nullptr;
  find_entry<void*>(session, h, h.custom3d, user_routine_name(glue), entry.c_str(), address);
}

void USERVOLTS(Session& session, PluginGlue& glue, UserRoutineBlock& record) {
  PluginHandles& h = glue.handles;
  const std::string& name = user_routine_name(glue);
  const auto entry = find_entry<UsercodeEntry>(session, h, h.custom3d, name, usercode_entry, h.usercode);
  std::array<double, 3> position{};
  std::array<double, 3> result{};
  std::array<int, 3> integers{};
  glue.block[0] = record.block[0];
  glue.block[1] = record.block[1];
  PluginName name1 = plugin_name(record.user_file_1);
  PluginName name2{};
  entry(record.mode, position.data(), result.data(), glue.block.data(), integers.data(), name1.data(), name2.data());
  check_reported_error(session, h.custom3d, name);
  // The voltages asked for, block(3) to block(2 + n).
  const double asked = record.block[1];
  const int n = asked > 0.0 ? static_cast<int>(std::min(asked, UserRoutineBlock::block_length - 2.0)) : 0;
  for (int k = 1; k <= n; ++k) {
    const double volts = glue.block[static_cast<std::size_t>(k + 1)];
    if (std::isfinite(volts)) continue;
    const std::string what = "voltage number " + std::to_string(k) + " (V)";
    const auto call = [&record] { return "usercode (time-dependent voltages) at time t (ms) = " + shown(record.block[0]); };
    check_finite(session, name, call, what.c_str(), volts);
  }
  record.block = glue.block;
}

void USERELEC(Session& session, PluginGlue& glue, UserRoutineBlock& record) {
  PluginHandles& h = glue.handles;
  const std::string& name = user_routine_name(glue);
  const auto entry = find_entry<UsercodeEntry>(session, h, h.custom3d, name, usercode_entry, h.usercode);
  std::array<double, 3> position{record.position.x, record.position.y, record.position.z};
  std::array<double, 3> result{};
  std::array<int, 3> integers{};
  glue.block = record.block;
  PluginName name1 = plugin_name(record.user_file_1);
  PluginName name2 = plugin_name(record.user_file_2);
  entry(record.mode, position.data(), result.data(), glue.block.data(), integers.data(), name1.data(), name2.data());
  check_reported_error(session, h.custom3d, name);
  const auto call = [&position] { return at_point("usercode (user electric field)", position); };
  check_finite(session, name, call, "the failure mark block(9)", glue.block[8]);
  // out(1) above 1e9: no user field at this point, the rest is not read.
  check_finite(session, name, call, "Ex (V/mm)", result[0]);
  if (!(result[0] > 1.0e9)) {
    check_finite(session, name, call, "Ey (V/mm)", result[1]);
    check_finite(session, name, call, "Ez (V/mm)", result[2]);
  }
  record.out = result;
  record.block[8] = glue.block[8];
}

void SCATTER(Session& session, PluginGlue& glue, ScatterBlock& record) {
  PluginHandles& h = glue.handles;
  const std::string& name = glue.names.scattering;
  const auto entry = find_entry<ScatterEntry>(session, h, h.deflex3, name, name.c_str(), h.deflex3_entry);
  int ends = record.ends;
  int event = record.event;
  std::array<double, ScatterBlock::ray_data_length> ray_data = record.ray_data;
  std::array<double, ScatterBlock::step_end_length> step_end = record.step_end;
  std::array<double, ScatterBlock::out_length> out{};
  record.store.resize(ScatterBlock::store_length, 0.0);
  PluginName data_file = plugin_name(record.scatter_file_name);
  entry(&ends, &event, ray_data.data(), step_end.data(), out.data(), record.store.data(), data_file.data());
  check_reported_error(session, h.deflex3, name);
  // The result replaces the end of the step only after an event that does
  // not end the ray.
  if (event == 1 && ends != 1) {
    static constexpr std::array<const char*, ScatterBlock::out_length> out_names{
        "x (mm)", "y (mm)", "z (mm)", "vx (m/s)", "vy (m/s)", "vz (m/s)", "the time (ms)", "the current (mA)",
        "the charge number", "the mass"};
    for (std::size_t k = 0; k < out.size(); ++k) {
      if (std::isfinite(out[k])) continue;
      const auto call = [&name, &ray_data] {
        return name + " (scattering) for ray number " + shown_count(ray_data[126]) + " at step " +
               shown_count(ray_data[125]);
      };
      check_finite(session, name, call, out_names[k], out[k]);
    }
  }
  record.ends = ends;
  record.event = event;
  record.out = out;
  constexpr std::size_t alive = ScatterBlock::alive_entry - 1;
  record.ray_data[alive] = ray_data[alive];
}

void CATHODE(Session& session, PluginGlue& glue, CathodeUserBlock& record) {
  static constexpr std::array<const char*, CathodeUserBlock::output_length> output_names{
      "the ray's current (mA)", "the emission scale", "vx (m/s)", "vy (m/s)", "vz (m/s)"};
  call_cathode_entry<CathodeEntry>(session, glue, record, output_names, [](const auto& input) {
    const std::array<double, 3> start{input[5], input[6], input[7]};
    return at_point("cmuser_cathode (user cathode) for the ray starting", start);
  });
}

namespace glue2d {

void USERVOLTS(Session& session, PluginGlue& glue, UserRoutineBlock& record) {
  PluginHandles& h = glue.handles;
  const std::string& name = user_routine_name(glue);
  const auto entry = find_entry<Clock2dEntry>(session, h, h.custom3d, name, name.c_str(), h.usercode);
  glue.block[0] = record.block[0];
  glue.block[1] = record.block[1];
  PluginName data_file = plugin_name(record.user_file_1);
  entry(glue.block.data(), data_file.data());
  check_reported_error(session, h.custom3d, name);
  const double asked = record.block[1];
  const int n = asked > 0.0 ? static_cast<int>(std::min(asked, UserRoutineBlock::block_length - 2.0)) : 0;
  if (!(glue.block[0] > 1.0e9)) {
    for (int k = 1; k <= n; ++k) {
      const double volts = glue.block[static_cast<std::size_t>(k + 1)];
      if (std::isfinite(volts)) continue;
      const std::string what = "voltage number " + std::to_string(k) + " (V)";
      const auto call = [&record, &name] {
        return name + " (time-dependent voltages) at time t (ms) = " + shown(record.block[0]);
      };
      check_finite(session, name, call, what.c_str(), volts);
    }
  }
  record.block = glue.block;
}

void SCATTER(Session& session, PluginGlue& glue, ScatterBlock2D& record) {
  PluginHandles& h = glue.handles;
  const std::string& name = glue.names.scattering;
  const auto entry = find_entry<Deflex2Entry>(session, h, h.deflex3, name, name.c_str(), h.deflex3_entry);
  int ends = record.ends;
  int event = record.event;
  std::array<double, ScatterBlock2D::before_length> before = record.before;
  std::array<double, ScatterBlock2D::after_length> after = record.after;
  std::array<double, ScatterBlock2D::out_length> out{};
  record.store.resize(ScatterBlock2D::store_length, 0.0);
  PluginName data_file = plugin_name(record.name);
  entry(record.scatter_switch, &ends, &event, before.data(), after.data(), out.data(), record.store.data(),
        data_file.data());
  check_reported_error(session, h.deflex3, name);
  if (event == 1 && ends != 1) {
    static constexpr std::array<const char*, ScatterBlock2D::out_length> out_names{
        "r (mm)", "z (mm)", "vr (m/s)", "vz (m/s)", "the time (ms)", "the current (mA)", "the charge number",
        "the mass"};
    for (std::size_t k = 0; k < out.size(); ++k) {
      if (std::isfinite(out[k])) continue;
      const auto call = [&name, &before] {
        return name + " (scattering) for the ray at r, z (mm) = " + shown(before[0]) + ", " + shown(before[1]);
      };
      check_finite(session, name, call, out_names[k], out[k]);
    }
  }
  record.ends = ends;
  record.event = event;
  record.out = out;
}

void CATHODE(Session& session, PluginGlue& glue, CathodeUserBlock2D& record) {
  static constexpr std::array<const char*, CathodeUserBlock2D::output_length> output_names{
      "the ray's current (mA)", "output 2", "output 3", "output 4"};
  call_cathode_entry<CathodeEntry>(session, glue, record, output_names, [](const auto& input) {
    return "cmuser_cathode (user cathode) for the segment at r, z (mm) = " + shown(input[2]) + ", " +
           shown(input[3]);
  });
}

}  // namespace glue2d

}  // namespace tyx
