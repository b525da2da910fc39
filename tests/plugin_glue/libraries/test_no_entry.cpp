// A library with the name of a plug-in but without its entry (not
// delivered): the glue must stop the run rather than skip the call.
#include "plugins/support/plugin_export.hpp"

TYX_PLUGIN_EXPORT int unrelated_entry() { return 1; }
