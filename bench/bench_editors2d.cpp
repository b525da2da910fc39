// bench-libs: builder2d_editors builder2d builder3d_editors platform common
// The 2D electrode editor on the headless window layer with 1999
// electrodes (a full list): one iteration is one press of GoTo (to the
// middle), Next, or Insert (refused by the full list) on the open editor.
// Target: each under 50 ms.
// The single-ray editor with 3999 rays: one iteration opens it, presses
// GoTo (to the middle), Next, Insert and Delete, and cancels (restoring the
// list). The modeless repeat-element editor with 100 elements of 1000 rays
// each: one iteration is one press of Next, or Delete and an Insert of a
// repeat factor through the chooser.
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

struct RayEditor {
  RayEditor() {
    initialise(builder);
    builder.ray_settings.no_ray_information = false;
    builder.ray_sources.kind = "set";
    trajectory ray;
    for (int k = 0; k < ray_capacity - 1; ++k) {
      ray.values[0] = 0.001 * k;
      builder.trajectories.list.add(ray);
    }
    builder.trajectories.number = builder.trajectories.list.number();
  }
  gui::Gui gui{gui::BackendKind::headless};
  SilentUi ui;
  DataBuilder2d builder{ui};
  tyx::builder3d::BuilderSettings settings;
  Builder2dEditors editors{gui, builder, settings};
};

void BM_SingleRayEditor(benchmark::State& state) {
  RayEditor e;
  for (auto _ : state) {
    e.gui.answer_next("Single rays").press("&GoTo").press("&Next").press("&Insert").press("&Delete").press("&Cancel");
    e.gui.answer_next("Go to a specified ray").type("Enter the number of the ray:", "2000");
    edit_trajectories(e.editors);
  }
}
BENCHMARK(BM_SingleRayEditor)->Unit(benchmark::kMillisecond);

struct RepeatEditor {
  RepeatEditor() {
    initialise(builder);
    space_charge_items set;
    set.clear_entry();
    set.type = "ray";
    set.rays.assign(1000, std::array<double, 11>{1, 2, 3, 4, 5, 6});
    for (int k = 0; k < 100; ++k) builder.repeat_elements.list.add(set);
    builder.repeat_elements.number = builder.repeat_elements.list.number();
    edit_space_charge(editors);
    window = gui.find_window("Edit space charge repeat elements");
  }
  gui::Gui gui{gui::BackendKind::headless};
  SilentUi ui;
  DataBuilder2d builder{ui};
  tyx::builder3d::BuilderSettings settings;
  Builder2dEditors editors{gui, builder, settings};
  gui::WindowId window;
};

void BM_RepeatEditorNext(benchmark::State& state) {
  RepeatEditor e;
  for (auto _ : state) e.gui.press(e.window, "Next");
}
BENCHMARK(BM_RepeatEditorNext)->Unit(benchmark::kMillisecond);

void BM_RepeatEditorDeleteInsert(benchmark::State& state) {
  RepeatEditor e;
  for (auto _ : state) {
    e.gui.press(e.window, "Delete");
    e.gui.answer_next("Insert or add a new space-charge repeat element")
        .select("Select a space-charge repeat type:", 3);
    e.gui.answer_next("Repeat of previous rays").type("Factor to multiply ORIGINAL currents", "0.5");
    e.gui.press(e.window, "Insert");
  }
}
BENCHMARK(BM_RepeatEditorDeleteInsert)->Unit(benchmark::kMillisecond);

}  // namespace
