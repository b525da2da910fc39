// STAND-INS of the plotting subsystem (see plot_standins.hpp).
#include "frame3d/plot_standins.hpp"

namespace tyx::frame3d {

int PLOT_ITEM_STANDIN(Tyx3dState&, const std::string&) { return 1; }

}  // namespace tyx::frame3d
