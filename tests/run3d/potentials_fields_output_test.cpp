// The potentials-and-fields section as a run reads it: a sphere of radius
// R = 10 mm at V = 100 V, whose segments carry the charges of a uniformly
// charged sphere, so that outside it the potential is V R / r and the field
// V R / r^2, and inside it the field is zero.
#include "run3d/potentials_fields_output.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "fields3d/neighbour_services.hpp"
#include "fields3d/segment_cache.hpp"
#include "run3d/segment_field_values.hpp"
#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

constexpr double R = 10.0;   // mm
constexpr double V = 100.0;  // V

// The services of the program, with the charges of a uniformly charged
// sphere of radius R about the origin in place of the charge solution: at
// 1 V the sphere carries R / k (k = 8.987552e9; R in mm, charge in 1000 C),
// shared among the segments by their areas.
class SphereChargeServices : public KnownChargeServices {
 protected:
  void known_unit_charges(Run3DState& state, int n, int nv) override {
    double area = 0.0;
    for (int i = 1; i <= n; ++i) area += state.segments[i](seg::area);
    for (int k = 1; k <= nv + 1; ++k)
      for (int i = 1; i <= n; ++i)
        state.unit_charges(i, k) = k == 1 ? R / coulomb_factor * state.segments[i](seg::area) / area : 0.0;
  }
};

const std::string sphere_file = fixture_text("fieldout/sphere_requests.dat");

// The sphere file with its potentials-and-fields section (the lines after
// the magnetic section up to the ray-information header) replaced.
std::string with_section(const std::string& section, char printing_letter = 'p') {
  std::string text = with_field_section(sphere_file, section);
  text[text.find("p      e  n/p/m/a")] = printing_letter;
  return text;
}

struct SphereRun {
  // `before` runs in the working directory before the run (to put files there).
  explicit SphereRun(const std::string& text, const std::string& points = "15 0 0\n0 0 -30\n",
                     const std::function<void()>& before = {})
      : s(/*product_services=*/true) {
    s.state->services = std::make_unique<SphereChargeServices>();
    make_file("points.txt", points);
    if (before) before();
    ok = s.run_text("sphere.dat", text);
    ray = lines_of(file_text("sphere.ray"));
  }

  // Index of the first line of the ray output file that begins with `start`
  // (at or after line `from`), or -1.
  int find(const std::string& start, int from = 0) const {
    for (std::size_t i = static_cast<std::size_t>(from); i < ray.size(); ++i)
      if (ray[i].rfind(start, 0) == 0) return static_cast<int>(i);
    return -1;
  }
  // The numbers of `count` lines from line `first`, one row per line.
  std::vector<std::vector<double>> rows(int first, int count) const {
    std::vector<std::vector<double>> out;
    for (int i = first; i < first + count && i < static_cast<int>(ray.size()); ++i) {
      std::istringstream in(ray[static_cast<std::size_t>(i)]);
      std::vector<double> row;
      double x = 0.0;
      while (in >> x) row.push_back(x);
      out.push_back(row);
    }
    return out;
  }

  WorkingDirectory dir;
  RunDriverSession s;
  bool ok = false;
  std::vector<std::string> ray;
};

double radius(const std::vector<double>& row) { return std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]); }

TEST(PotentialsFieldsOutput, SphereFileWritesEveryRequestWithTheAnalyticValues) {
  SphereRun run(sphere_file);
  ASSERT_TRUE(run.ok) << run.s.error_text();
  ASSERT_EQ(run.s.state->values.number_of_segments, 192);

  // Line outside the sphere, from r = 11.6 to 92.6 mm: V R / r, and a
  // radial field V R / r^2 (beyond 2 R, where the facets no longer show).
  int h = run.find("Potentials (volts) and coordinates at    8 equally spaced points between");
  ASSERT_GE(h, 0);
  for (const auto& row : run.rows(h + 5, 8)) {
    ASSERT_EQ(row.size(), 4u);
    const double r = radius(row);
    EXPECT_NEAR(row[3], V * R / r, (r > 2 * R ? 1e-4 : 1e-3) * V * R / r) << "r " << r;
  }
  h = run.find("Electric field (volts/mm) at    8 equally spaced points between");
  ASSERT_GE(h, 0);
  for (const auto& row : run.rows(h + 5, 8)) {
    ASSERT_EQ(row.size(), 7u);
    const double r = radius(row);
    if (r < 2 * R) continue;
    const double E = V * R / (r * r);
    EXPECT_NEAR(row[6], E, 1e-4 * E) << "r " << r;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(row[3 + k], E * row[k] / r, 2e-4 * E);
  }

  // Inside the conductor: no field (to a small fraction of V / R).
  h = run.find("Electric field (volts/mm) at    5 equally spaced points between");
  ASSERT_GE(h, 0);
  for (const auto& row : run.rows(h + 5, 5)) EXPECT_LT(row[6], 1e-3 * V / R);

  // The arc of radius 20 mm from the x axis to the y axis: V R / 20.
  h = run.find("Potentials (volts) and coordinates at    3 equally spaced points between");
  ASSERT_GE(h, 0);
  EXPECT_EQ(run.ray[static_cast<std::size_t>(h + 2)], "  and    0.00000E+00,  2.00000E+01,  0.00000E+00  (all in mm)");
  const auto arc = run.rows(h + 6, 3);
  const std::vector<std::vector<double>> arc_points{{20, 0, 0}, {14.14, 14.14, 0}, {0, 20, 0}};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(arc[i][k], arc_points[i][k]);
    EXPECT_NEAR(arc[i][3], V * R / 20.0, 1e-4 * V * R / 20.0);
  }

  // The 3D grid of potentials and fields: the import form, 6 lines of 4
  // points, x outermost, then y, then z.
  h = run.find("Spacings:");
  ASSERT_GE(h, 0);
  EXPECT_EQ(run.ray[static_cast<std::size_t>(h + 1)], "  1.0000E+00  1.0000E+00  1.0000E+00");
  const auto grid = run.rows(h + 2, 24);
  for (int i = 0; i < 24; ++i) {
    const auto& row = grid[static_cast<std::size_t>(i)];
    ASSERT_EQ(row.size(), 7u);
    EXPECT_EQ(row[0], 20.0 + i / 12);
    EXPECT_EQ(row[1], (i / 4) % 3);
    EXPECT_EQ(row[2], i % 4);
    const double r = radius(row);
    EXPECT_NEAR(row[3], V * R / r, 1e-4 * V * R / r);
    EXPECT_NEAR(row[4], V * R / (r * r) * row[0] / r, 1e-4 * V * R / (r * r));
  }

  // The 2D grid of potentials: counts, origin and spacings, the repeated
  // spacing line, then 5 lines of 7 points at y = 0.
  h = run.find("     5     7");
  ASSERT_GE(h, 0);
  EXPECT_EQ(run.ray[static_cast<std::size_t>(h + 1)], "  3.0000E+01  5.0000E-01  2.0000E+00");
  EXPECT_EQ(run.ray[static_cast<std::size_t>(h + 4)],
            "Spacings: (repeated here in case the data are re-used later as imported data)");
  EXPECT_EQ(run.ray[static_cast<std::size_t>(h + 5)], "  5.0000E-01  2.0000E+00");
  const auto plane = run.rows(h + 6, 35);
  for (int i = 0; i < 35; ++i) {
    const auto& row = plane[static_cast<std::size_t>(i)];
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0], 0.5 * (i / 7));
    EXPECT_EQ(row[1], 0.0);
    EXPECT_EQ(row[2], 30.0 + 2.0 * (i % 7));
    EXPECT_NEAR(row[3], V * R / radius(row), 1e-4 * V * R / radius(row));
  }

  // The user points: the fields only, in the ray output file.
  h = run.find("Fields at user-supplied points");
  ASSERT_GE(h, 0);
  const auto points = run.rows(h + 1, 2);
  EXPECT_NEAR(points[0][3], V * R / (15.0 * 15.0), 1e-3 * V * R / (15.0 * 15.0));
  EXPECT_NEAR(points[1][5], -V * R / (30.0 * 30.0), 1e-4 * V * R / (30.0 * 30.0));

  // The net force on the upper half: along +z; for the ideal sphere the
  // pressure sigma^2 / 2 eps0 over the projected area pi R^2 gives
  // pi eps0 V^2 / 2. The faceted sphere approaches it slowly with the number
  // of segments (about 11 percent low with 96 segments a half).
  h = run.find("on segments     1 to   96");
  ASSERT_GE(h, 0);
  EXPECT_EQ(run.ray[static_cast<std::size_t>(h + 1)], "(and all other segments related by symmetry planes) are:");
  const auto force = run.rows(h + 2, 1)[0];
  const double eps0 = 1.0 / (4.0 * pi * coulomb_factor);
  const double ideal = pi * eps0 * V * V / 2.0;
  EXPECT_EQ(force[0], 0.0);
  EXPECT_EQ(force[1], 0.0);
  EXPECT_GT(force[2], 0.85 * ideal);
  EXPECT_LT(force[2], ideal);

  // The information box saw the line requests and the notes of the others.
  EXPECT_NE(run.s.info_box.find("The results for potentials and/or fields on a grid\n"
                                "or at user-supplied points will be put in the ray output file."),
            std::string::npos);
  EXPECT_NE(run.s.info_box.find("Numbers of points in x, y and z directions =   2   3   4"), std::string::npos);
}

// The ray output file without the line of the time the charges took,
// which differs from run to run.
std::vector<std::string> without_timing(std::vector<std::string> ray) {
  std::erase_if(ray, [](const std::string& line) {
    return line.rfind("Total time for calculating surface charges", 0) == 0;
  });
  return ray;
}

TEST(PotentialsFieldsOutput, GridComputedInParallelIsWrittenAsASerialEvaluationWritesIt) {
  const std::string section = "y y n    gd\n4 3 5\n12 -3 -2 2 1.5 1\n1e-5\nn y n    x\n3 4\n15 1.5\n1e-4\nn n n\n";
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  std::vector<std::string> serial;
  {
    SphereRun run(with_section(section));
    ASSERT_TRUE(run.ok) << run.s.error_text();
    serial = without_timing(run.ray);
  }
  omp_set_num_threads(std::max(threads, 3));
  SphereRun run(with_section(section));
  omp_set_num_threads(threads);
  ASSERT_TRUE(run.ok) << run.s.error_text();
  EXPECT_EQ(without_timing(run.ray), serial);
  EXPECT_GE(run.find("  1.20000E+01 -3.00000E+00 -2.00000E+00"), 0);
}

// Points leave the calling thread only when no user plug-in, file or error
// box can be reached from the field routines.
TEST(PotentialsFieldsOutput, FieldValuesGoToOtherThreadsOnlyWhenNothingElseIsReached) {
  SphereRun run(with_section("n n n\n"));
  ASSERT_TRUE(run.ok) << run.s.error_text();
  Run3DState& state = *run.s.state;
  SegmentCache cache;
  const NeighbourServices services;
  MagneticContext magnetic = state.magnetic_context(run.s.session);
  const FieldContext ctx{run.s.session, state.segments, state.geometry, state.electrode_records.solid_electrodes,
                         state.field,   cache,          services};
  SegmentFieldValues values(ctx, state.values.number_of_segments, state.values.segment_charges, {0, 0, 0, 0}, 0,
                            magnetic, state.ray_options.vector_potential_option);
  std::unique_ptr<FieldPointValues> worker = values.worker();
  ASSERT_NE(worker, nullptr);
  EXPECT_TRUE(cache.valid);
  EXPECT_EQ(worker->potential({30, 0, 0}), values.potential({30, 0, 0}));
  state.voltages.time_dependence_letter = 't';
  EXPECT_EQ(values.worker(), nullptr);
  state.voltages.time_dependence_letter = ' ';
  state.import_options.import_potentials = 1;
  EXPECT_EQ(values.worker(), nullptr);
  state.import_options.import_potentials = 0;
  state.field.user_field = 1;
  EXPECT_EQ(values.worker(), nullptr);
}

TEST(PotentialsFieldsOutput, GridProgressBarMovesOncePerColumn) {
  SphereRun run(with_section("n y n    g\n2 3 4\n20 0 0 1\n1e-4\nn n n\n"));
  ASSERT_TRUE(run.ok) << run.s.error_text();
  std::vector<std::shared_ptr<tyx::testing::ProgressRecord>> progress;
  for (const auto& p : run.s.ui.progress)
    if (p->caption.rfind("Calculation of", 0) == 0) progress.push_back(p);
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_EQ(progress[0]->caption, "Calculation of 3D grid of points");
  EXPECT_EQ(progress[0]->status, fixed_width("Calculating grid potentials or fields", 55));
  EXPECT_EQ(progress[0]->fractions, (std::vector<double>{0.5, 1.0}));
  EXPECT_TRUE(progress[0]->closed);
  // Spacing 1 on every axis; fields only: counts and origin, no spacing line.
  const int h = run.find("     2     3     4");
  ASSERT_GE(h, 0);
  EXPECT_EQ(run.ray[static_cast<std::size_t>(h + 1)],
            "  2.0000E+01  0.0000E+00  0.0000E+00  1.0000E+00  1.0000E+00  1.0000E+00");
  EXPECT_EQ(run.rows(h + 2, 24).size(), 24u);
}

// A user interface whose grid progress window is closed by the user when the
// bar reaches the given fraction (the other progress windows are left alone).
class ClosingGridWindowUi : public tyx::testing::RecordingUserInterface {
 public:
  std::unique_ptr<ProgressWindow> open_progress(const std::string& caption, const std::string& status,
                                                std::function<int()> on_close) override {
    auto window = RecordingUserInterface::open_progress(caption, status, on_close);
    if (caption != "Calculation of 3D grid of points") return window;
    return std::make_unique<Closing>(std::move(window), std::move(on_close), close_at);
  }
  double close_at = 0.5;

 private:
  class Closing : public ProgressWindow {
   public:
    Closing(std::unique_ptr<ProgressWindow> w, std::function<int()> on_close, double at)
        : w_(std::move(w)), on_close_(std::move(on_close)), at_(at) {}
    void set_status(const std::string& text) override { w_->set_status(text); }
    void set_fraction(double f) override {
      w_->set_fraction(f);
      if (f >= at_ && on_close_) on_close_();
    }

   private:
    std::unique_ptr<ProgressWindow> w_;
    std::function<int()> on_close_;
    double at_;
  };
};

TEST(PotentialsFieldsOutput, ClosingTheGridWindowStopsTheGridAndEndsTheRun) {
  WorkingDirectory dir;
  ClosingGridWindowUi ui;
  Session session(ui);
  std::string info;
  session.units.attach_sink(channel::info_box, [&info](std::string_view r) { info += std::string(r) + "\n"; });
  Run3DState state;
  state.services = std::make_unique<SphereChargeServices>();
  make_file("sphere.dat", with_section("y n n    g\n4 1 2\n20 0 0 1\n1e-4\nn n n\n"));
  EXPECT_THROW(MAINPR(session, state, "sphere.dat", "sphere.dat"), RunAborted);
  session.units.close_all();
  const std::string ray = file_text("sphere.ray");
  EXPECT_NE(ray.find("The grid was stopped before its end by closing its progress window."), std::string::npos);
  // The first column was written, the second never started.
  EXPECT_NE(ray.find("  2.00000E+01  0.00000E+00  1.00000E+00"), std::string::npos);
  EXPECT_EQ(ray.find("  2.10000E+01  0.00000E+00  0.00000E+00"), std::string::npos);
  ASSERT_EQ(ui.progress.back()->caption, "Calculation of 3D grid of points");
  EXPECT_TRUE(ui.progress.back()->closed);
  EXPECT_EQ(state.electrode_records.solid_electrodes.in_use, 0);  // switch put back as the run began
}

TEST(PotentialsFieldsOutput, UnreadableOrMissingInputIsReportedWithTheLineOrFile) {
  struct Case {
    std::string name;
    std::string section;
    std::vector<std::string> box;  // first lines of the error box
  };
  const std::vector<Case> cases{
      {"missing user points file",
       "n y n    u\nnowhere.txt  points\n1e-4\nn n n\n",
       {"The program calls the file named", "nowhere.txt", "but this does not exist or is in use by another program",
        "or has been corrupted."}},
      {"unreadable count",
       "y n n\n20 0 0\n30 0 0\nten points\n1e-4\nn n n\n",
       {"The following line in the input data file has a format error:", "ten points"}},
      {"unreadable arc centre",
       "y n n\n20 0 0\n30 0 0\n   3c 0 zero 0\n1e-4\nn n n\n",
       {"The following line in the input data file has a format error:", "   3c 0 zero 0"}},
      {"unreadable grid counts",
       "y n n    gd\n2 3 four\n0 0 0 1 1 1\n1e-4\nn n n\n",
       {"The following line in the input data file has a format error:", "2 3 four"}},
      // (An inaccuracy above 1 is refused as read: 1 is the coarsest.)
      {"nothing left to evaluate",
       "y n n\n20 0 0\n30 0 0\n2\n1\ny n n    after an inaccuracy of 100 percent\n20 0 0\n30 0 0\n2\n1e-4\nn n n\n",
       {"Potentials and fields cannot be evaluated for the request", "y n n    after an inaccuracy of 100 percent",
        "because the inaccuracy in force for them is 1.0E+02percent:",
        "an inaccuracy of 100 percent or more evaluates none."}},
      {"inaccuracy above 100 percent",
       "y n n\n20 0 0\n30 0 0\n2\n1.5    inaccuracy\nn n n\n",
       {"The following line in the input data file holds a number out of range:", "1.5    inaccuracy",
        "An inaccuracy is a fraction (0.001 is 0.1 percent): it can be at most 1"}},
      {"unreadable force range",
       "n n n\nf 1 many\n",
       {"The following line in the input data file has a format error:", "f 1 many"}},
      {"magnetic field without magnetic elements",
       "n n y    magnetic field along a line\n20 0 0\n30 0 0\n2\nn n n\n",
       {"The following line in the input data file has a format error:", "n n y    magnetic field along a line"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SphereRun run(with_section(c.section));
    EXPECT_FALSE(run.ok);
    std::vector<std::string> box = lines_of(run.s.error_text());
    box.resize(c.box.size());
    EXPECT_EQ(box, c.box);
  }
}

// A charge inaccuracy of 0.999 or more solves no charges (the run only shows
// the electrodes): no potential, field or force is given from the unsolved
// unit charges, a line request left with nothing to evaluate says why, and
// the requests keep their lines (an inaccuracy line is passed over).
TEST(PotentialsFieldsOutput, RunThatSolvesNoChargesGivesNoPotentialsOrFields) {
  const std::vector<std::string> no_charges{
      "because no surface charges have been calculated: the inaccuracy",
      "of charge evaluation in the segment information is 0.999 or more,",
      "which only shows the electrodes.  Enter a smaller inaccuracy",
      "(such as 1e-7) to have the charges calculated."};
  struct Case {
    std::string name;
    std::string inaccuracy;  // five characters in place of "1e-07"
    std::string section;
    std::vector<std::string> box;  // the error box, after its first lines
    std::vector<std::string> first;
  };
  const std::string line = "y n n        potentials along a line\n20 0 0\n30 0 0\n3\n1e-4\n";
  const std::vector<Case> cases{
      {"inaccuracy 1", "1.0  ", line + "n n n\n", no_charges,
       {"Potentials and fields cannot be evaluated for the request", "y n n        potentials along a line"}},
      {"inaccuracy 0.999", "0.999", line + "n n n\n", no_charges,
       {"Potentials and fields cannot be evaluated for the request", "y n n        potentials along a line"}},
      {"line after a grid", "1.0  ", "y y n    gd\n2 3 4\n20 0 0 1 1 1\n1e-5\n" + line + "n n n\n", no_charges,
       {"Potentials and fields cannot be evaluated for the request", "y n n        potentials along a line"}},
      {"net force", "1.0  ", "n n n\nf 1 96\n", no_charges, {"The net electrostatic force cannot be calculated"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = with_section(c.section);
    const std::size_t at = text.find("1e-07         n     0.001      Q inacc");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 5, c.inaccuracy);

    WorkingDirectory dir;
    RunDriverSession s(/*product_services=*/true);  // the program's own charge solution
    EXPECT_FALSE(s.run_text("sphere.dat", text));
    std::vector<std::string> expected = c.first;
    expected.insert(expected.end(), c.box.begin(), c.box.end());
    std::vector<std::string> box = lines_of(s.error_text());
    box.resize(expected.size());
    EXPECT_EQ(box, expected);
    const std::string ray = file_text("sphere.ray");
    EXPECT_EQ(ray.find("potl"), std::string::npos);
    EXPECT_EQ(ray.find("components of the net electrostatic force"), std::string::npos);
    EXPECT_NE(ray.find(c.first[0]), std::string::npos);  // the report is in the ray output file too
  }
}

TEST(PotentialsFieldsOutput, SectionWithoutItsTerminatorIsReported) {
  // The file ends before "n n n".
  std::string text = with_section("y n n\n20 0 0\n30 0 0\n2\n1e-4\n");
  text = text.substr(0, text.find("no ray information"));
  SphereRun run(text);
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(lines_of(run.s.error_text())[0], "A line that starts with 3 letters, each of which is n or y");
  EXPECT_GE(run.find("such as  y y n  or  n n n   cannot be found."), 0);

  // "n n n" as the last line of the file: that line is shown.
  SphereRun last(text + "n n n\n");
  EXPECT_FALSE(last.ok);
  const std::vector<std::string> box = lines_of(last.s.error_text());
  ASSERT_GE(box.size(), 2u);
  EXPECT_EQ(box[1], "n n n");
}

TEST(PotentialsFieldsOutput, LineThatIsNoRequestEndsTheSectionSilently) {
  // "N n n" is no request: the section ends and the line is consumed, so the
  // next line is the ray-information header.
  SphereRun run(with_section("y n n\n20 0 0\n30 0 0\n2\n1e-4\nN n n    not a request\n"));
  ASSERT_TRUE(run.ok) << run.s.error_text();
  EXPECT_GE(run.find("Potentials (volts) and coordinates at    2 equally spaced points between"), 0);
}

TEST(PotentialsFieldsOutput, UserPointsEndAtTheEndOfTheFileOrTheFirstEntryThatIsNoNumber) {
  for (const std::string points : {"15 0 0\n0 0 -30", "15 0 0\n0 0 -30\nend of the points\n20 0 0\n"}) {
    SphereRun run(with_section("y n n    u\npoints.txt\n1e-5\nn n n\n"), points);
    ASSERT_TRUE(run.ok) << run.s.error_text();
    const int h = run.find("Potentials at user-supplied points");
    ASSERT_GE(h, 0);
    const auto rows = run.rows(h + 1, 3);
    ASSERT_GE(rows.size(), 2u);
    ASSERT_EQ(rows[1].size(), 4u);
    EXPECT_EQ(rows[1][2], -30.0);
    if (rows.size() == 3) {
      EXPECT_NE(rows[2].size(), 4u);  // nothing after the last point
    }
    EXPECT_FALSE(run.s.session.units.is_open(channel::user_points));
  }
}

// The points file is read as untrusted: a point too far off to compute
// with stops the run, naming the point and the file, after the points
// before it.
TEST(PotentialsFieldsOutput, UserPointBeyondTheLargestCoordinateStopsTheRun) {
  SphereRun run(with_section("y n n    u\npoints.txt\n1e-5\nn n n\n"), "15 0 0\n0 1e300 -30\n20 0 0\n");
  ASSERT_FALSE(run.ok);
  const std::string text = run.s.error_text();
  EXPECT_NE(text.find("Point number 2 of the file named\npoints.txt"), std::string::npos) << text;
  EXPECT_NE(text.find("can be at most 1E+30 in magnitude."), std::string::npos) << text;
  const int h = run.find("Potentials at user-supplied points");
  ASSERT_GE(h, 0);
  EXPECT_EQ(run.rows(h + 1, 1)[0].size(), 4u);  // the first point was written
  EXPECT_FALSE(run.s.session.units.is_open(channel::user_points));
}

// A negative inaccuracy selects the faster computation near boundaries and
// is used as its magnitude.
TEST(PotentialsFieldsOutput, NegativeInaccuracySelectsFasterComputation) {
  SphereRun run(with_section("y n n\n20 0 0\n40 0 0\n2\n-0.001\nn n n\n"));
  ASSERT_TRUE(run.ok) << run.s.error_text();
  EXPECT_GE(run.find("Requested inaccuracy =  1.0E-01percent"), 0);
  EXPECT_EQ(run.s.state->switches.near_boundary_accuracy, 0);
  EXPECT_EQ(run.s.state->switches.faster_computation, 1);
  EXPECT_EQ(run.s.state->geometry.near_surface_correction, 0);

  SphereRun positive(with_section("y n n\n20 0 0\n40 0 0\n2\n0.001\nn n n\n"));
  ASSERT_TRUE(positive.ok) << positive.s.error_text();
  EXPECT_EQ(positive.s.state->switches.near_boundary_accuracy, 1);
  EXPECT_EQ(positive.s.state->geometry.near_surface_correction, 1);
}

// A uniform field of 0.01 T along z: the magnetic values along a line are
// that field, and with the letter Y its vector potential (B x P)/2 in T mm.
TEST(PotentialsFieldsOutput, MagneticValuesAlongALineAreThoseOfTheMagneticItems) {
  std::string text = with_section("n n y    magnetic field along a line\n20 0 0\n30 0 0\n2\n"
                                  "n n Y    vector potential along a line\n20 0 0\n30 0 0\n2\nn n n\n");
  const std::size_t at = text.find("n      no more magnetic fields from menu\n");
  text.insert(at, "u  uniform field\n0.01  tesla\n0 0 0 0 0 1\n");
  text.insert(text.find("n n y    magnetic"), "0 0 0 0 c   symmetries of rays in yz,zx,xy and x=y planes\n");
  SphereRun run(text);
  ASSERT_TRUE(run.ok) << run.s.error_text();
  const int h = run.find("Magnetic field (teslas) at    2 equally spaced points between");
  ASSERT_GE(h, 0);
  EXPECT_EQ(run.ray[static_cast<std::size_t>(h + 3)],
            "       x          y          z         bx          by          bz");
  EXPECT_EQ(run.ray[static_cast<std::size_t>(h + 4)],
            " 2.00000E+01 0.00000E+00 0.00000E+00  0.0000E+00  0.0000E+00  1.0000E-02");
  const int a = run.find("Magnetic vector potential in units of Tesla*m");
  ASSERT_GE(a, 0);
  // A = (B x P)/2: at (20, 0, 0) mm, Ay = 0.01 T x 0.02 m / 2 x 1000.
  const std::vector<std::vector<double>> rows = run.rows(a + 5, 2);
  ASSERT_EQ(rows[0].size(), 6u);
  EXPECT_EQ(rows[0][3], 0.0);
  EXPECT_NEAR(rows[0][4], 0.1, 1e-12);
  EXPECT_NEAR(rows[1][4], 0.15, 1e-12);
  EXPECT_EQ(run.s.info_box.find("not yet evaluated"), std::string::npos);
}

TEST(PotentialsFieldsOutput, ForceWithCapitalFLeavesTheImagesOut) {
  SphereRun run(with_section("n n n\nF 97 192\n"));
  ASSERT_TRUE(run.ok) << run.s.error_text();
  const int h = run.find("on segments    97 to  192");
  ASSERT_GE(h, 0);
  EXPECT_EQ(run.ray[static_cast<std::size_t>(h + 1)],
            "(not including other segments related by symmetry planes) are:");
  EXPECT_LT(run.rows(h + 2, 1)[0][2], 0.0);  // the lower half is pushed down
}

// The reports of the inaccuracy line are shown from printing level m on
// (the decision recorded in docs/run3d.md, "Field output").
TEST(PotentialsFieldsOutput, InaccuracyReportsAppearFromPrintingLevelMOn) {
  const std::string section = "n y n    u\npoints.txt\n1e-9\nn n n\n";
  for (const char letter : {'n', 'p', 'm', 'a'}) {
    SCOPED_TRACE(letter);
    SphereRun run(with_section(section, letter));
    ASSERT_TRUE(run.ok) << run.s.error_text();
    const bool shown = letter == 'm' || letter == 'a';
    EXPECT_EQ(run.find("The inaccuracy has been reset") >= 0, shown);
    EXPECT_EQ(run.find("to its minimum allowed value  1.0E-05percent") >= 0, shown);
    EXPECT_EQ(run.find("Inaccuracy used for evaluations = 1.0E-05percent") >= 0, shown);
    EXPECT_EQ(run.s.info_box.find("Inaccuracy used for evaluations = 1.0E-05percent") != std::string::npos, shown);
  }
}

TEST(PotentialsFieldsOutput, NearAxisOptionLineIsReadBeforeTheSection) {
  const std::string section =
      "option for improving near-axis field is activated\n"
      "lens.dat name of 1st file for near-axis improvement, lens positions etc\n"
      "coeffs.dat name of 2nd file for near-axis improvement, coefficients\n"
      "y n n\n20 0 0\n30 0 0\n2\n1e-4\nn n n\n";
  SphereRun run(with_section(section));
  ASSERT_TRUE(run.ok) << run.s.error_text();
  EXPECT_EQ(run.s.state->switches.near_axis_option, 1);
  EXPECT_EQ(run.s.state->user_block.user_file_1, "lens.dat");
  EXPECT_EQ(run.s.state->user_block.user_file_2, "coeffs.dat");
  EXPECT_GE(run.find("Potentials (volts) and coordinates at    2 equally spaced points between"), 0);

  // Not in columns 1 to 4: the line is the section's first line (and no
  // request: the section ends there).
  SphereRun other(with_section(" opti\nno ray information\n"));
  ASSERT_TRUE(other.ok) << other.s.error_text();
  EXPECT_EQ(other.s.state->switches.near_axis_option, 0);
}

// With the near-axis option the field routines ask the user routine of
// custom3d first and keep the computed field where it gives none (the test
// routine answers (7, x, V1) for x >= 0); the library is loaded by the
// option, and without it the run stops.
TEST(PotentialsFieldsOutput, NearAxisOptionTakesTheFieldOfTheUserRoutineWhereItAnswers) {
  const std::string section =
      "option for improving near-axis field is activated\nlens.dat 1st file\ncoeffs.dat 2nd file\n"
      "n y n    u\npoints.txt\n1e-5\nn n n\n";
  const std::string points = "15 0 0\n-15 0 0\n";
  SphereRun missing(with_section(section), points);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.s.error_text().rfind("Unable to call the dll function\n"
                                         "usercode of custom3d: no custom3d.so in the directories searched:",
                                         0),
            0u)
      << missing.s.error_text();
  EXPECT_EQ(missing.s.state->field.user_field, 1);

  SphereRun run(with_section(section), points,
                [] { std::filesystem::copy_file(TYX_TEST_CUSTOM3D, "custom3d.so"); });
  ASSERT_TRUE(run.ok) << run.s.error_text();
  const int h = run.find("Fields at user-supplied points");
  ASSERT_GE(h, 0);
  const auto rows = run.rows(h + 1, 2);
  ASSERT_EQ(rows[0].size(), 7u);  // x, y, z, the field and its magnitude
  EXPECT_EQ(std::vector<double>(rows[0].begin(), rows[0].begin() + 6),
            (std::vector<double>{15.0, 0.0, 0.0, 7.0, 15.0, V}));
  EXPECT_NEAR(rows[1][3], -V * R / (15.0 * 15.0), 1e-3 * V * R / (15.0 * 15.0));
  EXPECT_EQ(run.s.state->plugins.handles.custom3d.file, std::filesystem::current_path() / "custom3d.so");

  // The next run without the option has no user field.
  SphereRun plain(with_section("n y n    u\npoints.txt\n1e-5\nn n n\n"), points);
  ASSERT_TRUE(plain.ok) << plain.s.error_text();
  EXPECT_EQ(plain.s.state->field.user_field, 0);
}

TEST(PotentialsFieldsOutput, NearAxisOptionIsRefusedWithUserDefinedTimeDependence) {
  std::string text = with_section(
      "option for improving near-axis field is activated\nlens.dat 1st file\ncoeffs.dat 2nd file\nn n n\n");
  text = with_line(text, 6, "1    t User-defined time dependence, through custom3d.dll");
  text = with_line(text, line_number(text, "1.0000000E+02"), "0");
  text = with_lines_inserted(text, line_number(text, "n      no more magnetic"),
                             {"z user-defined time dependence", "clock.dat name of data file"});
  SphereRun run(text);
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.s.error_text(), "Cannot use near-axis option if there is User-defined\ntime dependence.");
  EXPECT_GE(run.find("Cannot use near-axis option if there is User-defined"), 0);
  EXPECT_EQ(run.s.state->switches.near_axis_option, 0);
  EXPECT_EQ(run.s.state->user_block.user_file_2, "coeffs.dat");
}

// A request of a run with oscillating voltages takes the charges of the time
// on its request line: V(k) + the wave form at that time.
TEST(PotentialsFieldsOutput, RequestOfOscillatingVoltagesUsesTheVoltagesAtItsTime) {
  SphereRun run(with_section("n n n\n"));
  ASSERT_TRUE(run.ok) << run.s.error_text();
  Session& session = run.s.session;
  Run3DState& state = *run.s.state;
  state.voltages.time_dependence_letter = 's';
  state.voltages.oscillation(1, 1) = 50.0;  // amplitude (V)
  state.voltages.oscillation(2, 1) = 4.0;   // period (ms)
  state.voltages.oscillation(3, 1) = 0.0;   // phase
  state.voltages.oscillation(11, 1) = 1.1;  // sine
  make_file("section.dat", "y n n 1.0  ms\n20 0 0\n40 0 0\n2\n1e-5\ny n n no time here\n20 0 0\n40 0 0\n2\n1e-5\nn n n\nno ray information\n");
  session.units.open(channel::input_data, "section.dat", {fio::OpenStatus::old});
  session.units.open(channel::ray_output, "section.ray", {fio::OpenStatus::replace});
  try {
    OUTPUT_POTSFLDS(session, state, 0);
  } catch (const RunAborted&) {
    FAIL() << run.s.error_text();
  }
  session.units.close(channel::ray_output);
  const std::vector<std::string> ray = lines_of(file_text("section.ray"));
  ASSERT_EQ(ray.size(), 18u);
  EXPECT_EQ(ray[5], "Time =  1.00000E+00ms");
  // sin(2 pi 1 / 4) = 1: 150 V on the sphere.
  EXPECT_NEAR(std::stod(ray[7].substr(33)), 150.0 * R / 20.0, 1e-4 * 75.0);
  EXPECT_NEAR(std::stod(ray[8].substr(33)), 150.0 * R / 40.0, 1e-4 * 37.5);
  // No readable time: the time is 0 and the charges stay those of 1 ms.
  EXPECT_EQ(ray[14], "Time =  0.00000E+00ms");
  EXPECT_NEAR(std::stod(ray[16].substr(33)), 150.0 * R / 20.0, 1e-4 * 75.0);
}

// The second pass after a space-charge run reads the section again from the
// first request line of the file and appends to the ray output file.
TEST(PotentialsFieldsOutput, RepeatEntryStartsAgainAtTheFirstRequestLine) {
  SphereRun run(with_section("y n n\n20 0 0\n40 0 0\n2\n1e-5\nn n n\n"));
  ASSERT_TRUE(run.ok) << run.s.error_text();
  Session& session = run.s.session;
  Run3DState& state = *run.s.state;
  state.output.repeat_field_output = 1;
  session.units.open(channel::input_data, "sphere.dat", {fio::OpenStatus::old});
  std::string record;
  for (int k = 0; k < 5; ++k) session.units.read_record(channel::input_data, record);
  OUTPUT_POTSFLDS(session, state, 0);
  session.units.close(channel::ray_output);
  const std::string ray = file_text("sphere.ray");
  const std::size_t repeat = ray.find("Repeat of field information, after space-charge calculation.\n");
  ASSERT_NE(repeat, std::string::npos);
  EXPECT_NE(ray.find("Potentials (volts) and coordinates at    2 equally spaced points between", repeat),
            std::string::npos);
  // Channel 4 is left on the line after the section.
  session.units.read_record(channel::input_data, record);
  EXPECT_EQ(record, "no ray information");
}

}  // namespace
}  // namespace tyx::run3d_testing
