// The general options of a run (the inaccuracies and the wave-form slots)
// are the run driver's record, header-only in run3d/.
#pragma once

#include "run3d/general_options.hpp"
