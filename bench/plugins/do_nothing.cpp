// Plug-ins that do nothing, for timing the glue around them: custom3d's
// usercode and deflex3's deflex3 return at once.
#include "plugins/support/plugin_export.hpp"

#ifdef DO_NOTHING_USERCODE
TYX_PLUGIN_EXPORT int usercode(int, double*, double*, double*, int*, char*, char*) { return 1; }
#else
TYX_PLUGIN_EXPORT int deflex3(int*, int*, double*, double*, double*, double*, char*) { return 1; }
#endif
