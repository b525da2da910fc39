// The searches of the rays part: the start line of the ray information is
// looked for over 500 lines (blank and foreign lines before it are passed
// over); without one the reading goes on at the particle line after an
// error box; a line where the particle line is expected that is not one
// gives a warning before the lines up to the particle line are passed over.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "builder3d/data_builder.hpp"
#include "rays_file_test.hpp"
#include "test_support.hpp"

namespace tyx::builder3d {
namespace {

using testing::read_file;

const std::string start_line = "start of ray information \n";
const std::string particle_line = "el       'el' for electron; or 'co' or 'va' for other particles\n";

std::string fixture() {
  return read_file(std::filesystem::path(TYX_TEST_DATA_DIR) / "builder3d" / "rays" / "set_cartesian_polar.dat");
}

// `text` with `extra` put before its first occurrence of `line`.
std::string with_before(const std::string& text, const std::string& line, const std::string& extra) {
  const std::size_t at = text.find(line);
  if (at == std::string::npos) throw std::runtime_error("no line " + line);
  return text.substr(0, at) + extra + text.substr(at);
}

class RaysPartSearch : public testing::RaysFileTest {
 protected:
  int open(const std::string& text) { return open_text(text, "hand.dat"); }
  std::string written() { return scratch(); }
};

// Blank and foreign lines (and the net-force line) before the start line:
// passed over without a word; the rays part is read as it stands, the
// lines passed over are not written again, and the file counts as not
// read completely.
TEST_F(RaysPartSearch, LinesBeforeTheStartLineArePassedOver) {
  const std::string original = fixture();
  ASSERT_EQ(open(with_before(original, start_line, "\ncomment on the rays\n   \n")), 1);
  EXPECT_TRUE(ui.warnings.empty()) << ui.warnings.front();
  EXPECT_TRUE(builder.partial_read);
  EXPECT_EQ(written(), original);
}

// A start line in capitals is no start line: the search reads on to the
// end of the file.
TEST_F(RaysPartSearch, StartLineInCapitalsIsNotFound) {
  std::string text = fixture();
  text.replace(text.find(start_line), start_line.size(), "Start of ray information\n");
  EXPECT_EQ(open(text), 1);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0], "Premature end-of-file reading ray information.\nAre you using a 2D data file?");
  EXPECT_TRUE(builder.partial_read);
}

// No start line within 500 lines: the error box, and the reading goes on at
// the particle line; the particle and the ray sources are read, the ray
// information keeps its values.
TEST_F(RaysPartSearch, NoStartLineWithinFiveHundredLinesGoesOnAtTheParticleLine) {
  std::string foreign;
  for (int k = 0; k < 500; ++k) foreign += "a note that is not the start of the ray information\n";
  std::string text = fixture();
  text.replace(text.find(start_line), start_line.size(), foreign);
  ASSERT_EQ(open(text), 1);
  ASSERT_GE(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0],
            "Unable to find the line\n'sta' for start of ray information.\nSkipping this section and looking for\n"
            "'el','co' or 'va' (which denote different particle types)");
  EXPECT_TRUE(builder.partial_read);
  EXPECT_TRUE(builder.particle.electron);
  const std::string out = written();
  EXPECT_NE(out.find("0 0 0.5 0 0 1 10 0.001"), std::string::npos) << out;  // the first ray line
  EXPECT_EQ(out.find("a note that is not"), std::string::npos);
}

// A line where the particle line is expected that is not one: the warning,
// once, then the lines up to the particle line are passed over.
TEST_F(RaysPartSearch, UnknownParticleTypeIsReportedBeforeTheParticleLineIsLookedFor) {
  const std::string original = fixture();
  ASSERT_EQ(open(with_before(original, particle_line, "pr proton\n el not this one\n")), 1);
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0], "Error, unknown particle type.\nShould be 'co', 'va' or 'el'.\n");
  EXPECT_TRUE(builder.particle.electron);
  EXPECT_EQ(written(), original);
}

}  // namespace
}  // namespace tyx::builder3d
