// The binary file of an unchanged geometry is read back as untrusted: a
// value that is no finite number, or a code or index outside its table, is
// a fault of the file. The run's processed data file and side files are
// deleted, as after a file cut short, and the next run solves again; the
// value is never used.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "geometry3d/segment_tables.hpp"
#include "geometry3d/solid_electrodes.hpp"
#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

// Overwrites record `record` (1-based, one 8-byte real each) of a binary file.
void put_record(const std::string& path, long long record, double value) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp((record - 1) * 8);
  file.write(reinterpret_cast<const char*>(&value), sizeof value);
}

struct DamagedValue {
  const char* name;
  long long record;  // of the binary file
  double value;
};

constexpr long long segment_record(int segment, int element) {
  return static_cast<long long>(segment - 1) * SegmentRecord::size + element;
}

// The plates: 32 segments, no solid electrode; the record after the
// segments holds the solid count, and the charge block follows it.
constexpr long long solid_count_record = 32LL * SegmentRecord::size + 1;

class DamagedBinaryFile : public ::testing::TestWithParam<DamagedValue> {
 protected:
  WorkingDirectory dir;
  RunDriverSession s;
};

TEST_P(DamagedBinaryFile, IsAFaultOfTheFileAndTheNextRunSolvesAgain) {
  const DamagedValue& c = GetParam();
  const std::string plates = fixture_text("plates.dat");
  ASSERT_TRUE(s.run_text("plates.dat", plates)) << s.error_text();
  s.session.units.close_all();
  put_record("plates.yxx", c.record, c.value);

  EXPECT_FALSE(s.run("plates.dat")) << c.name;
  EXPECT_EQ(s.error_text().rfind("A fault has been encountered in reading one of the binary output files.", 0), 0u)
      << c.name << ": " << s.error_text();
  EXPECT_FALSE(std::filesystem::exists("plates.yxx")) << c.name;
  EXPECT_FALSE(std::filesystem::exists("plates.pro")) << c.name;

  ASSERT_TRUE(s.run("plates.dat")) << c.name << ": " << s.error_text();
  EXPECT_NE(s.info_box.find("Reading information on new electrodes"), std::string::npos) << c.name;
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Values, DamagedBinaryFile,
    ::testing::Values(DamagedValue{"CornerNotANumber", segment_record(3, seg::corner1), nan},
                      DamagedValue{"ChargeInfinite", solid_count_record + 5, infinity},
                      DamagedValue{"TypeCodeBeyondTheCodes", segment_record(1, seg::type_code), 9.1},
                      DamagedValue{"TypeCodeNotANumber", segment_record(1, seg::type_code), nan},
                      DamagedValue{"QuadratureRuleOfNoTable", segment_record(2, seg::quadrature_rule), 8.1},
                      DamagedValue{"QuadratureRuleHuge", segment_record(2, seg::quadrature_rule), 1e300},
                      DamagedValue{"ProjectionAxisFour", segment_record(4, seg::projection_axis1), 4.1},
                      DamagedValue{"CurvatureRowPastTheTable", segment_record(5, seg::curvature_row), 3001.1},
                      DamagedValue{"VoltageNumberPastTheVoltages", segment_record(6, seg::voltage1), 3.1},
                      DamagedValue{"NegativeVoltageNumber", segment_record(6, seg::voltage2), -7.1},
                      DamagedValue{"GradientDirectionZero", segment_record(7, seg::gradient_direction), 0.1},
                      DamagedValue{"SolidCountPastTheTable", solid_count_record, 101.1},
                      DamagedValue{"SolidCountNegative", solid_count_record, -1.1}),
    [](const ::testing::TestParamInfo<DamagedValue>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tyx::run3d_testing
