// The frame's way into the 2D data builder: the five bridge routines, the
// tip box and the editors of the Databuilder menu. The frame sets the
// builder's file name and its length just before each call and hands over
// the first `length` characters of the name.
//
// `StandInBuilderBridge` is a stand-in until the 2D data builder lands: it
// holds the data file's text as read, writes backup.tmp and scratch.tmp as
// the builder does, and saves the text unchanged; its editors only say that
// they are not there yet.
#pragma once

#include <string>

namespace tyx::builder3d {
class BuilderUi;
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
  // Reads the file into the data builder (and writes backup.tmp).
  virtual void HOST_FO(const std::string& name) = 0;
  // Close: 0 the close goes on, 1 it is refused.
  virtual int HOST_FC() = 0;
  virtual void HOST_SAVE() = 0;
  // Saves under the new name (".dat" appended when it holds no full stop).
  virtual void HOST_SAVEAS(const std::string& name) = 0;
  // The builder's data to scratch.tmp, as a complete input data file.
  virtual void HOST_TEMP_FILE() = 0;
  // Shows tip n; the tip shown last, or -99 after "Do not show".
  virtual int HINT(int n) = 0;
  virtual void open_editor(BuilderEditor2D editor) = 0;
  // Help > Help on TYX.
  virtual void help() = 0;
};

class StandInBuilderBridge : public DataBuilderBridge {
 public:
  explicit StandInBuilderBridge(builder3d::BuilderUi& ui) : ui_(ui) {}
  void HOST_FO(const std::string& name) override;
  int HOST_FC() override;
  void HOST_SAVE() override;
  void HOST_SAVEAS(const std::string& name) override;
  void HOST_TEMP_FILE() override;
  int HINT(int n) override;
  void open_editor(BuilderEditor2D editor) override;
  void help() override;

  const std::string& file_name() const { return name_; }
  const std::string& text() const { return text_; }
  int editors_opened = 0;

 private:
  builder3d::BuilderUi& ui_;
  std::string name_;
  std::string text_;
};

}  // namespace tyx::frame2d
