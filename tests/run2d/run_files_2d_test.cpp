// The set-up of tyx2d's run driver: the names of the side files, the names
// that may not clash, the title, symmetry and printing-level lines, the
// cumulative ray output file and the list of background files.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "geometry3d/run_file_names.hpp"
#include "tests/run2d/run2d_harness.hpp"

namespace tyx::run2d_testing {
namespace {

std::string spheres_with_names(const std::string& processed, const std::string& ray_output) {
  std::string text = fixture_text("spheres.dat");
  text = replaced(text, "spheres.pro name", processed + " name");
  return replaced(text, "spheres.out  name", ray_output + "  name");
}

// Side files take the extension of the file's own name.
TEST(RunFiles2d, SideFileNames) {
  struct Case {
    const char* processed;
    const char* binary;
    const char* coordinates;
    const char* inverse;
  };
  const Case cases[] = {
      {"temp.dat", "temp.yxx", "temp.yzz", "temp.yyy"},
      {"run1", "run1.yxx", "run1.yzz", "run1.yyy"},
      {"a.data", "a.yxxa", "a.yzza", "a.yyya"},
      {"./x.dat", "./x.yxx", "./x.yzz", "./x.yyy"},
      {"res/temp.dat", "res/temp.yxx", "res/temp.yzz", "res/temp.yyy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.processed);
    const SideFileNames names = side_file_names(c.processed);
    EXPECT_EQ(names.binary, c.binary);
    EXPECT_EQ(names.ray_coordinates, c.coordinates);
    EXPECT_EQ(names.inverse_matrix, c.inverse);
  }
  Run2D run;
  ASSERT_TRUE(run.run(spheres_with_names("./x.dat", "x.out"))) << run.error();
  EXPECT_EQ(run.state.file_names.binary_name, "./x.yxx");
  EXPECT_TRUE(run.exists("x.yxx"));
}

// A processed data, ray output or side file that is the input data file, or
// a ray output file that is one of the side files, stops the run before
// anything is written; the data file is kept as it was.
TEST(RunFiles2d, NamesThatClash) {
  struct Case {
    const char* what;
    std::string processed;
    std::string ray_output;
    const char* input_name;
    const char* message;
  };
  const Case cases[] = {
      {"processed is the input", "input.dat", "x.out", "input.dat", "is the input data file itself"},
      {"side file is the input", "input.pro", "x.out", "input.yxx", "is the input data file itself"},
      {"ray output is the input", "x.pro", "input.dat", "input.dat", "is the input data file itself"},
      {"ray output is a side file", "x.pro", "x.yyy", "input.dat", "is also one of the processed data files"},
      {"ray output is the processed file", "x.pro", "./x.pro", "input.dat", "is also one of the processed data files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run2D run;
    const std::string text = spheres_with_names(c.processed, c.ray_output);
    EXPECT_FALSE(run.run(text, c.input_name));
    EXPECT_NE(run.error().find(c.message), std::string::npos) << run.error();
    EXPECT_EQ(run.text_of(c.input_name), text);
  }
}

TEST(RunFiles2d, HeaderTitleAndSymmetryLines) {
  Run2D run;
  const std::string data = fixture_text("spheres.dat");
  ASSERT_TRUE(run.run(data)) << run.error();
  EXPECT_NE(run.info.find("Start of a new run of TYX-2D or TYX-2DS"), std::string::npos);
  EXPECT_NE(run.info.find("System cylindrically symmetric about z axis"), std::string::npos);
  EXPECT_EQ(run.state.general.output_headers, 1);

  Run2D nh;
  ASSERT_TRUE(nh.run("nhc" + data)) << nh.error();
  EXPECT_EQ(nh.state.general.output_headers, 0);
  EXPECT_EQ(nh.state.general.comma_output, 1);
  EXPECT_EQ(nh.text_of("spheres.out").find("Input data file"), std::string::npos);

  Run2D wrong;
  EXPECT_FALSE(wrong.run(replaced(data, "cylindrical symmetry   -cyl", "xyz symmetry   -cyl")));
  EXPECT_NE(wrong.error().find("Letter for symmetry must be c or p."), std::string::npos);
  EXPECT_NE(wrong.error().find("spheres.out  name of main output file"), std::string::npos);
  EXPECT_NE(wrong.error().find("Are you using a 3D data file on a 2D program?"), std::string::npos);
}

TEST(RunFiles2d, PrintingLevelLetters) {
  struct Case {
    const char* letter;
    bool accepted;
    int level;
  };
  const Case cases[] = {{"n", true, -1}, {"N", true, -1}, {"p", true, 0}, {"m", true, 1},
                        {"a", true, 2},  {"A", false, 0}, {"P", false, 0}, {" p", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    Run2D run;
    const std::string text =
        replaced(fixture_text("spheres.dat"), "a         n/p/m/a", std::string(c.letter) + "         n/p/m/a");
    EXPECT_EQ(run.run(text), c.accepted) << run.error();
    if (c.accepted) {
      EXPECT_EQ(run.state.printing_level, c.level);
    } else {
      EXPECT_NE(run.error().find("Invalid letter entered (not n/p/m/a) for printing level"), std::string::npos);
    }
  }
}

// The ray output file is appended to when this run's printing-level line
// asks for it ('c' in column 3), and written again otherwise.
TEST(RunFiles2d, CumulativeRayOutputFollowsTheCurrentRun) {
  Run2D run;
  const std::string data = fixture_text("spheres.dat");
  const std::string cumulative = replaced(data, "a         n/p/m/a", "a c       n/p/m/a");
  ASSERT_TRUE(run.run(data)) << run.error();
  const std::string once = run.text_of("spheres.out");
  ASSERT_TRUE(run.run(cumulative)) << run.error();
  EXPECT_EQ(run.state.file_names.cumulative_output, 1);
  const std::string twice = run.text_of("spheres.out");
  EXPECT_EQ(twice.compare(0, once.size(), once), 0);
  EXPECT_GT(twice.size(), once.size());
  ASSERT_TRUE(run.run(data)) << run.error();
  EXPECT_LT(run.text_of("spheres.out").size(), twice.size());
}

// The background files: registered once per channel, listed with their
// sizes, empty ones left out.
TEST(RunFiles2d, BackgroundFileList) {
  Run2D run;
  ASSERT_TRUE(run.run(fixture_text("spheres.dat"))) << run.error();
  const FileList& list = run.state.file_list;
  ASSERT_EQ(list.file_count, 4);
  EXPECT_EQ(list.file_channel[0], channel::binary);
  EXPECT_EQ(list.file_channel[3], channel::processed_data);
  run2d::OPEN_FILE_LIST(run.session, run.state, channel::binary, "other.yxx");
  EXPECT_EQ(run.state.file_list.file_count, 4);
  EXPECT_EQ(run.state.file_list.file_name[0], "spheres.yxx");
  run.session.units.flush(channel::binary);
  run.session.units.flush(channel::processed_data);
  run.info.clear();
  run2d::OPEN_FILE_LIST(run.session, run.state, -1, "dummy");
  EXPECT_NE(run.info.find("  size(bits)    name"), std::string::npos);
  EXPECT_NE(run.info.find("    spheres.yxx"), std::string::npos);
  EXPECT_EQ(run.info.find("spheres.yzz"), std::string::npos);  // empty: not listed
  EXPECT_NE(run.info.find("Remember to delete these later"), std::string::npos);
  run.info.clear();
  run.state.focus_active = 1;
  run2d::OPEN_FILE_LIST(run.session, run.state, -1, "dummy");
  EXPECT_TRUE(run.info.empty());
}

}  // namespace
}  // namespace tyx::run2d_testing

namespace tyx::run2d_testing {
namespace {

// A refused ray output name is not kept for the next run's reconnection.
TEST(RunFiles2d, RefusedRayOutputNameIsNotKept) {
  Run2D run;
  ASSERT_TRUE(run.run(fixture_text("spheres.dat"))) << run.error();
  EXPECT_EQ(run.state.file_names.ray_output_opened, 1);
  const std::string clash = spheres_with_names("spheres.pro", "input.dat");
  EXPECT_FALSE(run.run(clash));
  EXPECT_EQ(run.state.file_names.ray_output_name, "spheres.out");
  EXPECT_EQ(run.text_of("input.dat"), clash);
}

}  // namespace
}  // namespace tyx::run2d_testing

namespace tyx::run2d_testing {
namespace {

// A missing input data file is reported by name and never created.
TEST(RunFiles2d, MissingInputDataFile) {
  Run2D run;
  EXPECT_FALSE(run.run_file("absent.dat"));
  EXPECT_NE(run.error().find("The program calls the file named"), std::string::npos);
  EXPECT_NE(run.error().find("absent.dat"), std::string::npos);
  EXPECT_FALSE(run.exists("absent.dat"));
}

}  // namespace
}  // namespace tyx::run2d_testing

namespace tyx::run2d_testing {
namespace {

// A tracer that removes the run's ray output file before the first set it
// traces (the channel stays open on the removed file), so that the file
// cannot be opened again after the focus optimisation.
class RemovingRayOutput : public run2d::RaySetTracer2D {
 public:
  explicit RemovingRayOutput(std::string name) : name_(std::move(name)), tracer_(run2d::program_ray_set_tracer()) {}
  void trace(Session& session, Run2DState& state, run2d::RunLoop2D& loop) override {
    std::filesystem::remove(name_);
    tracer_->trace(session, state, loop);
  }

 private:
  std::string name_;
  std::unique_ptr<run2d::RaySetTracer2D> tracer_;
};

// Every file that a run opens and cannot open stops it with the box alone
// (nothing in the information box), naming the file: the files of the run
// with six lines, the user-points file of the field output with four.
TEST(RunFiles2d, OpenFailureTexts) {
  const std::string six =
      "but this does not exist or is in use by another program.\n"
      "or has been corrupted.\n"
      "If it exists the usual solution is to delete it.\n"
      "Or close, exit and run again.";
  const std::string four =
      "but this does not exist or is in use by another program.\n"
      "or has been corrupted.";
  const std::string coax_tail = "n n n      no more potentials and fields\nno ray information\n";
  const std::string focus =
      replaced(fixture_text("two_tube_focus.dat"), "0.001 40   tolerance", "0.001 2   tolerance");
  struct Case {
    const char* what;
    std::string text;        // the input data file; empty: none
    const char* directory;   // made before the run, where a file is due
    const char* file;        // the file named in the box
    const std::string& rest;
    bool remove_ray_output = false;
  };
  const Case cases[] = {
      {"input data file", "", nullptr, "absent.dat", six},
      {"binary file", spheres_with_names("nodir/x.dat", "x.out"), nullptr, "nodir/x.yxx", six},
      {"Ray coordinates", spheres_with_names("x.dat", "x.out"), "x.yzz", "x.yzz", six},
      {"Inverse matrix", spheres_with_names("x.dat", "x.out"), "x.yyy", "x.yyy", six},
      {"ray output file", spheres_with_names("x.dat", "nodir/x.out"), nullptr, "nodir/x.out", six},
      {"processed data file", spheres_with_names("x.dat", "x.out"), "x.dat", "x.dat", six},
      {"magnetic grid file",
       replaced(fixture_text("coax.dat") + coax_tail, "n          no more magnetic fields\n",
                "x          magnetic field from a grid file\nfield.grd  the grid file\n"
                "n          no more magnetic fields\n"),
       nullptr, "field.grd", six},
      {"user points file",
       fixture_text("coax.dat") + "y n n    u   potentials at user points\npoints.txt  the points file\n0.0001\n" +
           coax_tail,
       nullptr, "points.txt", four},
      {"ray output file after the optimisation", focus, nullptr, "lens.out", six, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run2D run;
    if (c.directory != nullptr) std::filesystem::create_directory(run.file(c.directory));
    if (c.remove_ray_output) run.state.run_loop->tracer = std::make_unique<RemovingRayOutput>(c.file);
    const bool done = c.text.empty() ? run.run_file(c.file) : run.run(c.text);
    EXPECT_FALSE(done);
    EXPECT_EQ(run.error(), "The program calls the file named\n" + std::string(c.file) + "\n" + c.rest);
    EXPECT_EQ(run.info.find("The program calls the file named"), std::string::npos);
    if (c.directory == nullptr && !c.remove_ray_output) {
      EXPECT_FALSE(run.exists(c.file));
    }
  }

  // The previous run's ray output file, reconnected before the new one is
  // read, when it can no longer be opened.
  Run2D run;
  std::filesystem::create_directory(run.file("old"));
  ASSERT_TRUE(run.run(spheres_with_names("x.dat", "old/x.out"))) << run.error();
  std::filesystem::remove_all(run.file("old"));
  EXPECT_FALSE(run.run(spheres_with_names("x.dat", "x.out")));
  EXPECT_EQ(run.error(), "The program calls the file named\nold/x.out\n" + six);
}

}  // namespace
}  // namespace tyx::run2d_testing
