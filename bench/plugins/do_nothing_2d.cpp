// tyx2d's plug-ins doing nothing, for timing the glue around them: clock2d,
// deflex2 and emitter2's cmuser_cathode return at once (DO_NOTHING_KIND 1, 2,
// 3).
#include "plugins/support/plugin_export.hpp"

#if DO_NOTHING_KIND == 1
TYX_PLUGIN_EXPORT int clock2d(double*, char*) { return 1; }
#elif DO_NOTHING_KIND == 2
TYX_PLUGIN_EXPORT int deflex2(int, int*, int*, double*, double*, double*, double*, char*) { return 1; }
#else
TYX_PLUGIN_EXPORT int cmuser_cathode(double*, double*, char*) { return 1; }
#endif
