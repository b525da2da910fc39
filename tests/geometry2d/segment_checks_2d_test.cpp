// Crossing, too-close and mirrored segments, the nearness test with the
// Restart message, and the automatic change carried into the data file.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/geometry2d/electrode_input_harness.hpp"
#include "tests/geometry2d/segment_table_harness.hpp"

namespace tyx::geometry2d::test {
namespace {

// Feeds segments and electrodes to the checks and compares the outcome with fixed answers, exact
// message texts or a second, simpler search. Single pairs go straight to HIT_SEGMENT2; whole
// tables go through run_segment_steps, which subdivides, looks for mirrored segments and then for
// overlaps, and stops by throwing RunAborted. The last group repeats complete runs on an input
// file, because an automatic change of subdivision takes effect only in the following run. Session
// flags and the auto_subdivision record carry the request from one run to the next, so those tests
// keep one run object throughout.
constexpr int auto_increase = 1;
// Like the value above, an answer queued in ui.choice_answers for the Restart message. Runs with
// an empty queue end up as Manual.
constexpr int auto_decrease = 2;

// A segment is near when the perpendicular of a quarter of one segment's length, raised at its
// centre, meets the other. In ParallelAndClose the first has length 4 and centre (2,0), so its
// perpendicular reaches z = 1 and meets the line at 0.5; at 1.1 it falls short. A segment lying
// along the perpendicular, as in TJunctionShortOfTheLine, does not count as near, and a shared end
// does not count as crossing.
TEST(SegmentPairTest, CrossingAndNearlyCoveringPairs) {
  const struct {
    const char* name;
    double a[4];
    // Both arrays hold the two coordinates of the first end, then those of the second.
    // NearlyParallelShorterFirst needs the second segment's perpendicular: the short one's reaches
    // down 0.5 from 0.51 and stops just above the long line.
    double b[4];
    int crossing;
    int near;
  } cases[] = {
      {"Cross", {0, 0, 2, 2}, {0, 2, 2, 0}, 1, 0},
      {"MeetAtTheirEnds", {0, 0, 2, 2}, {2, 2, 4, 0}, 0, 0},
      {"TJunctionShortOfTheLine", {0, 0, 4, 0}, {2, 0.1, 2, 3}, 0, 0},
      {"TJunctionThroughTheLine", {0, 0, 4, 0}, {2, -0.5, 2, 3}, 1, 0},
      {"ParallelAndClose", {0, 0, 4, 0}, {1, 0.5, 3, 0.5}, 0, 1},
      {"ParallelOneQuarterAway", {0, 0, 4, 0}, {1, 1.1, 3, 1.1}, 0, 0},
      {"ParallelEndToEnd", {0, 0, 4, 0}, {4.9, 0.1, 6.9, 0.1}, 0, 0},
      {"NearlyParallelShorterFirst", {1, 0.5, 3, 0.52}, {0, 0, 4, 0}, 0, 1},
      {"FarApart", {0, 0, 1, 1}, {10, 0, 11, 1}, 0, 0},
  };
  for (const auto& c : cases) {
    const double la = std::hypot(c.a[2] - c.a[0], c.a[3] - c.a[1]);
    const double lb = std::hypot(c.b[2] - c.b[0], c.b[3] - c.b[1]);
    // Neither result can be -1, so an output that HIT_SEGMENT2 leaves unset fails the comparison.
    int crossing = -1;
    int near = -1;
    HIT_SEGMENT2(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0], c.b[1], c.b[2], c.b[3], la, lb, crossing, near);
    EXPECT_EQ(crossing, c.crossing) << c.name;
    EXPECT_EQ(near, c.near) << c.name;
  }
}

// Runs the segment steps on electrodes written into the table.
struct CheckRun : SegmentTableRun {
  // Turns the RunAborted thrown by a failed check into false, so that a test can go on to inspect
  // the messages and records left behind. Any other exception passes through and fails the test.
  // The default signs ask for no reflection.
  bool check(const ReflectionSigns& signs = {0, 0}, int printing_level = 0) {
    try {
      run_segment_steps(session, records, count, signs, printing_level, "input.dat", segments);
    } catch (const RunAborted&) {
      return false;
    }
    return true;
  }
};

// The expected texts also fix which check speaks first. The two identical lines of
// MirroredDuplicate get the mirrored message, since that check runs before the overlap test. A
// segment lying in the plane z = 0 is its own image, so OnTheMirrorPlane names electrode 1 twice.
TEST(SegmentChecks2d, FaultsStopTheRunWithTheirMessage) {
  const struct {
    const char* name;
    // Selects the coordinate names in the crossing and closeness messages: 'c' gives (r,z), 'p'
    // gives (x,z). The coincidence message prints (r,z) for both kinds.
    char kind;
    // A nonzero second sign adds the image in z = 0. In CrossingItsImageXZ the line from (3,-1) to
    // (4,1) then meets its image at (3.5,0), and as both come from electrode 1 the text leaves out
    // the question about overlapping.
    ReflectionSigns signs;
    std::vector<Electrode> electrodes;
    std::string expected;
  } cases[] = {
      {"CrossingRZ", 'c', {0, 0},
       {{electrode_type::straight, 2, 0, 4, 2}, {electrode_type::straight, 2, 2, 4, 0}},
       "A segment (derived from electrode number   1) that has ends\n"
       "at (r,z) = ( 2.000E+00, 0.000E+00),  ( 4.000E+00, 2.000E+00)\n"
       "crosses the segment (derived from electrode   2) that has ends\n"
       "at (r,z) = ( 2.000E+00, 2.000E+00),  ( 4.000E+00, 0.000E+00)\n"
       "(and either might have been reflected).\n"
       "(or do they overlap?)\n"
       "Use more subdivisions for these electrodes.\n"
       "Then use option to \"Create gaps to see individual electrodes\"\n"
       "in the \"View\" menu.\n"
       "(The test can be disabled -see Help- but this is DANGEROUS\n"
       "and the test should be re-enabled later.)"},
      {"TooCloseRZ", 'c', {0, 0},
       {{electrode_type::straight, 3, 0, 3, 4}, {electrode_type::straight, 3.1, 0.5, 3.1, 3.5}},
       "A segment (derived from electrode number   1) that has ends\n"
       "at (r,z) = ( 3.000E+00, 0.000E+00),  ( 3.000E+00, 4.000E+00)\n"
       "is too close to the segment (derived from electrode   2) that has ends\n"
       "at (r,z) = ( 3.100E+00, 5.000E-01),  ( 3.100E+00, 3.500E+00)\n"
       "(and either might have been reflected).\n"
       "(or do they overlap?)\n"
       "Use more subdivisions for these electrodes.\n"
       "Then use option to \"Create gaps to see individual electrodes\"\n"
       "in the \"View\" menu.\n"
       "The criterion of closeness is that the perpendicular of length s/4\n"
       "from the centre of one segment of length s crosses the other segment.\n"
       "(The test can be disabled -see Help- but this is DANGEROUS\n"
       "and the test should be re-enabled later.)"},
      {"TooCloseXZ", 'p', {0, 0},
       {{electrode_type::straight, 3, 0, 3, 4}, {electrode_type::straight, 3.1, 0.5, 3.1, 3.5}},
       "A segment (derived from electrode number   1) that has ends\n"
       "at (x,z) = ( 3.000E+00, 0.000E+00),  ( 3.000E+00, 4.000E+00)\n"
       "is too close to the segment (derived from electrode   2) that has ends\n"
       "at (x,z) = ( 3.100E+00, 5.000E-01),  ( 3.100E+00, 3.500E+00)\n"
       "(and either might have been reflected).\n"
       "(or do they overlap?)\n"
       "Use more subdivisions for these electrodes.\n"
       " Then use option to \"Create gaps to see individual electrodes\"\n"
       "in the \"View\" menu.\n"
       "The criterion of closeness is that the perpendicular of length s/4\n"
       "from the centre of one segment of length s crosses the other segment.\n"
       "(The test can be disabled -see Help- but this is DANGEROUS\n"
       "and the test should be re-enabled later.)"},
      // The segment crosses its own image in the plane z = 0 (its image has
      // its ends in the other order, so it is no mirrored duplicate).
      {"CrossingItsImageXZ", 'p', {0, 1},
       {{electrode_type::straight, 3, -1, 4, 1}, {electrode_type::straight, 7, 0, 8, 1}},
       "A segment (derived from electrode number   1) that has ends\n"
       "at (x,z) = ( 3.000E+00, 1.000E+00),  ( 4.000E+00,-1.000E+00)\n"
       "crosses the segment (derived from electrode   1) that has ends\n"
       "at (x,z) = ( 3.000E+00,-1.000E+00),  ( 4.000E+00, 1.000E+00)\n"
       "(and either might have been reflected).\n"
       "Use more subdivisions for these electrodes.\n"
       "Then use option to \"Create gaps to see individual electrodes\"\n"
       "in the \"View\" menu.\n"
       "(The test can be disabled -see Help- but this is DANGEROUS\n"
       "and the test should be re-enabled later.)"},
      {"MirroredDuplicate", 'c', {0, 0},
       {{electrode_type::straight, 2, 1, 2, 3}, {electrode_type::straight, 2, 1, 2, 3}},
       "A segment from electrode number    1\n"
       "coincides with a segment from electrode number    2\n"
       "perhaps after reflection in a symmetry plane.\n"
       "Coordinates of ends (before reflections) are (r,z):\n"
       "   1: (   0.200E+01,   0.100E+01), (   0.200E+01,   0.300E+01)\n"
       "   2: (   0.200E+01,   0.100E+01), (   0.200E+01,   0.300E+01)"},
      {"OnTheMirrorPlane", 'p', {0, 1},
       {{electrode_type::straight, 2, 0, 5, 0}, {electrode_type::straight, 2, 3, 2, 5}},
       "A segment from electrode number    1\n"
       "coincides with a segment from electrode number    1\n"
       "perhaps after reflection in a symmetry plane.\n"
       "Coordinates of ends (before reflections) are (r,z):\n"
       "   1: (   0.200E+01,   0.000E+00), (   0.500E+01,   0.000E+00)\n"
       "   1: (   0.200E+01,   0.000E+00), (   0.500E+01,   0.000E+00)"},
  };
  for (const auto& c : cases) {
    CheckRun run;
    run.records.geometry_kind = c.kind;
    for (const Electrode& e : c.electrodes) run.add(e);
    EXPECT_FALSE(run.check(c.signs)) << c.name;
    // One box and no question: a crossing, closeness or coincidence ends the run outright, whereas
    // the nearness warning offers a choice.
    ASSERT_EQ(run.ui.errors.size(), 1u) << c.name;
    EXPECT_EQ(run.ui.error_text(), c.expected) << c.name;
    EXPECT_TRUE(run.ui.choices.empty()) << c.name;
  }
}

TEST(SegmentChecks2d, MirroredCheckComparesOnlyARunOfOneType) {
  // Two identical lines with an arc between them are not compared; the
  // r reflection of rotational symmetry adds no image.
  for (const char kind : {'c', 'p'}) {
    CheckRun run;
    run.records.geometry_kind = kind;
    // Electrodes 1 and 3 coincide, so the overlap test is switched off to leave the result to the
    // mirrored check alone.
    run.records.overlap.overlap_test = 0;
    run.add({electrode_type::straight, 2, 1, 2, 3});
    run.add({electrode_type::arc_without_inscribing, 6, 0, 0, 6, 2, 1.0});
    run.add({electrode_type::straight, 2, 1, 2, 3});
    // Electrodes 4 and 5 are images of each other in the plane r = 0 and follow one another with
    // the same type, so they are compared as soon as an r image exists.
    run.add({electrode_type::straight, -2, 5, -2, 7});
    run.add({electrode_type::straight, 2, 5, 2, 7});
    if (kind == 'c') {
      EXPECT_TRUE(run.check({1, 0})) << run.ui.error_text();
    } else {
      // The planar run must name electrodes 4 and 5. Naming 1 and 3 instead would mean that the
      // arc between them had not ended the run of one type.
      EXPECT_FALSE(run.check({1, 0}));
      EXPECT_NE(
          run.ui.error_text().find("from electrode number    4\ncoincides with a segment from electrode number    5"),
          std::string::npos)
          << run.ui.error_text();
    }
  }
}

// Short segments beside a long one, each electrode of its own length.
struct NearPairRun : CheckRun {
  // Electrode 1 is 10 long in 2 parts, giving segments of 5; electrode 2 is 3 long in 10 parts,
  // giving segments of 0.3. The table therefore holds 12 segments, and the length ratio of about
  // 16.7 at a small distance is what brings up the nearness warning.
  NearPairRun() {
    add({electrode_type::straight, 5, 0, 5, 10, 2, 1.0});
    add({electrode_type::straight, 6, 5, 9, 5, 10, 1.0});
  }
};

TEST(SegmentChecks2d, NearnessWarningAndTheRestartMessage) {
  NearPairRun run;
  run.ui.choice_answers = {auto_increase};
  // False even though the user chose a remedy: the new number is used only when the input is
  // processed again, so this run has to end.
  EXPECT_FALSE(run.check());
  ASSERT_EQ(run.ui.choices.size(), 1u);
  EXPECT_EQ(run.ui.choices[0].caption, "Restart message");
  EXPECT_TRUE(run.ui.errors.empty());
  // Scans the subdivided table that check() left behind, with the default settings, to get the
  // finding from the pairwise search for comparison with what the run recorded.
  const OverlapFindings2d f = find_overlaps_2d_pairwise(run.records.segments, run.segments, {});
  ASSERT_GT(f.near_count, 0);
  EXPECT_EQ(f.large_electrode, 1);
  EXPECT_EQ(f.small_electrode, 2);
  // The distance relative to the long segment, divided by the logarithm of the length ratio. With
  // lengths 5 and 0.3 and a distance of 1 this would be 0.2 / 1.222 = 0.164, and the factor 1 /
  // 0.164 = 6.11. The lower limit of 1.05 keeps each proposed change at 5 percent or more.
  const double x = (f.distance / f.large_length) / std::log10(f.large_length / f.small_length);
  EXPECT_NEAR(f.change_factor, std::max(1.0 / x, 1.05), 1e-12);
  // An increase goes to the electrode with the long segments, because more subdivisions shorten
  // them towards the length of their neighbours.
  EXPECT_EQ(run.records.auto_subdivision.adjusted_electrode, 1);
  EXPECT_DOUBLE_EQ(run.records.auto_subdivision.change_factor, f.change_factor);
  EXPECT_EQ(run.records.auto_subdivision.restart_letter, 'i');
  // This flag is the request for another run; run_until_done further down loops on it.
  EXPECT_EQ(run.session.flags.quickview_rerun, 1);
  const std::string box = run.ui.choices[0].lines.text();
  // The box shows two decimals, so the factor is formatted in the same way before the search
  // instead of being compared as a number.
  const std::string factor = fio::write("(F6.2)", f.change_factor);
  EXPECT_NE(box.find("or decreasing the number for electrode    2 by a factor >=" + factor), std::string::npos) << box;
  EXPECT_NE(box.find("The present total number of segments is   12"), std::string::npos) << box;

  // Auto decrease hands over the smaller segment's electrode and the
  // reciprocal factor; Manual nothing.
  NearPairRun decrease;
  decrease.ui.choice_answers = {auto_decrease};
  EXPECT_FALSE(decrease.check());
  EXPECT_EQ(decrease.records.auto_subdivision.adjusted_electrode, 2);
  EXPECT_DOUBLE_EQ(decrease.records.auto_subdivision.change_factor, 1.0 / f.change_factor);
  EXPECT_EQ(decrease.records.auto_subdivision.restart_letter, 'd');

  NearPairRun manual;
  // No answer is queued here, and the outcome is that of Manual: the run still stops, but with
  // letter 'n' and no request for a rerun.
  EXPECT_FALSE(manual.check());
  EXPECT_EQ(manual.records.auto_subdivision.restart_letter, 'n');
  EXPECT_EQ(manual.session.flags.quickview_rerun, 0);
  ASSERT_EQ(manual.ui.progress.size(), 3u);  // subdivision, mirrored segments, overlaps
  EXPECT_EQ(manual.ui.progress[1]->caption, "Checking mirrored segments");
  EXPECT_EQ(manual.ui.progress[1]->status, "Checking that no segments have mirrored counterparts");
  EXPECT_EQ(manual.ui.progress[2]->caption, "Checking overlaps");
  EXPECT_EQ(manual.ui.progress[2]->status, "Checking that no segments coincide or overlap");
  EXPECT_TRUE(manual.ui.progress[2]->closed);
}

// The pair of electrodes is the one that triggers the warning in NearPairRun, so each case passes
// only because of its single altered setting.
TEST(SegmentChecks2d, NearnessTestIsLeftOut) {
  const struct {
    const char* name;
    int printing_level;
    bool one_electrode;
    int nearness_switch;
  } cases[] = {{"PrintingLevelN", -1, false, 1}, {"SwitchOff", 0, false, 0}, {"SameElectrode", 0, true, 1}};
  for (const auto& c : cases) {
    CheckRun run;
    run.records.overlap.nearness_test = c.nearness_switch;
    run.add({electrode_type::straight, 5, 0, 5, 10, 2, 1.0});
    run.add({electrode_type::straight, 6, 5, 9, 5, 10, 1.0});
    // Done before check(), while record 2 still stands for the whole second electrode. Its
    // segments then carry number 1 as well, and segments of one electrode are not tested for
    // nearness against each other.
    if (c.one_electrode) run.records.segments[2](el::position) = stored(1);
    EXPECT_TRUE(run.check({0, 0}, c.printing_level)) << c.name;
    EXPECT_TRUE(run.ui.choices.empty()) << c.name;
  }
  // Equal lengths never give a finding.
  CheckRun equal;
  // Both segments have length 1. The logarithm of a length ratio of 1 is zero, so no change factor
  // could be formed from such a pair.
  equal.add({electrode_type::straight, 5, 0, 5, 1});
  equal.add({electrode_type::straight, 5.5, 1.2, 6.5, 1.2});
  EXPECT_TRUE(equal.check()) << equal.ui.error_text();
}

TEST(SegmentChecks2d, LongWarningPrintsTheTrueFactor) {
  NearPairRun run;
  std::string info;
  // The sink receives each record without its line end. The newline added here lets the search
  // below require that the factor is the last thing on its line.
  run.session.units.attach_sink(channel::info_box, [&info](std::string_view r) {
    info += r;
    info += '\n';
  });
  EXPECT_FALSE(run.check());
  const OverlapFindings2d f = find_overlaps_2d_pairwise(run.records.segments, run.segments, {});
  const std::string factor = fio::write("(F6.2)", f.change_factor);
  EXPECT_NE(info.find("or decreasing number for electrode    2 by factor >=" + factor + "\n"), std::string::npos)
      << info;
  EXPECT_NE(info.find("Segment number    1 from electrode number    1 has length l1=  5.000E+00"),
            std::string::npos)
      << info;
  EXPECT_NE(info.find("(Or it might be better to change the concentration of segments"), std::string::npos);
}

// A deterministic scatter of segments: the tree search must give exactly
// the pairwise scan's findings.
std::uint64_t next_random(std::uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return state >> 11;
}

// The divisor is 2 to the power 53, one more than the largest value next_random returns. The
// result lies in [0, 1), and the conversion to double is exact.
double uniform(std::uint64_t& state) { return static_cast<double>(next_random(state)) / 9007199254740992.0; }

// Each seed lays 50 to 449 segments on a grid 25 columns wide. Lengths stay below 1.55, so a
// spacing of 3.0 keeps neighbours in a row apart while 1.2 lets them overlap. Both searches must
// agree on which pair they report and not merely on whether there is one.
TEST(SegmentChecks2d, TreeSearchesFindWhatThePairwiseScansFind) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    std::uint64_t state = seed;
    const int n = 50 + static_cast<int>(next_random(state) % 400);
    const double spread = seed % 2 == 0 ? 3.0 : 1.2;  // even seeds mostly clear, odd ones crowded
    SegmentTableRun sub;
    sub.records.geometry_kind = 'p';
    for (int k = 0; k < n; ++k) {
      const double x = spread * (k % 25) + 0.5;
      // Integer division gives the row. Starting at -20 puts rows on both sides of z = 0 once
      // there are enough of them, so the reflected images fall among real segments.
      const double z = spread * (k / 25) - 20.0;
      const double length = 0.05 + 1.5 * uniform(state);
      // Every third seed uses angle zero, which makes all added segments parallel to the axis with
      // equal z along a row: the case where ties are likeliest. The other seeds tilt them by up to
      // 0.2 radians either way.
      const double angle = seed % 3 == 0 ? 0.0 : 0.4 * (uniform(state) - 0.5);
      sub.add({electrode_type::straight, x, z, x + length * std::cos(angle), z + length * std::sin(angle)});
      if (k % 7 == 3 && k > 0) {
        // Records count from 1, so k + 1 is the electrode just added and k the one before it. Its
        // four end coordinates are overwritten with negated values, which is a reflection in both
        // planes.
        SegmentRecord& r = sub.records.segments[k + 1];
        const SegmentRecord& before = sub.records.segments[k];
        for (int e = el::first_end; e <= el::second_end + 1; ++e) r(e) = -before(e);  // a mirror image
      }
      // A different type code here and there breaks up the runs of one type, which the mirrored
      // search must not compare across.
      if (k % 11 == 5) sub.records.segments[k + 1](el::type_code) = electrode_type::arc;
    }
    ASSERT_TRUE(sub.run()) << sub.ui.error_text();
    // Covers no reflection, each plane alone and both together, with 2 standing for a segment and
    // its image.
    for (const std::array<int, 2> images : {std::array<int, 2>{1, 1}, {2, 1}, {1, 2}, {2, 2}}) {
      OverlapScan2d scan;
      scan.image_count = images;
      scan.nearness_factor = 1.0 + static_cast<double>(seed % 4);
      const OverlapFindings2d tree = find_overlaps_2d(sub.records.segments, n, scan);
      const OverlapFindings2d pairs = find_overlaps_2d_pairwise(sub.records.segments, n, scan);
      EXPECT_EQ(tree.i, pairs.i) << seed;
      EXPECT_EQ(tree.j, pairs.j) << seed;
      EXPECT_EQ(tree.near, pairs.near) << seed;
      EXPECT_EQ(tree.image_ends, pairs.image_ends) << seed;
      EXPECT_EQ(tree.near_count, pairs.near_count) << seed;
      EXPECT_EQ(tree.large, pairs.large) << seed;
      EXPECT_EQ(tree.small, pairs.small) << seed;
      // Compared exactly, not within a tolerance: both searches must settle on the same pair, even
      // among equally good ones, and do the same arithmetic on it.
      EXPECT_EQ(tree.change_factor, pairs.change_factor) << seed;
      EXPECT_EQ(find_mirrored_2d(sub.records.segments, n, images),
                find_mirrored_2d_pairwise(sub.records.segments, n, images))
          << seed;
    }
  }
}

// The nearness fixture run as the Run command runs it: every Auto increase
// ends the run and starts it again, until the test passes and the new
// number is entered in the data file.
struct AutomaticChangeRun : ElectrodeInputRun {
  // The stored function captures this, so the object must stay where it was constructed; a copy or
  // move would leave the function working on the old one.
  AutomaticChangeRun() {
    after_input = [this] {
      // The change writes its working copy (scratch2.tmp) in the working
      // directory: each run in its own, as tests run side by side.
      const std::filesystem::path old = std::filesystem::current_path();
      // The working directory belongs to the whole process. It has to be put back on both ways
      // out, and the exception path is the usual one here, since a requested rerun ends with
      // RunAborted. Without the restoring step, later relative paths would resolve inside this
      // run's directory.
      std::filesystem::current_path(dir.path);
      try {
        run_segment_steps(session, records, electrode_count, symmetry, printing_level,
                          data_file.empty() ? input_path() : data_file, segments, 100.0, builder_holds_data);
      } catch (...) {
        std::filesystem::current_path(old);
        throw;
      }
      std::filesystem::current_path(old);
    };
  }
  // Runs as long as the run asks to be repeated; the number of runs.
  int run_until_done(const std::string& text) {
    int runs = 1;
    bool ok = run(text);
    while (!ok && session.flags.quickview_rerun != 0 && runs < 20) {
      ok = run_again();
      ++runs;
    }
    return runs;
  }
  int segments = 0;
  std::string data_file;  // the data file as the user knows it ("": the run's own input)
  // With 1 the new numbers go into data_file and the closing message asks the user to reopen it;
  // with 0 they go into the file the run has read.
  int builder_holds_data = 0;
};

TEST(AutomaticSubdivisionChange2d, AutoIncreaseIsEnteredInTheDataFile) {
  const std::string original = fixture_text("nearness.dat");
  AutomaticChangeRun run;
  // As many answers as run_until_done allows runs, so the queue cannot run out and turn a later
  // choice into Manual.
  run.ui.choice_answers = std::deque<int>(20, auto_increase);
  const int runs = run.run_until_done(original);
  // At least three runs means at least two increases in a row, so the second one has to build on
  // the number set by the first. Every run except the last asks once, hence the count of choices
  // below.
  EXPECT_GE(runs, 3);
  EXPECT_EQ(run.ui.choices.size(), static_cast<std::size_t>(runs - 1));
  EXPECT_EQ(run.session.flags.quickview_rerun, 0);
  // The notice about the changed numbers arrives through the error box although the last run
  // succeeded.
  ASSERT_EQ(run.ui.errors.size(), 1u);
  EXPECT_EQ(run.ui.error_text(),
            "Some of the numbers of subdivisions have been changed automatically.\n"
            "The changes are described in the information box and the\n"
            "ray output file.\n"
            "The new numbers have been entered in the primary data file.");
  // The report names the number in use, which the data file now holds.
  const std::string lead = "Electrode   1, subdivision number changed from    2     to ";
  const std::size_t at = run.info_box.find(lead);
  ASSERT_NE(at, std::string::npos) << run.info_box;
  // Reads the four-character number that follows the lead text; stoi skips its leading blanks.
  const int now = std::stoi(run.info_box.substr(at + lead.size(), 4));
  EXPECT_GT(now, 2);
  EXPECT_NE(run.info_box.find("OVERALL CHANGES TO THE SUBDIVISION NUMBERS,"), std::string::npos);
  // Rebuilds the line with the same field widths, I4 and F6.2, so the comparison shows that
  // nothing else in the file has moved.
  const std::string expected =
      with_change(original, "   2  1.00 number of subdivisions, concentration at end",
                  fio::write("(I4,F6.2,' number of subdivisions, concentration at end')", now, 1.0));
  EXPECT_EQ(tyx::testing::file_text(run.input_path()), expected);
  // Once the numbers are in the file, the pending changes must be cleared, or the next run would
  // apply them on top of the values it reads.
  for (int e = 1; e <= 2; ++e) EXPECT_EQ(run.records.auto_subdivision.changes[e].current_1, 0);

  // The next Run command reads the new number and passes.
  run.ui.errors.clear();
  run.ui.choices.clear();
  EXPECT_TRUE(run.run_again()) << run.error();
  EXPECT_TRUE(run.ui.choices.empty());
}

// Two files start with the same text: the input that the run reads and the named data file. Only
// the named one may change, and its channel must be closed again afterwards.
TEST(AutomaticSubdivisionChange2d, WithTheDataBuilderTheNamedFileIsRewritten) {
  const std::string original = fixture_text("nearness.dat");
  AutomaticChangeRun run;
  run.data_file = run.dir.file("lens.dat");
  tyx::testing::make_file(run.data_file, original);
  run.builder_holds_data = 1;
  run.ui.choice_answers = std::deque<int>(20, auto_increase);
  run.run_until_done(original);
  ASSERT_EQ(run.ui.errors.size(), 1u);
  EXPECT_EQ(run.ui.error_text(),
            "Some of the numbers of subdivisions have been changed automatically.\n"
            "The changes are described in the information box.\n"
            "%tc[red]To confirm these changes please close\n"
            "and then re-open the data file.\n"
            "%tc[black](You might have to do this two or more times.)");
  EXPECT_NE(run.info_box.find("The above new numbers can be confirmed by closing\n"
                              "and then re-opening the primary data file."),
            std::string::npos);
  EXPECT_NE(tyx::testing::file_text(run.data_file), original);
  EXPECT_EQ(tyx::testing::file_text(run.input_path()), original);
  EXPECT_FALSE(run.session.units.is_open(channel::builder_data));
}

TEST(AutomaticSubdivisionChange2d, MissingBuilderFileIsReportedAndNotCreated) {
  AutomaticChangeRun run;
  // The path is set but nothing is written there, so entering the numbers has to fail with a
  // message instead of creating a file that holds little but the numbers.
  run.data_file = run.dir.file("gone.dat");
  run.builder_holds_data = 1;
  run.ui.choice_answers = std::deque<int>(20, auto_increase);
  run.run_until_done(fixture_text("nearness.dat"));
  ASSERT_EQ(run.ui.errors.size(), 1u);
  EXPECT_NE(run.ui.error_text().find("cannot be read, so the new numbers of subdivisions cannot be entered in it."),
            std::string::npos)
      << run.ui.error_text();
  EXPECT_FALSE(std::filesystem::exists(run.data_file));
  EXPECT_EQ(run.session.flags.quickview_rerun, 0);
}

TEST(AutomaticSubdivisionChange2d, ManualEditorRunSaysTheDataFileIsUnchanged) {
  // The run reads the editor's working copy; the user's file is another.
  const std::string original = fixture_text("nearness.dat");
  AutomaticChangeRun run;
  run.data_file = run.dir.file("lens.dat");
  tyx::testing::make_file(run.data_file, original);
  // builder_holds_data stays 0 while data_file differs from the input. The numbers then go into
  // the file that was read, and the message has to say so.
  run.ui.choice_answers = std::deque<int>(20, auto_increase);
  run.run_until_done(original);
  ASSERT_EQ(run.ui.errors.size(), 1u);
  const std::string box = run.ui.error_text();
  EXPECT_EQ(box.find("The new numbers have been entered in the primary"), std::string::npos) << box;
  EXPECT_NE(box.find("that this run read, not in the data file"), std::string::npos) << box;
  EXPECT_EQ(tyx::testing::file_text(run.data_file), original);
}

TEST(AutomaticSubdivisionChange2d, HandWrittenElectrodeLinesAreReportedAsNotEntered) {
  const std::string original =
      with_change(fixture_text("nearness.dat"), "straight section\nn\n5.0 0.0", "s\nn\n5.0 0.0");
  AutomaticChangeRun run;
  run.ui.choice_answers = std::deque<int>(20, auto_increase);
  run.run_until_done(original);
  ASSERT_EQ(run.ui.errors.size(), 1u);
  const std::string box = run.ui.error_text();
  EXPECT_EQ(box.find("The new numbers have been entered"), std::string::npos) << box;
  EXPECT_NE(box.find("nothing has been\nentered in it."), std::string::npos) << box;
  EXPECT_EQ(tyx::testing::file_text(run.input_path()), original);
}

// The refusal comes after the question has been answered, so there is one choice but no second
// run. The letter remains 'i'; it is the cleared rerun flag that ends the loop.
TEST(AutomaticSubdivisionChange2d, UsersEquationElectrodesRefuseTheAutomaticChange) {
  const std::string text = with_change(fixture_text("nearness.dat"), "no more electrodes\n",
                                       "users equations\n"
                                       "theta  0.0  1.5708\n"
                                       "a      2.0\n"
                                       "b      3.0\n"
                                       "          \n"
                                       "          \n"
                                       "12.0+a*sin(theta)\n"
                                       "30.0+b*cos(theta)\n"
                                       "2 2\n"
                                       "   6   1.0\n"
                                       "no more electrodes\n");
  AutomaticChangeRun run;
  run.ui.choice_answers = {auto_increase};
  EXPECT_EQ(run.run_until_done(text), 1);
  ASSERT_EQ(run.ui.choices.size(), 1u);
  EXPECT_EQ(run.error(),
            "The option to automatically change subdivision numbers\n"
            "cannot be used because one or more electrodes are\n"
            "defined by users equations.");
  EXPECT_EQ(run.session.flags.quickview_rerun, 0);
  EXPECT_EQ(run.records.auto_subdivision.restart_letter, 'i');
  EXPECT_EQ(tyx::testing::file_text(run.input_path()), text);
}

// Nobody can answer a question in batch mode, so the nearness finding ends the run as Manual
// would, without a dialog, and is passed on through the exit code.
TEST(AutomaticSubdivisionChange2d, BatchRunEndsWithExitCodeOne) {
  AutomaticChangeRun run;
  run.session.flags.batch_mode = 1;
  EXPECT_EQ(run.run_until_done(fixture_text("nearness.dat")), 1);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.ui.choices.empty());
  EXPECT_EQ(run.records.auto_subdivision.restart_letter, 'n');
  EXPECT_EQ(run.session.flags.quickview_rerun, 0);
}

}  // namespace
}  // namespace tyx::geometry2d::test
