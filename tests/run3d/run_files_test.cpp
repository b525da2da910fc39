// The run header, the files of a run and the printing-level line.
#include <filesystem>

#include "run3d/mainpr.hpp"
#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

// Fixture for the first lines of the data file and the files a run opens. The tests replace single
// lines of plates by number: 1 is the title, 2 the hidden output file, 3 the ray output file and 4
// the printing level.
class RunFiles : public ::testing::Test {
 protected:
  WorkingDirectory dir;
  RunDriverSession s;
  std::string plates = fixture_text("plates.dat");
};

TEST_F(RunFiles, HeaderNamesTheCompiledLimitsAndEveryFileOfTheRun) {
  ASSERT_TRUE(s.run_text("plates.dat", plates)) << s.error_text();
  // The checks go by position, so a line added to or taken from the header shifts the indices
  // after it. The blank lines are part of the layout.
  const std::vector<std::string> box = lines_of(s.info_box);
  ASSERT_GE(box.size(), 30u);
  EXPECT_EQ(box[0], "");
  EXPECT_EQ(box[2], "");
  EXPECT_EQ(box[3], "Start of a new run of TYX-3D");
  EXPECT_EQ(box[4], "This program has been compiled with maximum number of segments= 3000");
  EXPECT_EQ(box[6], "Other maximum numbers are: rays= 8000, voltages= 500");
  EXPECT_EQ(box[7], "space-charge tubes or mesh points=  125000");
  EXPECT_EQ(box[8], "");
  EXPECT_EQ(box[9], "The contents of this \"information box\" are copied into");
  EXPECT_EQ(box[12], "\"Input data file\" (from which the input data is now being read):");
  // File names are written as fields of 128 characters, padded with blanks. The width is checked
  // before the name is trimmed.
  EXPECT_EQ(box[13].size(), 128u);
  EXPECT_EQ(trimmed(box[13]), "plates.dat");
  EXPECT_EQ(trimmed(box[15]), "Two parallel plates 5 mm apart");
  EXPECT_EQ(trimmed(box[19]), "plates.pro");
  EXPECT_EQ(trimmed(box[22]), "plates.yxx");
  EXPECT_EQ(trimmed(box[26]), "plates.yzz");
  EXPECT_EQ(trimmed(box[28]), "plates.yyy");

  for (const char* name : {"plates.pro", "plates.yxx", "plates.yzz", "plates.yyy", "plates.ray", "colour3d.def"}) {
    EXPECT_TRUE(std::filesystem::exists(name)) << name;
  }
  // With headings, the ray output file repeats the input data file's report.
  const std::vector<std::string> ray = lines_of(file_text("plates.ray"));
  ASSERT_GE(ray.size(), 4u);
  EXPECT_EQ(ray[0], "\"Input data file\" (from which the input data is now being read):");
  EXPECT_EQ(trimmed(ray[3]), "Two parallel plates 5 mm apart");
  // The background files, in the order they were opened.
  const FileList& list = s.state->file_list;
  // Six files exist after the run but four are listed: the ray output and the palette are not
  // background files. Channel and name share an index, so channel 8 belongs to plates.yxx.
  ASSERT_EQ(list.file_count, 4);
  EXPECT_EQ(list.file_channel[0], 3);
  EXPECT_EQ(list.file_channel[1], 8);
  EXPECT_EQ(list.file_channel[2], 5);
  EXPECT_EQ(list.file_channel[3], 6);
  EXPECT_EQ(list.file_name[1], "plates.yxx");
}

TEST_F(RunFiles, TitleLineChoosesHeadingsAndCommas) {
  struct Case {
    const char* title;
    int headers;
    int commas;
  };
  // The letters count only in lower case and from column 1. In "nhc" the h turns the headings off
  // and the c turns the commas on; " nh" is one column too far right and is an ordinary title.
  for (const Case& c : {Case{"nhc plates", 0, 1}, Case{"nh plates", 0, 0}, Case{"NH plates", 1, 0},
                        Case{" nh plates", 1, 0}, Case{"plates", 1, 0}}) {
    ASSERT_TRUE(s.run_text("plates.dat", with_line(plates, 1, c.title))) << s.error_text();
    EXPECT_EQ(s.state->general.output_headers, c.headers) << c.title;
    EXPECT_EQ(s.state->general.comma_output, c.commas) << c.title;
    // Without headings the ray output file does not repeat the report.
    EXPECT_EQ(file_text("plates.ray").rfind("\"Input data file\"", 0) == 0, c.headers == 1) << c.title;
  }
}

TEST_F(RunFiles, PrintingLevelLineIsReadAfterItsBlanksAreSqueezedOut) {
  struct Case {
    const char* line;
    int level;
    int ray_numbers;
    int cumulative;
    int colour_mode;  // 0: unchanged
  };
  s.state->builder_settings.word[builder3d::colouring_mode_word] = 7;
  // The first line squeezes to "pcecomment": p is level 0, c asks for appending, e is colouring 2,
  // and the rest is ignored. "N      v" becomes "Nv", so the colouring letter may also come second
  // when there is no c. A capital N gives the same level as n but turns the ray numbers on.
  for (const Case& c : {Case{"  p c    e comment", 0, 0, 1, 2}, Case{"m", 1, 0, 0, 0}, Case{"N      v", -1, 1, 0, 1},
                        Case{"n   ", -1, 0, 0, 0}, Case{"a      i", 2, 0, 0, 3}}) {
    // 7 is none of the values the letters produce (1, 2 and 3). Setting it before each run shows
    // whether the line changed the mode or left it alone.
    s.state->builder_settings.word[builder3d::colouring_mode_word] = 7;
    ASSERT_TRUE(s.run_text("plates.dat", with_line(plates, 4, c.line))) << c.line << s.error_text();
    EXPECT_EQ(s.state->values.printing_level, c.level) << c.line;
    EXPECT_EQ(s.state->ray_options.print_level, c.level) << c.line;
    EXPECT_EQ(s.state->ray_options.ray_numbers, c.ray_numbers) << c.line;
    EXPECT_EQ(s.state->file_names.cumulative_output, c.cumulative) << c.line;
    EXPECT_EQ(s.state->builder_settings.word[builder3d::colouring_mode_word], c.colour_mode == 0 ? 7 : c.colour_mode)
        << c.line;
  }
  // Once a run has named a colouring the letter counts as given for good.
  EXPECT_EQ(s.state->values.colour_letter_given, 1);
}

TEST_F(RunFiles, InvalidPrintingLevelLetterStopsTheRun) {
  EXPECT_FALSE(s.run_text("plates.dat", with_line(plates, 4, "x  2D print level")));
  EXPECT_EQ(s.error_text(),
            "Invalid letter entered (not n/p/m/a) for printing level.\n"
            "Search for \"print...\" in the Help menu.\n"
            "Are you using a 2D data file in a 3D program?");
  EXPECT_NE(s.info_box.find("Invalid letter entered"), std::string::npos);
  EXPECT_NE(file_text("plates.ray").find("Are you using a 2D data file in a 3D program?"), std::string::npos);
}

TEST_F(RunFiles, MissingInputDataFileIsAnErrorAndIsNotCreated) {
  EXPECT_FALSE(s.run("missing.dat"));
  EXPECT_FALSE(std::filesystem::exists("missing.dat"));
  // The 32 characters are the length of the sentence itself; the cut drops whatever follows it on
  // the line.
  EXPECT_EQ(s.ui.errors.front()(1).substr(0, 32), "The program calls the file named");
  EXPECT_EQ(trimmed(s.ui.errors.front()(2)), "missing.dat");
  // The header was written before the file was opened.
  EXPECT_NE(s.info_box.find("Start of a new run of TYX-3D"), std::string::npos);
}

TEST_F(RunFiles, ScratchFileOfTheDataBuilderIsReportedByTheDataFileName) {
  make_file("scratch.tmp", plates);
  // The first name is the file that is read, the second the one shown to the user. The blank in
  // "lens.dat " matches the padding after the name in its field.
  ASSERT_TRUE(s.run("scratch.tmp", "lens.dat")) << s.error_text();
  EXPECT_NE(s.info_box.find("lens.dat "), std::string::npos);
  EXPECT_EQ(s.info_box.find("scratch.tmp"), std::string::npos);
  EXPECT_NE(file_text("plates.ray").find("lens.dat "), std::string::npos);
}

TEST_F(RunFiles, OutputNamesThatWouldOverwriteTheInputAreRefused) {
  struct Case {
    int line;
    const char* text;
  };
  for (const Case& c : {Case{2, "plates.dat name of hidden output file"}, Case{3, "plates.dat  ray output"},
                        Case{3, "plates.pro  ray output over the processed data file"}}) {
    EXPECT_FALSE(s.run_text("plates.dat", with_line(plates, c.line, c.text))) << c.text;
    // The input must still hold the edited line, at index line - 1, and its full number of lines.
    // A refusal that came after the file was opened for writing would leave it empty.
    EXPECT_EQ(lines_of(file_text("plates.dat"))[static_cast<std::size_t>(c.line - 1)], c.text);
    EXPECT_EQ(lines_of(file_text("plates.dat")).size(), lines_of(plates).size());
  }
  // A scratch file run for the data builder may not overwrite the data file either.
  make_file("lens.dat", "the user's data");
  make_file("scratch.tmp", with_line(plates, 3, "lens.dat  ray output"));
  // Nothing here reads lens.dat; it is protected because it is passed as the name of the data file
  // behind the scratch file.
  EXPECT_FALSE(s.run("scratch.tmp", "lens.dat"));
  EXPECT_EQ(file_text("lens.dat"), "the user's data");
}

TEST_F(RunFiles, CumulativeRayOutputFileIsAppendedTo) {
  const std::string cumulative = with_line(plates, 4, "p c    v  cumulative");
  ASSERT_TRUE(s.run_text("plates.dat", cumulative));
  const std::string first = file_text("plates.ray");
  ASSERT_TRUE(s.run_text("plates.dat", cumulative));
  // The second result must begin with the whole of the first, which proves appending. The size
  // check rules out a second run that wrote nothing.
  EXPECT_EQ(file_text("plates.ray").substr(0, first.size()), first);
  EXPECT_GT(file_text("plates.ray").size(), first.size());
  // The file is read anew at each call, so the same lambda gives 2 after the two cumulative runs
  // and 1 after the plain one. It relies on headings being on, since the report is not repeated
  // without them.
  auto reports = [] {
    const std::string text = file_text("plates.ray");
    int count = 0;
    for (std::size_t at = text.find("\"Input data file\""); at != std::string::npos;
         at = text.find("\"Input data file\"", at + 1))
      ++count;
    return count;
  };
  EXPECT_EQ(reports(), 2);
  // Without the option the file is written again from its start.
  ASSERT_TRUE(s.run_text("plates.dat", plates));
  EXPECT_EQ(reports(), 1);
}

TEST_F(RunFiles, SideFileNamesComeFromTheProcessedDataFileOwnName) {
  // The directory has to exist before the run, as opening a file does not create one. Its name has
  // a dot on purpose: a search for the first dot in the whole path would cut at "runs" instead of
  // at "my".
  std::filesystem::create_directory("runs.d");
  ASSERT_TRUE(s.run_text("plates.dat", with_line(plates, 2, "runs.d/my.run.dat name of hidden output file")));
  // In my.run.dat the part between the dots is replaced and the ending stays, which gives
  // my.yxx.dat.
  EXPECT_EQ(s.state->file_names.binary_name, "runs.d/my.yxx.dat");
  EXPECT_EQ(s.state->file_names.ray_coordinates_name, "runs.d/my.yzz.dat");
  EXPECT_EQ(s.state->file_names.inverse_matrix_name, "runs.d/my.yyy.dat");
}

TEST_F(RunFiles, ErrorInBatchModeEndsTheProgramWithExitCodeOne) {
  s.session.flags.batch_mode = 1;
  EXPECT_FALSE(s.run_text("plates.dat", with_line(plates, 4, "x")));
  EXPECT_EQ(s.exit_code, 1);
  EXPECT_TRUE(s.ui.errors.empty());  // no box in batch mode
  // The ray output file is closed with what the run wrote to it.
  EXPECT_FALSE(s.session.units.is_open(channel::ray_output));
  EXPECT_NE(file_text("plates.ray").find("Invalid letter entered"), std::string::npos);
}

TEST_F(RunFiles, SecondRunStartsFromTheEntryValuesWhateverTheFirstLeft) {
  EXPECT_FALSE(s.run_text("plates.dat", with_line(plates, 4, "x")));
  // These three values are spoiled by hand after a failed run, so the next run succeeds only if it
  // resets its state at entry instead of relying on a clean end of the last one.
  s.session.flags.abort_run = 1;
  s.state->switches.first_trace_pending = 0;
  s.state->voltages.voltage(7) = 55.0;
  ASSERT_TRUE(s.run_text("plates.dat", plates)) << s.error_text();
  EXPECT_EQ(s.session.flags.abort_run, 0);
  EXPECT_EQ(s.state->switches.first_trace_pending, 1);
  EXPECT_EQ(s.state->file_list.file_count, 4);
  // Voltage numbers beyond those of the data file stay at 1 V.
  EXPECT_EQ(s.state->voltages.voltage(7), 1.0);
  // The factors are half of 8/9 and half of 5/9, the weights of the three-point Gauss rule for an
  // interval of length 1: 0.4444444 + 2 * 0.2777778 = 1. Index 0 is the middle point (0.1975), 1 a
  // corner (0.0772) and 2 an edge (0.1235); one middle, four corners and four edges add up to 1.
  EXPECT_NEAR(s.state->quad_weights_3x3[0], 0.4444444 * 0.4444444, 1e-15);
  EXPECT_NEAR(s.state->quad_weights_3x3[1], 0.2777778 * 0.2777778, 1e-15);
  EXPECT_NEAR(s.state->quad_weights_3x3[2], 0.2777778 * 0.4444444, 1e-15);
  EXPECT_EQ(s.state->ray_options.xi_eta_argument[28], 0.0);
  EXPECT_EQ(s.state->ray_options.xi_eta_value[67], 8.1963);
}

}  // namespace
}  // namespace tyx::run3d_testing
