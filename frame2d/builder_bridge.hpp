// The frame's way into the 2D data builder: the five bridge routines and the
// batch open, the tip box and the editors of the Databuilder menu. The frame
// hands over the file name as chosen; the bridge gives the builder the name
// and its length.
//
// `Builder2dBridge` holds the 2D data builder (builder2d/) and gives it the
// boxes of the frame (`BuilderUi2D`): on the window layer while the program
// runs interactively, on standard error in batch mode. `open_editor` opens
// the builder's dialogs (builder2d/editors/); its tips and its help are not
// built yet: `HINT` and `help` stand in for them.
#pragma once

#include <memory>
#include <string>

#include "builder2d/data_builder2d.hpp"
#include "builder3d/builder_ui.hpp"

namespace tyx::frame3d {
struct FrameCore;
}

namespace tyx::builder2d {
struct Builder2dEditors;
}

namespace tyx::frame2d {

// The editors of the Databuilder menu.
enum class BuilderEditor2D {
  file_names,
  printing_levels,
  symmetries,
  electrodes,
  segments,
  voltages,
  potentials_and_fields,
  test_planes,
  lens_properties,
  rays_and_space_charge,
  tracing_and_screen,
  focusing,
  footnotes
};

class DataBuilderBridge {
 public:
  virtual ~DataBuilderBridge() = default;
  // Reads the file into the data builder (and writes backup.tmp): 1 when the
  // builder holds it, 0 when it refused the file (after saying why).
  virtual int HOST_FO(const std::string& name) = 0;
  // Close: 0 the close goes on, 1 it is refused.
  virtual int HOST_FC() = 0;
  // True when the data file was written.
  virtual bool HOST_SAVE() = 0;
  // Saves under the new name (".dat" appended when it holds no full stop);
  // true when written, the name then being the builder's file name.
  virtual bool HOST_SAVEAS(const std::string& name) = 0;
  // The builder's data to scratch.tmp, as a complete input data file: 1 when
  // written.
  virtual int HOST_TEMP_FILE() = 0;
  // The builder's part of a batch run: opens the file and writes scratch.tmp.
  // The exit code: 0 when the run may go on, 1 when the file was refused or
  // read only in part (the reason is on standard error).
  virtual int batch_open(const std::string& name) = 0;
  // The name the builder saves under.
  virtual std::string file_name() const = 0;
  // Shows tip n; the tip shown last, or -99 after "Do not show".
  virtual int HINT(int n) = 0;
  virtual void open_editor(BuilderEditor2D editor) = 0;
  // Help > Help on TYX.
  virtual void help() = 0;
  // The builder's record lists, built with the bridge: false after the box
  // saying that they could not be allocated (the program then ends with
  // exit code 1).
  virtual bool lists_allocated() = 0;
};

// The data builder's boxes in tyx2d: the frame's warning and Yes-No boxes and
// the close question with Yes, No and Cancel on the window layer; in batch
// mode the console's texts on standard error, questions taking their default.
class BuilderUi2D : public builder3d::BuilderUi {
 public:
  explicit BuilderUi2D(frame3d::FrameCore& frame) : frame_(frame) {}
  void warning(const std::string& text) override;
  bool ask_yes_no(const std::vector<std::string>& lines, bool default_yes) override;
  // 1 Yes, 0 No, -1 Cancel; a box closed by Escape or its close box is
  // Cancel, so that nothing is saved or lost without a choice.
  int ask_yes_no_cancel(const std::vector<std::string>& lines, int default_answer) override;
  void console(const std::string& text) override;
  void request_program_end(int exit_code) override;

 private:
  bool batch() const;
  frame3d::FrameCore& frame_;
  builder3d::ConsoleBuilderUi console_ui_;
};

class Builder2dBridge : public DataBuilderBridge {
 public:
  explicit Builder2dBridge(frame3d::FrameCore& frame);
  ~Builder2dBridge() override;
  int HOST_FO(const std::string& name) override;
  int HOST_FC() override;
  bool HOST_SAVE() override;
  bool HOST_SAVEAS(const std::string& name) override;
  int HOST_TEMP_FILE() override;
  int batch_open(const std::string& name) override;
  std::string file_name() const override { return builder.data_file_name; }
  // Stand-in until the tips land: shows nothing and returns n.
  int HINT(int n) override;
  // The editor of the Databuilder menu item; the ray part's editors are
  // not built yet and say so.
  void open_editor(BuilderEditor2D editor) override;
  // Stand-in until the builder's help lands: a console line.
  void help() override;
  bool lists_allocated() override { return builder2d::check_list_allocation(builder); }

 private:
  frame3d::FrameCore& frame_;
  BuilderUi2D ui_;
  std::unique_ptr<builder2d::Builder2dEditors> editors_;  // made at the first editor

 public:
  builder2d::DataBuilder2d builder;
};

}  // namespace tyx::frame2d
