/*
 * Drives LENS_PARAMS and LENS_HEADERS with the axial tables of a Gaussian test lens and checks the
 * returned lens values and the text sent to the information box and the ray output. ReportFixture
 * puts the lens in set 1; LENS_PARAMS forms the weighted combination in set 3, the set that
 * FOCAL_CYL evaluates, and then reports on it. The session gathers lines over successive calls, so
 * each case of a loop builds a new fixture before it counts lines or indexes them.
 */
#include "fields2d/lens_report_2d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "fields2d/focal_properties.hpp"
#include "lens_test_tables.hpp"
#include "tests/support/text_lines.hpp"

namespace tyx::fields2d {
namespace {

// Asterisks are what a Fortran-style edit descriptor prints when a number does not fit its width,
// so they count as bad along with infinities and NaNs. The search is for substrings: a message
// containing a word such as "infinity" would be rejected too.
bool has_no_bad_numbers(const std::string& text) {
  return text.find("Inf") == std::string::npos && text.find("NaN") == std::string::npos &&
         text.find("nan") == std::string::npos && text.find("inf") == std::string::npos &&
         text.find("***") == std::string::npos;
}

struct ReportFixture {
  LensSession out;
  std::unique_ptr<LensAxialTables> tables = std::make_unique<LensAxialTables>();
  // Refers to `out` and `tables` instead of owning them, so both must be declared above it:
  // members are initialised in order of declaration. Sets written through `tables` later are
  // therefore seen by the next report call.
  LensReportContext ctx{out.session, LensOutputForm{}, *tables, 0.001, {}};
  int n = 1201;
  double z1 = -60.0, dz = 0.1;
  GaussianLens lens;
  ReportFixture() {
    lens.eps = 0.3;
    lens.fill(*tables, 1, n, z1, dz);
  }
  // Takes set 1 for both halves of the combination, with weight `fa` on the first, 0 on the second
  // and no added constant. The default thus reports the lens unchanged, and fa = -1 reports it
  // with its sign reversed.
  LensResults params(int P, int object_flag = 0, double zo = 0.0, char kind = 'c', double fa = 1.0) {
    return LENS_PARAMS(ctx, n, z1, dz, kind, 1, fa, 1, 0.0, 0.0, P, object_flag, zo);
  }
};

TEST(LensReport, CombinationOfTwoSetsIsEvaluated) {
  ReportFixture fx;
  GaussianLens other = fx.lens;
  other.eps = 0.1;
  other.fill(*fx.tables, 2, fx.n, fx.z1, fx.dz);
  // The weights 0.25 and 0.75 add up to 1, so the potential far from the centre stays that of the
  // single lenses while the bump is mixed: 0.25 * 0.3 + 0.75 * 0.1 = 0.15 in relative strength.
  const LensResults r = LENS_PARAMS(fx.ctx, fx.n, fx.z1, fx.dz, 'c', 1, 0.25, 2, 0.75, 0.0, 1, 0, 0.0);
  for (int i = 1; i <= fx.n; i += 97) {
    const double z = fx.z1 + (i - 1) * fx.dz;
    EXPECT_NEAR(fx.tables->LensAxialPotentials(i, 3), 0.25 * fx.lens.phi(z) + 0.75 * other.phi(z), 1e-9);
    EXPECT_NEAR(fx.tables->LensAxialFields(i, 3), 0.25 * fx.lens.Ez(z) + 0.75 * other.Ez(z), 1e-12);
  }
  // Evaluates the set 3 that LENS_PARAMS has just left in the tables, so this call must come after
  // it. The same input through the same integrator has to give identical numbers, hence exact
  // comparison.
  LensResults direct;
  FOCAL_CYL(fx.out.session, LensOutputForm{}, *fx.tables, fx.n, fx.z1, fx.dz, direct.f, direct.cs, direct.g, direct.cc,
            direct.ptz, 1);
  EXPECT_EQ(r.f, direct.f);
  EXPECT_EQ(r.cs, direct.cs);
  const std::string info = fx.out.info_text();
  EXPECT_NE(info.find("f1,2, F1,2 ="), std::string::npos);
  EXPECT_NE(info.find("cs0,1,2,3,4="), std::string::npos);
  EXPECT_NE(info.find("cc0,1,2,ptz="), std::string::npos);
  EXPECT_EQ(info.find("g1, g2, g3 ="), std::string::npos);
  EXPECT_NE(info.find("Important: it is assumed that these voltages have been adjusted"), std::string::npos);
  EXPECT_TRUE(has_no_bad_numbers(info));
}

TEST(LensReport, NegativeStartIsReversed) {
  ReportFixture fx;
  const LensResults positive = fx.params(1);
  ReportFixture neg;
  // Weight -1 makes the whole potential negative. The report reverses it before integrating, so
  // the focal values must equal the positive ones bit for bit, and only the message tells the two
  // runs apart.
  const LensResults r = neg.params(1, 0, 0.0, 'c', -1.0);
  EXPECT_EQ(r.f, positive.f);
  EXPECT_NE(neg.out.info_text().find("The initial potential of lens is negative."), std::string::npos);
}

TEST(LensReport, ZeroOrVanishingPotentialGivesTheMarks) {
  struct Case {
    double c;  // constant added to the potential
    const char* message;
  };
  // With 100 V at the ends and a peak near 130 V, adding -110 gives -10 V at the ends and +20 V in
  // the middle; after the reversal this is +10 V falling to -20 V. The object flag is set in both
  // cases, so missing object lines are due to the marks and not to the request.
  for (const Case k : {Case{-100.0, "Initial potential of lens is zero"}, Case{-110.0, nullptr}}) {
    ReportFixture fx;
    // -100: zero at the start; -110: negative at the start, reversed, and
    // crossing zero inside the range.
    const LensResults r = LENS_PARAMS(fx.ctx, fx.n, fx.z1, fx.dz, 'c', 1, 1.0, 1, 0.0, k.c, 1, 1, -100.0);
    EXPECT_EQ(r.f, (std::array<double, 4>{0.0, 0.0, 0.0, 0.0}));
    for (double v : r.cs) EXPECT_EQ(v, 1e10);
    const std::string info = fx.out.info_text();
    if (k.message != nullptr) {
      EXPECT_NE(info.find(k.message), std::string::npos);
    }
    EXPECT_NE(info.find("f1,2, F1,2 =    0.000E+00    0.000E+00    0.000E+00    0.000E+00"), std::string::npos) << info;
    EXPECT_NE(info.find("cs0,1,2,3,4=    1.000E+10"), std::string::npos);
    // No object lines for a marked lens.
    EXPECT_EQ(info.find("Values of Q,M"), std::string::npos);
    EXPECT_TRUE(has_no_bad_numbers(info + fx.out.ray_text()));
  }
}

TEST(LensReport, ObjectLinesAndTheirGuards) {
  ReportFixture probe;
  const LensResults lens = probe.params(0);
  const double F1 = lens.f[2];
  struct Case {
    const char* name;
    double zo;
    double V0, V1;  // end potentials of the segment charges (0, 0: the combined potential)
    bool field_free;
    const char* expected;  // nullptr: no object lines
  };
  // Object lines appear only for an object at a usable distance or for one treated as infinitely
  // far (-1e11). The other cases would divide by zero or overflow: an object at -F1 has its image
  // at infinity, a field-free range has no focus, and -1e300 overflows once squared. These must
  // drop the object lines but still print the focal line.
  const Case cases[] = {
      {"object", -200.0, 0.0, 0.0, false, "Values of Q,M,Cso,Cco,Csi,Cci  -object and image-related Cs and Cc,"},
      {"at infinity", -1e11, 0.0, 0.0, false, "For P = "},
      {"at the focal point", -F1, 0.0, 0.0, false, nullptr},
      {"V0 zero", -200.0, 1e-300 * 0.0, 50.0, false, nullptr},
      {"antisymmetric ends", -200.0, 100.0, -100.0, false, nullptr},
      {"not focusing", -200.0, 0.0, 0.0, true, nullptr},
      {"far beyond", -1e300, 0.0, 0.0, false, nullptr},
  };
  for (const Case& k : cases) {
    ReportFixture fx;
    if (k.field_free) fill_lens_set(*fx.tables, 1, fx.n, fx.z1, fx.dz, [](double) { return 100.0; }, [](double) { return 0.0; });
    // One nonzero end is enough to install the function, so the "V0 zero" case (0 and 50 V) does
    // reach the report with a zero object-side potential. With both at 0 the function stays empty.
    if (k.V0 != 0.0 || k.V1 != 0.0) {
      fx.ctx.axial_potential = [&](double z) { return z < 0.0 ? k.V0 : k.V1; };
    }
    fx.params(1, 1, k.zo);
    const std::string all = fx.out.info_text() + fx.out.ray_text();
    EXPECT_TRUE(has_no_bad_numbers(all)) << k.name << "\n" << all;
    if (k.expected != nullptr) {
      EXPECT_NE(all.find(k.expected), std::string::npos) << k.name;
    } else {
      EXPECT_EQ(all.find("Values of Q,M"), std::string::npos) << k.name;
      EXPECT_EQ(all.find("For P = "), std::string::npos) << k.name;
    }
    EXPECT_NE(all.find("f1,2, F1,2 ="), std::string::npos) << k.name;
  }
}

using tyx::testing::count_of;

// The object lines go once to the information box and once to the ray
// output file, in both kinds of system and for both object forms (an object
// at infinity gave its "For P = " lines twice in the information box of an
// r-z system).
TEST(LensReport, ObjectLinesAreWrittenOnceToEachOutput) {
  struct Case {
    char kind;
    double zo;
    const char* info_line;  // the first line in the information box
    // Kept apart from `info_line` because the planar heading has an extra comma in the information
    // box.
    const char* file_line;  // the first line in the ray output file
  };
  const Case cases[] = {
      {'c', -1e11, "For P = ", "For P = "},
      {'p', -1e11, "For P = ", "For P = "},
      {'c', -200.0, "Values of Q,M,Cso,Cco,Csi,Cci", "Values of Q,M,Cso,Cco,Csi,Cci"},
      {'p', -200.0, "Values of Q,M,Cso,,Csi", "Values of Q,M,Cso,Csi"},
  };
  for (const Case& k : cases) {
    ReportFixture fx;
    fx.params(1, 1, k.zo, k.kind);
    const std::string where = std::string(1, k.kind) + " " + std::to_string(k.zo);
    EXPECT_EQ(count_of(fx.out.info_text(), k.info_line), 1u) << where << "\n" << fx.out.info_text();
    EXPECT_EQ(count_of(fx.out.ray_text(), k.file_line), 1u) << where << "\n" << fx.out.ray_text();
    // The numbers line follows each once.
    const std::size_t at = fx.out.info_text().find(k.info_line);
    ASSERT_NE(at, std::string::npos) << where;
    // Cuts out the line right below the heading. Counting it separately catches numbers written
    // twice under a single heading, which the heading count alone would miss.
    const std::size_t row = fx.out.info_text().find('\n', at) + 1;
    const std::string numbers = fx.out.info_text().substr(row, fx.out.info_text().find('\n', row) - row);
    EXPECT_EQ(count_of(fx.out.info_text(), numbers), 1u) << where << " " << numbers;
  }
}

TEST(LensReport, DigitsFollowTheInaccuracy) {
  struct Case {
    double u;
    // The edit descriptor for f1, not its printed text; one more digit is expected for each factor
    // of ten in the inaccuracy.
    const char* first_value;  // f1 as printed
  };
  ReportFixture probe;
  const double f1 = probe.params(0).f[0];
  for (const Case k : {Case{0.001, "E13.3"}, Case{0.0001, "E13.4"}, Case{0.00001, "E13.5"}}) {
    ReportFixture fx;
    // Changes only the printing: the f1 taken from the probe at 0.001 serves as the reference for
    // all three cases.
    fx.ctx.user_inaccuracy = k.u;
    fx.params(0);
    const std::string expected = "f1,2, F1,2 =" + fio::write(std::string("(1P,") + k.first_value + ")", f1);
    EXPECT_NE(fx.out.info_text().find(expected), std::string::npos) << k.u << "\n" << fx.out.info_text();
  }
}

TEST(LensReport, RayOutputForms) {
  struct Case {
    int headers, comma;
    char kind;
    int P;
    int lines;  // parameter records in the ray output
    int commas;
  };
  // Commas are summed over all records. In comma form the planar system puts everything in one
  // record, which grows from 3 commas at level 0 to 11 at level 2, while the rotational one uses
  // five records.
  for (const Case k : {Case{0, 0, 'c', 2, 4, 0}, Case{0, 1, 'c', 2, 5, 11}, Case{0, 1, 'p', 2, 1, 11},
                       Case{0, 0, 'p', 1, 2, 0}, Case{0, 1, 'p', 0, 1, 3}}) {
    ReportFixture fx;
    fx.ctx.form = {k.headers, k.comma};
    fx.params(k.P, 0, 0.0, k.kind);
    ASSERT_EQ(static_cast<int>(fx.out.ray.size()), k.lines) << k.kind << k.P << k.comma;
    int commas = 0;
    for (const auto& line : fx.out.ray) commas += static_cast<int>(std::count(line.begin(), line.end(), ','));
    EXPECT_EQ(commas, k.commas) << k.kind << k.P << k.comma;
  }
}

TEST(LensReport, HeaderTableRowsAndVoltageLine) {
  struct Case {
    int n;
    int rows;
    int last_row;
  };
  // Long tables are thinned by a whole step that starts at row 1. For n = 1000 the step is 10,
  // giving 999 / 10 + 1 = 100 rows ending at 991; for 201 it is 2, giving 101 rows ending at 201;
  // 50 points are printed in full.
  for (const Case k : {Case{1000, 100, 991}, Case{50, 50, 50}, Case{201, 101, 201}}) {
    ReportFixture fx;
    const std::array<double, 2> volts{100.0, 250.0};
    LENS_HEADERS(fx.ctx, k.n, fx.z1, fx.dz, 1, 1, 1, 2, volts);
    // Empty line, two heading lines, the column heads, the rows, the voltages.
    ASSERT_EQ(static_cast<int>(fx.out.info.size()), 4 + k.rows + 1) << k.n;
    EXPECT_EQ(fx.out.info[1], " Axial potentials and fields");
    // Four lines precede the rows, at indices 0 to 3, so the last row is at 3 + rows. Its first
    // five characters hold the point's index in the table.
    EXPECT_EQ(std::stoi(fx.out.info[3 + k.rows].substr(0, 5)), k.last_row);
    EXPECT_EQ(fx.out.info.back(), "voltages=     1.00000E+02  2.50000E+02");
  }
  ReportFixture fx;
  fx.ctx.form = {0, 1};
  LENS_HEADERS(fx.ctx, 50, fx.z1, fx.dz, 1, 1, 0, 0, {});
  // Without headers the ray output gets the rows only, in the comma form.
  ASSERT_EQ(fx.out.ray.size(), 50u);
  EXPECT_EQ(std::count(fx.out.ray[0].begin(), fx.out.ray[0].end(), ','), 3);
  // Without the table flag nothing is printed.
  ReportFixture none;
  LENS_HEADERS(none.ctx, 50, none.z1, none.dz, 0, 1, 0, 0, {});
  EXPECT_TRUE(none.out.info.empty());
}

}  // namespace
}  // namespace tyx::fields2d
