// The help topics of the 222 rows of the tips table.
#pragma once

#include <array>

namespace tyx::builder3d {

extern const std::array<const char*, 222> tip_topics;

}  // namespace tyx::builder3d
