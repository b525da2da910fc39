// bench-libs: builder2d_editors builder2d builder3d_editors platform common
// The 2D electrode editor on the headless window layer with 1999
// electrodes (a full list): one iteration is one press of GoTo (to the
// middle), Next, or Insert (refused by the full list) on the open editor.
// Target: each under 50 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "builder2d/editors/builder2d_editors.hpp"

namespace {

using namespace tyx::builder2d;
namespace gui = tyx::gui;

class SilentUi : public BuilderUi {
 public:
  void warning(const std::string&) override {}
  bool ask_yes_no(const std::vector<std::string>&, bool default_yes) override { return default_yes; }
  void console(const std::string&) override {}
  void request_program_end(int) override {}
};

struct Editor {
  Editor() {
    initialise(builder);
    Electrode e;
    e.voltage_numbers = {1, 1};
    e.subdivisions = 10;
    for (int k = 0; k < electrode_capacity - 1; ++k) {
      e.second_end = {1.0 + k, 2.0};
      builder.electrodes.add(e);
    }
    EDIT_ELECTRODES(editors);
    window = gui.find_window("Edit electrodes");
  }
  gui::Gui gui{gui::BackendKind::headless};
  SilentUi ui;
  DataBuilder2d builder{ui};
  tyx::builder3d::BuilderSettings settings;
  Builder2dEditors editors{gui, builder, settings};
  gui::WindowId window;
};

void BM_ElectrodeEditorGoTo(benchmark::State& state) {
  Editor e;
  for (auto _ : state) {
    e.gui.answer_next("Go to a specified electrode").type("Enter the number of the electrode:", "1000");
    e.gui.press(e.window, "GoTo");
  }
}
BENCHMARK(BM_ElectrodeEditorGoTo)->Unit(benchmark::kMillisecond);

void BM_ElectrodeEditorNext(benchmark::State& state) {
  Editor e;
  for (auto _ : state) e.gui.press(e.window, "Next");
}
BENCHMARK(BM_ElectrodeEditorNext)->Unit(benchmark::kMillisecond);

void BM_ElectrodeEditorInsert(benchmark::State& state) {
  Editor e;
  for (auto _ : state) e.gui.press(e.window, "Insert");
}
BENCHMARK(BM_ElectrodeEditorInsert)->Unit(benchmark::kMillisecond);

}  // namespace
