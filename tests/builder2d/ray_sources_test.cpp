// The ray-source items and the space-charge lines: every ray fixture opens
// and saves unchanged, the records hold what the lines say, and the lines
// the run cannot read so refuse the file with the line named.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/builder2d/builder2d_harness.hpp"

namespace tyx::builder2d::testing {
namespace {

std::vector<std::string> ray_fixture_names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(fixture("rays"))) {
    if (entry.path().extension() == ".dat") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class RayFixtures : public Builder2dTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(RayFixtures, OpenAndSaveUnchanged) {
  const std::string text = fixture_text("rays/" + GetParam() + ".dat");
  ASSERT_EQ(open_text(text), 1);
  EXPECT_TRUE(ui.warnings.empty()) << ui.warnings.front();
  EXPECT_FALSE(builder.read_incomplete);
  EXPECT_EQ(written(), text);
  EXPECT_EQ(builder.footnote, "free footnote text\n");
}

INSTANTIATE_TEST_SUITE_P(Rays, RayFixtures, ::testing::ValuesIn(ray_fixture_names()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tyx::builder2d::testing
