// The drawing windows of a run on the Graphics window: what the run loop and
// the ray tracer draw with while a run is in progress.
#pragma once

#include "plots3d/plot_state.hpp"
#include "records3d/drawing_windows.hpp"

namespace tyx::plots3d {

class ProjectionWindows final : public DrawingWindows {
 public:
  explicit ProjectionWindows(const PlotContext& ctx) : ctx_(ctx) {}

  bool SELECT_WINDOW(int w) override;
  void DRAW_LINE(double x1, double y1, double x2, double y2, int colour) override;
  void SETUP3VIEW(const std::array<double, 6>& field_of_view) override;
  void SEGPLOT(int n, int window, int draw) override;

 private:
  const PlotContext& ctx_;
};

// SEGPLOT on a context: the electrodes of the first n segments in `window`
// (view code) when `draw` is non-zero; the Graphics window is shown again.
void SEGPLOT(const PlotContext& ctx, int n, int window, int draw);

}  // namespace tyx::plots3d
