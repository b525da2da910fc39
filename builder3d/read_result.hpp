// How the reading of a section of the input data file ended.
#pragma once

namespace tyx::builder3d {

enum class ReadResult {
  ok,         // the section was read; the next section follows
  stopped,    // a warning was shown and the reading of the file ends here
  list_full,  // a record list is full: the program ends (the caller reports it)
};

}  // namespace tyx::builder3d
