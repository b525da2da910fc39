// The data builder's working copy of a data file, as a batch run makes it
// before the run reads it.
#pragma once

#include <string>

#include "builder3d/data_builder.hpp"

namespace tyx::run3d_testing {

// The data builder opens `file` and writes scratch.tmp; false when it
// refused the file or stopped reading it early.
inline bool builder_writes_scratch(const std::string& file) {
  builder3d::RecordingBuilderUi ui;
  builder3d::DataBuilder builder{ui};
  builder3d::BuilderSettings settings;
  int n = 3000;
  if (!builder3d::HOST_INIT(builder, n)) return false;
  if (builder3d::HOST_FO(builder, settings, builder3d::CurrentDataFile{file, static_cast<int>(file.size())}) != 1) return false;
  if (builder.partial_read || !ui.warnings.empty()) return false;
  return builder3d::HOST_TEMP_FILE(builder, settings) == 1;
}

}  // namespace tyx::run3d_testing
