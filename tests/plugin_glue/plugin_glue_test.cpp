// The plug-in loader and the glue, with the test libraries of this folder:
// where a library is looked for, what each call function hands to its
// entry and takes back, and how a library that cannot be called, or that
// reports an error, stops the run while the program lives on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/executable_directory.hpp"
#include "platform/plugin_loader.hpp"
#include "plugin_glue/plugin_glue.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx {
namespace {

namespace fs = std::filesystem;

const fs::path libraries = TYX_TEST_LIBRARIES_DIR;
const fs::path first = libraries / "first";
const fs::path second = libraries / "second";
const fs::path no_entry = libraries / "no_entry";
const fs::path data_entry = libraries / "data_entry";
const fs::path nan_results = libraries / "nan";

// A session whose boxes are recorded and whose information box is kept.
struct GlueSession {
  GlueSession() : session(ui) {
    session.units.attach_sink(channel::info_box, [this](std::string_view record) {
      info_box += record;
      info_box += '\n';
    });
  }
  testing::RecordingUserInterface ui;
  Session session;
  std::string info_box;
  PluginGlue glue;
};

// Makes a directory the working directory for the life of a test.
class InDirectory {
 public:
  explicit InDirectory(const fs::path& directory) : previous_(fs::current_path()) { fs::current_path(directory); }
  ~InDirectory() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  fs::path previous_;
};

// The mark of the custom3d copy that answered a mode-1 call.
double answering_copy(GlueSession& s) {
  UserRoutineBlock record;
  record.mode = 1;
  record.value(2) = 1.1;
  USERVOLTS(s.session, s.glue, record);
  return record.value(705);
}

TEST(PluginLoader, OnlyPlainBaseNamesNameAPlugin) {
  EXPECT_TRUE(platform::is_plain_base_name("custom3d"));
  EXPECT_TRUE(platform::is_plain_base_name("my lib.v2"));
  for (const std::string& name : {std::string(), std::string("../custom3d"), std::string("/tmp/custom3d"),
                                 std::string("sub/custom3d"), std::string("a\0b", 3)}) {
    EXPECT_FALSE(platform::is_plain_base_name(name)) << name;
  }
  // A name with a '/' is refused even where the file lies exactly there.
  const std::vector<fs::path> directories{libraries};
  const platform::PluginLoad load = platform::load_plugin("first/custom3d", directories);
  EXPECT_EQ(load.handle, nullptr);
  EXPECT_FALSE(load.failure.empty());
}

TEST(PluginLoader, DirectoriesAreSearchedInOrder) {
  GlueSession s;
  testing::ScratchDir empty;
  s.glue.directories = {first, second};
  ASSERT_NE(LOADLIB(s.glue), nullptr);
  EXPECT_EQ(answering_copy(s), 1.0);
  EXPECT_EQ(s.glue.handles.custom3d.file, first / "custom3d.so");
  s.glue.directories = {second, first};
  ASSERT_NE(LOADLIB(s.glue), nullptr);
  EXPECT_EQ(answering_copy(s), 2.0);
  s.glue.directories = {empty.path, second};
  ASSERT_NE(LOADLIB(s.glue), nullptr);
  EXPECT_EQ(answering_copy(s), 2.0);
}

// By default a library is looked for beside the program, then in the
// working directory (the test program has no custom3d beside it).
TEST(PluginLoader, ByDefaultTheProgramsDirectoryThenTheWorkingDirectory) {
  testing::ScratchDir work;
  InDirectory in(work.path);
  const std::vector<fs::path> expected{platform::executable_directory(), fs::current_path()};
  EXPECT_EQ(platform::default_plugin_directories(), expected);

  GlueSession s;
  EXPECT_EQ(LOADLIB(s.glue), nullptr);
  EXPECT_EQ(s.glue.handles.custom3d.failure, "not found");
  fs::copy_file(second / "custom3d.so", work.path / "custom3d.so");
  ASSERT_NE(LOADLIB(s.glue), nullptr);
  EXPECT_EQ(s.glue.handles.custom3d.file, fs::current_path() / "custom3d.so");
  EXPECT_EQ(answering_copy(s), 2.0);
}

TEST(PluginNames, NamesEndAtTheirFirstBlankOrControlByteAndAlwaysInAZero) {
  const PluginName plain = plugin_name("volts.dat   comment");
  EXPECT_EQ(std::string(plain.data()), "volts.dat");
  EXPECT_EQ(plain[128], '\0');
  // Bytes 128-255 count as control characters.
  const PluginName accented = plugin_name("caf\xc3\xa9.dat");
  EXPECT_EQ(std::string(accented.data()), "caf");
  EXPECT_EQ(accented[4], '\0');
  EXPECT_EQ(accented[5], '.');
  // 128 characters without a blank reach the plug-in whole, with a zero after them.
  const std::string full(128, 'n');
  const PluginName whole = plugin_name(full);
  EXPECT_EQ(std::string(whole.data()), full);
  EXPECT_EQ(plugin_name(std::string(130, 'n'))[128], '\0');
  EXPECT_EQ(std::string(plugin_name("").data()), "");
}

TEST(UserVolts, HandsTimeAndCountAndTakesBackAllBlockValues) {
  GlueSession s;
  s.glue.directories = {first};
  LOADLIB(s.glue);
  UserRoutineBlock record;
  record.mode = 1;
  record.value(1) = 2.0;  // ms
  record.value(2) = 2.1;  // two voltages
  record.value(3) = 77.0;
  record.value(700) = 50.0;
  record.value(752) = 1.1;
  record.position = {1, 2, 3};
  record.integers = {4, 5, 6};
  record.user_file_1 = "volts.dat comment";
  record.user_file_2 = "previous.dat";
  USERVOLTS(s.session, s.glue, record);
  EXPECT_EQ(s.glue.handles.entry_found, 1);
  EXPECT_EQ(record.value(3), 300.0);  // 100 k (1 + t)
  EXPECT_EQ(record.value(4), 600.0);
  EXPECT_EQ(record.value(706), 0.0);  // block(3) was not handed in
  EXPECT_EQ(record.value(700), 1.0);  // nor block(700): the glue's own value came back
  EXPECT_EQ(record.value(701), 9.0);  // "volts.dat"
  EXPECT_EQ(record.value(702), 0.0);  // name2 goes empty
  EXPECT_EQ(record.value(704), 1.0);  // the result went as zeros
  EXPECT_EQ(record.value(752), 0.0);  // block(752) is the glue's copy
  EXPECT_EQ(record.out, (std::array<double, 3>{0.0, 0.0, 0.0}));

  // The second call sees in block(3...) the voltages of the first.
  record.value(1) = 3.0;
  record.value(3) = -1.0;
  USERVOLTS(s.session, s.glue, record);
  EXPECT_EQ(record.value(706), 300.0);
  EXPECT_EQ(record.value(3), 400.0);
  EXPECT_EQ(record.value(700), 2.0);
}

TEST(UserBc, HandsTheWholeBlockAndTakesBackTheFieldAndAFailureMark) {
  GlueSession s;
  s.glue.directories = {first};
  LOADLIB(s.glue);
  UserRoutineBlock record;
  record.mode = 0;
  record.position = {1.5, -2.0, 4.0};
  record.integers = {2, 3, 4};
  record.value(700) = 40.0;
  record.value(9) = 0.25;
  record.value(8) = 5.0e8;  // below the failure mark: block(9) stays
  record.user_file_1 = "field.dat";
  record.user_file_2 = "second.dat";
  USERBC(s.session, s.glue, record);
  EXPECT_EQ(record.out, (std::array<double, 3>{3.0, -6.0, 16.0}));
  EXPECT_EQ(record.value(9), 0.25);
  EXPECT_EQ(record.value(700), 40.0);  // only the result and block(9) come back

  // A mark above 1e9 comes back, where the callers look for it.
  record.value(8) = 5.0e9;
  USERBC(s.session, s.glue, record);
  EXPECT_EQ(record.value(9), 5.0e9);

  // The block handed in stays with the glue for the next time call.
  UserRoutineBlock volts;
  volts.mode = 1;
  volts.value(2) = 1.1;
  USERVOLTS(s.session, s.glue, volts);
  EXPECT_EQ(volts.value(700), 42.0);
  EXPECT_EQ(volts.value(702), 0.0);
}

TEST(UserElec, HandsPositionAndBlockAndTakesBackFieldAndBlock9) {
  GlueSession s;
  s.glue.directories = {first};
  LOADLIB(s.glue);
  UserRoutineBlock record;
  record.mode = 2;
  record.position = {3.0, 0.0, 0.0};
  record.integers = {9, 9, 9};  // not handed in
  record.value(1) = 1.1;
  record.value(2) = -40.0;
  record.value(8) = 5.0e8;
  record.value(700) = 10.0;
  USERELEC(s.session, s.glue, record);
  EXPECT_EQ(record.out, (std::array<double, 3>{7.0, 3.0, -40.0}));
  EXPECT_EQ(record.value(9), 5.0e8);  // block(9) always comes back in this mode
  EXPECT_EQ(record.value(700), 10.0);
  // A point where the routine gives no field.
  record.position = {-1.0, 0.0, 0.0};
  USERELEC(s.session, s.glue, record);
  EXPECT_GT(record.out[0], 1.0e9);
}

TEST(Scatter, HandsTheRayAndTakesBackFlagsOutStoreAndTheRevival) {
  GlueSession s;
  s.glue.directories = {first};
  LOADSCAT(s.glue);
  ScatterBlock record;
  record.ends = 1;
  record.event = 2;
  for (int k = 1; k <= 9; ++k) {
    record.ray(k) = k;
    record.step_end[static_cast<std::size_t>(k - 1)] = 10.0 * k;
  }
  record.ray(ScatterBlock::alive_entry) = 0.5;
  record.out.fill(-3.0);  // not handed in
  record.scatter_file_name = "scatter.dat";
  SCATTER(s.session, s.glue, record);
  EXPECT_EQ(record.ends, 11);
  EXPECT_EQ(record.event, 22);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(record.out[static_cast<std::size_t>(i)], 11.0 * (i + 1));
  EXPECT_EQ(record.out[9], 11.0);  // out went as zeros; the name is "scatter.dat"
  EXPECT_EQ(record.store[0], 1.0);
  EXPECT_EQ(record.ray(ScatterBlock::alive_entry), 1.0);
  EXPECT_EQ(record.ray(1), 1.0);  // the rest of the ray data stays the caller's
  SCATTER(s.session, s.glue, record);
  EXPECT_EQ(record.store[0], 2.0);  // the store is the plug-in's memory
}

TEST(Cathode, HandsInputAndNameAndTakesBackOutput) {
  GlueSession s;
  s.glue.directories = {first};
  LOADCATHODE(s.glue);
  CathodeUserBlock record;
  for (int k = 1; k <= 15; ++k) record.input_value(k) = k;
  record.output.fill(5.0);
  record.name = "emit.dat";
  CATHODE(s.session, s.glue, record);
  EXPECT_EQ(record.output, (std::array<double, 5>{120.0, 8.0, 1.0, 1.0, 15.0}));
}

// A library or entry that cannot be called stops the run with a box that
// says which entry, which library and where it was looked for; the record
// keeps its values and the program goes on (the next load is tried anew).
TEST(GlueFailures, MissingLibraryOrEntryStopsTheRunAndTheProgramLivesOn) {
  GlueSession s;
  testing::ScratchDir empty;
  s.glue.directories = {empty.path, libraries};
  EXPECT_EQ(LOADLIB(s.glue), nullptr);
  UserRoutineBlock record;
  record.mode = 1;
  record.value(2) = 1.1;
  record.value(3) = 55.0;
  EXPECT_THROW(USERVOLTS(s.session, s.glue, record), RunAborted);
  EXPECT_EQ(s.glue.handles.entry_found, 0);
  EXPECT_EQ(record.value(3), 55.0);
  ASSERT_EQ(s.ui.errors.size(), 1u);
  const std::string text = s.ui.error_text();
  EXPECT_EQ(text.rfind("Unable to call the dll function\n", 0), 0u) << text;
  EXPECT_NE(text.find("usercode of custom3d: no custom3d.so in the directories searched:"), std::string::npos) << text;
  EXPECT_NE(text.find(empty.path.string().substr(0, 80)), std::string::npos) << text;
  EXPECT_NE(text.find(libraries.string().substr(0, 80)), std::string::npos) << text;
  EXPECT_NE(s.info_box.find("Unable to call the dll function"), std::string::npos);
  EXPECT_EQ(s.session.flags.abort_run, 1);

  // Found, but without the entry.
  s.session.flags.abort_run = 0;
  s.glue.directories = {no_entry};
  ASSERT_NE(LOADLIB(s.glue), nullptr);
  EXPECT_THROW(USERBC(s.session, s.glue, record), RunAborted);
  EXPECT_NE(s.ui.error_text(1).find("usercode of custom3d: the library has no entry usercode:\n" +
                                    (no_entry / "custom3d.so").string().substr(0, 80)),
            std::string::npos)
      << s.ui.error_text(1);

  // A library that was never loaded, and a later load that finds it.
  EXPECT_THROW(SCATTER(s.session, s.glue, *std::make_unique<ScatterBlock>()), RunAborted);
  EXPECT_NE(s.ui.error_text(2).find("deflex3 of deflex3: the library has not been loaded."), std::string::npos);
  s.glue.directories = {first};
  LOADLIB(s.glue);
  USERVOLTS(s.session, s.glue, record);
  EXPECT_EQ(record.value(3), 100.0);

  // In batch mode the run ends with exit code 1.
  s.session.flags.batch_mode = 1;
  s.glue.directories = {empty.path};
  LOADCATHODE(s.glue);
  CathodeUserBlock cathode;
  ::testing::internal::CaptureStderr();
  try {
    CATHODE(s.session, s.glue, cathode);
    ADD_FAILURE() << "the run went on";
  } catch (const RunAborted& e) {
    EXPECT_EQ(e.exit_code, 1);
  }
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("cmuser_cathode of emitter3: no emitter3.so"), std::string::npos) << errors;
}

TEST(GlueFailures, AnErrorReportedByTheLibraryStopsTheRunWithItsText) {
  GlueSession s;
  s.glue.directories = {first};
  LOADLIB(s.glue);
  UserRoutineBlock record;
  record.mode = 1;
  record.value(2) = 1.1;
  record.value(3) = 55.0;
  record.user_file_1 = "error";
  EXPECT_THROW(USERVOLTS(s.session, s.glue, record), RunAborted);
  EXPECT_EQ(record.value(3), 55.0);  // nothing came back
  EXPECT_EQ(s.ui.error_text(),
            "The User-supplied library custom3d reported an error:\n"
            "test custom3d: asked to report an error\nin two lines");
  // The next call without the error goes through.
  record.user_file_1 = "volts.dat";
  USERVOLTS(s.session, s.glue, record);
  EXPECT_EQ(record.value(3), 100.0);
}

TEST(GlueFailures, ANameWithASlashIsRefused) {
  GlueSession s;
  s.glue.names.user_routine = "../first/custom3d";
  s.glue.directories = {first};
  EXPECT_EQ(LOADLIB(s.glue), nullptr);
  UserRoutineBlock record;
  EXPECT_THROW(USERELEC(s.session, s.glue, record), RunAborted);
  EXPECT_NE(s.ui.error_text().find("\"../first/custom3d\" is not a plain library name"), std::string::npos)
      << s.ui.error_text();
}

// A file that is not a complete shared object of this machine's kind is
// refused before the loader maps it (a library cut short would give the
// program a bus error there), with the reason in the load's failure.
TEST(PluginLoader, DamagedOrForeignFilesAreRefusedBeforeTheLoaderMapsThem) {
  testing::ScratchDir dir;
  const fs::path whole = first / "deflex3.so";
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> make;
    const char* reason;
  };
  const std::vector<Case> cases{
      {"cut short", [&](const fs::path& f) { fs::copy_file(whole, f), fs::resize_file(f, 600); },
       "the file is cut short: a segment ends past its end (600 bytes)"},
      {"headers cut off", [&](const fs::path& f) { fs::copy_file(whole, f), fs::resize_file(f, 70); },
       "the file is cut short: its program headers end past its end (70 bytes)"},
      {"text", [](const fs::path& f) { std::ofstream(f) << "usercode is not here, only words that fill a line\n"; },
       "the file is not a shared library (no ELF header)"},
      {"empty", [](const fs::path& f) { std::ofstream{f}; }, "the file is too short to be a shared library (0 bytes)"},
  };
  for (const Case& c : cases) {
    const fs::path file = dir.path / "deflex3.so";
    fs::remove(file);
    c.make(file);
    const std::vector<fs::path> directories{dir.path};
    const platform::PluginLoad load = platform::load_plugin("deflex3", directories);
    EXPECT_EQ(load.handle, nullptr) << c.label;
    EXPECT_EQ(load.file, file) << c.label;
    EXPECT_EQ(load.failure, c.reason) << c.label;
  }
}

// A library that exports its entry's name as data is refused at the call,
// never called into.
TEST(GlueFailures, AnEntryThatIsDataIsRefused) {
  GlueSession s;
  s.glue.directories = {data_entry};
  ASSERT_NE(LOADSCAT(s.glue), nullptr);
  ScatterBlock record;
  EXPECT_THROW(SCATTER(s.session, s.glue, record), RunAborted);
  EXPECT_EQ(s.glue.handles.entry_found, 0);
  EXPECT_NE(s.ui.error_text().find("deflex3 of deflex3: the entry deflex3 of the library is not a function:\n" +
                                   (data_entry / "deflex3.so").string().substr(0, 40)),
            std::string::npos)
      << s.ui.error_text();
}

// What a plug-in hands back must be finite numbers: a value that is not
// stops the run, naming the library, the call and the value, before it is
// copied into the record.
TEST(GlueFailures, ValuesHandedBackThatAreNotNumbersStopTheRun) {
  const double huge = std::numeric_limits<double>::max();
  struct Case {
    const char* label;
    fs::path directory;
    std::function<void(GlueSession&)> call;
    std::vector<std::string> phrases;
  };
  const std::vector<Case> cases{
      {"magnetic field", first,
       [huge](GlueSession& s) {
         LOADLIB(s.glue);
         UserRoutineBlock record;
         record.mode = 0;
         record.position = {huge, 1.0, 1.0};
         record.integers = {2, 1, 1};
         USERBC(s.session, s.glue, record);
       },
       {"usercode (user magnetic field) at x, y, z (mm) =", "Bx (T) is +infinite"}},
      {"electric field", first,
       [](GlueSession& s) {
         LOADLIB(s.glue);
         UserRoutineBlock record;
         record.mode = 2;
         record.position = {1.0, 0.0, 0.0};
         record.value(2) = -std::numeric_limits<double>::infinity();
         USERELEC(s.session, s.glue, record);
       },
       {"usercode (user electric field) at x, y, z (mm) =", "Ez (V/mm) is -infinite"}},
      {"voltages", nan_results,
       [](GlueSession& s) {
         LOADLIB(s.glue);
         UserRoutineBlock record;
         record.mode = 1;
         record.value(1) = 0.5;
         record.value(2) = 2.1;
         record.value(3) = 55.0;
         USERVOLTS(s.session, s.glue, record);
       },
       {"usercode (time-dependent voltages) at time t (ms) = 5.000000E-01", "voltage number 1 (V) is not a number"}},
      {"scattering", nan_results,
       [](GlueSession& s) {
         LOADSCAT(s.glue);
         ScatterBlock record;
         record.ray(126) = 7.0;
         record.ray(127) = 3.0;
         SCATTER(s.session, s.glue, record);
       },
       {"deflex3 (scattering) for ray number 3 at step 7", "x (mm) is not a number"}},
  };
  for (const Case& c : cases) {
    GlueSession s;
    s.glue.directories = {c.directory};
    EXPECT_THROW(c.call(s), RunAborted) << c.label;
    const std::string text = s.ui.error_text();
    EXPECT_EQ(text.rfind("The User-supplied library ", 0), 0u) << c.label << ": " << text;
    EXPECT_NE(text.find("handed back\na value that is not a finite number:"), std::string::npos) << c.label;
    for (const std::string& phrase : c.phrases) EXPECT_NE(text.find(phrase), std::string::npos) << c.label << ": " << text;
  }
}

TEST(GlueUnload, FreelibUnloadsAndKeepsTheResult) {
  GlueSession s;
  s.glue.directories = {first};
  ASSERT_NE(LOADLIB(s.glue), nullptr);
  ASSERT_NE(LOADSCAT(s.glue), nullptr);
  EXPECT_EQ(FREELIB(s.glue), 0);
  EXPECT_EQ(s.glue.handles.custom3d.handle, nullptr);
  EXPECT_EQ(FREESCAT(s.glue), 0);
  EXPECT_EQ(s.glue.handles.free_result, 0);
}


// tyx2d's libraries through the 2D call functions and the shared loaders.
const fs::path two_d = libraries / "two_d";

PluginGlue two_d_glue() {
  PluginGlue glue;
  glue.names = PluginNames{"clock2d", "deflex2", "emitter2"};
  glue.directories = {two_d};
  return glue;
}

TEST(TwoDCalls, ClockScatterAndCathodeHandTheirBlocks) {
  GlueSession s;
  s.glue = two_d_glue();
  ASSERT_NE(LOADLIB(s.glue), nullptr);
  ASSERT_NE(LOADSCAT(s.glue), nullptr);
  ASSERT_NE(LOADCATHODE(s.glue), nullptr);

  // clock2d: time and count in, all 752 words back; the name ends at its
  // first blank; the block persists in the glue between calls.
  UserRoutineBlock volts;
  volts.value(1) = 2.5;
  volts.value(2) = 3.1;
  volts.value(752) = 40.0;  // not handed in: the glue's block is
  volts.user_file_1 = "clock2d.dat the data of the voltages";
  glue2d::USERVOLTS(s.session, s.glue, volts);
  EXPECT_EQ(volts.value(3), 5.6);
  EXPECT_EQ(volts.value(4), 11.0);
  EXPECT_EQ(volts.value(752), 1.0);
  glue2d::USERVOLTS(s.session, s.glue, volts);
  EXPECT_EQ(volts.value(752), 2.0);

  // deflex2: the switch by value, ends and event, before and after in; out
  // goes as zeros; ends, event, out and the store come back.
  ScatterBlock2D scatter;
  scatter.scatter_switch = 3;
  scatter.ends = 0;
  scatter.event = 4;
  for (int k = 0; k < 11; ++k) scatter.before[static_cast<std::size_t>(k)] = k + 1.0;
  for (int k = 0; k < 7; ++k) scatter.after[static_cast<std::size_t>(k)] = 10.0 * (k + 1);
  scatter.out.fill(-1.0);
  scatter.name = "foil.dat x";
  glue2d::SCATTER(s.session, s.glue, scatter);
  EXPECT_EQ(scatter.ends, 30);
  EXPECT_EQ(scatter.event, 34);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(scatter.out[static_cast<std::size_t>(k)], 11.0 * (k + 1)) << k;
  EXPECT_EQ(scatter.out[7], 8.0 + 100.0 + 11.0);
  EXPECT_EQ(scatter.store[0], 1.0);
  EXPECT_EQ(scatter.before[0], 1.0);
  glue2d::SCATTER(s.session, s.glue, scatter);
  EXPECT_EQ(scatter.store[0], 2.0);

  // cmuser_cathode: 14 inputs and the name in, 4 outputs back.
  CathodeUserBlock2D cathode;
  for (int k = 1; k <= 14; ++k) cathode.input_value(k) = k;
  cathode.output.fill(7.0);
  cathode.name = "emit.dat";
  glue2d::CATHODE(s.session, s.glue, cathode);
  EXPECT_EQ(cathode.output, (std::array<double, 4>{105.0, 8.0, 1.0, 14.0}));
  EXPECT_TRUE(s.ui.errors.empty());
}

// A missing 2D library stops the run with the box naming the entry and the
// library; the record keeps its values.
TEST(TwoDCalls, MissingLibraryStopsWithTheBox) {
  GlueSession s;
  testing::ScratchDir empty;
  s.glue = two_d_glue();
  s.glue.directories = {empty.path};
  LOADLIB(s.glue);
  LOADCATHODE(s.glue);
  UserRoutineBlock volts;
  volts.value(3) = 55.0;
  EXPECT_THROW(glue2d::USERVOLTS(s.session, s.glue, volts), RunAborted);
  EXPECT_EQ(volts.value(3), 55.0);
  EXPECT_NE(s.ui.error_text().find("Unable to call the dll function\nclock2d of clock2d: no clock2d.so"),
            std::string::npos)
      << s.ui.error_text();
  CathodeUserBlock2D cathode;
  EXPECT_THROW(glue2d::CATHODE(s.session, s.glue, cathode), RunAborted);
  EXPECT_NE(s.ui.error_text(1).find("cmuser_cathode of emitter2: no emitter2.so"), std::string::npos)
      << s.ui.error_text(1);
  ScatterBlock2D scatter;
  EXPECT_THROW(glue2d::SCATTER(s.session, s.glue, scatter), RunAborted);
  EXPECT_NE(s.ui.error_text(2).find("deflex2 of deflex2: the library has not been loaded."), std::string::npos)
      << s.ui.error_text(2);
}

}  // namespace
}  // namespace tyx
