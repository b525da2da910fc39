// The plug-in glue: loading the user plug-in libraries and calling their
// entries for the calculation code.
//
// Three loaders (`LOADLIB` custom3d, `LOADSCAT` deflex3, `LOADCATHODE`
// emitter3; tyx2d loads clock2d, deflex2 and emitter2 under the same
// names), two unloaders that no one calls (`FREELIB`, `FREESCAT`; the
// libraries stay loaded until the program ends) and five call functions:
// `USERBC` (mode 0 of usercode, user magnetic field), `USERVOLTS` (mode 1,
// time-dependent voltages), `USERELEC` (mode 2, user electric field),
// `SCATTER` (deflex3) and `CATHODE` (cmuser_cathode of emitter3).
//
// Loading is silent: a library that cannot be found or loaded leaves its
// handle 0, and each load is tried again whenever its caller runs. A library
// is looked for as <name>.so in the program's own directory, then in the
// working directory (platform/plugin_loader.hpp), never through the
// system's search.
//
// Each call function looks its entry up by name at every call, copies the
// record into argument arrays of fixed size, calls the entry and copies the
// results back (the table in plugin_glue.cpp). Where the entry cannot be
// called (no library, or no such entry in it) the run stops with the error
// box "Unable to call the dll function", naming the entry, the library and
// where it was looked for: a skipped call would leave the record holding the
// values of an earlier call (the voltages of an earlier time, say) and the
// run would go on with them. A library may also export the entry
//   const char* plugin_error_text(void)
// which gives an empty text while all is well; after every call the glue
// reads it, and a text stops the run with the library's own message (a data
// file that is missing or cannot be read, say), so that a library never has
// to end the process or go on silently.
//
// Names are handed to the plug-ins in 129 bytes: the 128 characters of the
// name field, in which every byte whose value as a signed 8-bit number is at
// most 32 (blanks, control characters, bytes 128-255) is made a zero byte,
// and one zero byte after them, so that every name ends in a zero.
//
// The glue's record is single-threaded: its persistent block is not
// protected and must not be used from two threads.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "common/session.hpp"
#include "plugin_glue/plugin_records.hpp"

namespace tyx {

// The base names of the three libraries of a program.
struct PluginNames {
  std::string user_routine = "custom3d";
  std::string scattering = "deflex3";
  std::string cathode = "emitter3";
};

// One library of the glue: its handle (null while not loaded) and what its
// last load found.
struct PluginLibrary {
  void* handle = nullptr;
  std::string name;                                // the base name last loaded
  std::filesystem::path file;                      // the file found, empty when none was
  std::string failure;                             // why the last load failed, empty after a success
  std::vector<std::filesystem::path> searched;     // the directories of the last load
  void* error_text_entry = nullptr;                // plugin_error_text, looked up at the load (optional)
  void* function_entry = nullptr;                  // the entry address last found to be a function symbol
};

// The handles and the entry addresses last looked up.
struct PluginHandles {
  PluginLibrary custom3d;
  PluginLibrary deflex3;
  PluginLibrary emitter3;
  void* usercode = nullptr;        // in custom3d
  void* deflex3_entry = nullptr;   // in deflex3 (the entry has the library's base name)
  void* cmuser_cathode = nullptr;  // in emitter3
  int entry_found = 0;             // 1 when the last lookup of any call function found its entry
  int free_result = 0;             // of the last unload
};

// The glue's state for the life of the program: the names and directories,
// the handles, and the 752 block values handed to usercode, which persist
// between calls (USERVOLTS refreshes only block(1) and block(2) of them).
struct PluginGlue {
  PluginNames names;
  // Where the libraries are looked for; empty: the program's directory,
  // then the working directory at the time of the load.
  std::vector<std::filesystem::path> directories;
  PluginHandles handles;
  std::array<double, UserRoutineBlock::block_length> block{};
};

// The name of the optional entry through which a library reports an error.
inline constexpr const char* plugin_error_entry = "plugin_error_text";

// A name as the plug-ins receive it (see above).
using PluginName = std::array<char, 129>;
PluginName plugin_name(const std::string& name);

// Load custom3d, deflex3 or emitter3 and return the handle (null when the
// library cannot be loaded; nothing is reported).
void* LOADLIB(PluginGlue& glue);
void* LOADSCAT(PluginGlue& glue);
void* LOADCATHODE(PluginGlue& glue);

// Stops the run with the box "Unable to call the dll function" (as the
// call functions do) when the user routine's library is not loaded or has
// no function `entry` (usercode in custom3d; tyx2d's clock2d has an entry of
// its own base name); a run whose data ask for the user routine calls it
// right after LOADLIB, so that a missing library never lets the run go on.
void require_user_routine(Session& session, PluginGlue& glue, const std::string& entry);

// Unload custom3d or deflex3; the result is kept in the handles.
int FREELIB(PluginGlue& glue);
int FREESCAT(PluginGlue& glue);

// The call functions. Each stops the run (STOP_MESSAGE2) when its entry
// cannot be called or the library reports an error; the record is then left
// as it was.
//
// USERBC: the caller sets mode 0, the position (mm), the three integers and
// block(1..9) (the user magnetic item's parameters); on return `out` holds B
// (T), and block(9) the routine's failure mark when that is above 1e9.
void USERBC(Session& session, PluginGlue& glue, UserRoutineBlock& record);
// USERVOLTS: the caller sets mode 1, block(1) the time (ms) and block(2) the
// number of voltages + 0.1; on return block(3), ... hold the voltages (V),
// and all 752 values are those the routine left.
void USERVOLTS(Session& session, PluginGlue& glue, UserRoutineBlock& record);
// USERELEC: the caller sets mode 2, the position and block(1), ... (the
// number of voltages + 0.1 and the voltages); on return `out` holds E (V/mm)
// (out(1) above 1e9: no user field at this point) and block(9) the failure
// mark.
void USERELEC(Session& session, PluginGlue& glue, UserRoutineBlock& record);
// SCATTER: ends, event, ray data, step end, the store (passed in place) and
// the name go in; ends, event, out, the store and ray data entry 133 (the
// ray alive again) come back.
void SCATTER(Session& session, PluginGlue& glue, ScatterBlock& record);
// CATHODE: input and name go in, output comes back.
void CATHODE(Session& session, PluginGlue& glue, CathodeUserBlock& record);

// The call functions of tyx2d's libraries, loaded by the same loaders
// (`LOADLIB` clock2d, `LOADSCAT` deflex2, `LOADCATHODE` emitter2), stopping
// the run in the same way when an entry cannot be called or the library
// reports an error.
namespace glue2d {
// clock2d(block of 752 reals, name): block(1) the time (ms) and block(2) the
// number of voltages + 0.1 go in with the rest of the glue's persistent
// block; all 752 values come back (block(3), ... the voltages; block(1)
// above 1e9 the routine's failure mark). The name is `user_file_1`.
void USERVOLTS(Session& session, PluginGlue& glue, UserRoutineBlock& record);
// deflex2(switch by value, ends, event, before, after, out, store, name):
// ends, event, out and the store (passed in place) come back; the switch,
// before and after do not.
void SCATTER(Session& session, PluginGlue& glue, ScatterBlock2D& record);
// cmuser_cathode(input(14), output(4), name): output comes back.
void CATHODE(Session& session, PluginGlue& glue, CathodeUserBlock2D& record);
}  // namespace glue2d

}  // namespace tyx
