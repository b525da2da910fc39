#include "frame2d/builder_bridge.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "builder3d/builder_ui.hpp"

namespace tyx::frame2d {

namespace {

constexpr const char* bridge_backup_file = "backup.tmp";
constexpr const char* bridge_scratch_file = "scratch.tmp";

bool read_whole(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

bool write_whole(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

bool read_only(const std::string& path) {
  std::error_code ec;
  const auto perms = std::filesystem::status(path, ec).permissions();
  return !ec && (perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
}

}  // namespace

void StandInBuilderBridge::HOST_FO(const std::string& name) {
  name_ = name;
  ui_.console("File opened by data-builder: " + name);
  text_.clear();
  if (!read_whole(name, text_)) {
    ui_.warning("Error, file " + name + " cannot be found.");
    return;
  }
  write_whole(bridge_backup_file, text_);
}

int StandInBuilderBridge::HOST_FC() {
  write_whole(bridge_scratch_file, text_);
  std::string backup;
  if (read_whole(bridge_backup_file, backup) && backup == text_) return 0;
  if (!std::filesystem::exists(name_)) {
    ui_.warning("Error, file " + name_ + " cannot be found.");
    return 1;
  }
  if (read_only(name_)) return 0;
  if (ui_.ask_yes_no({"Do you wish to save changes to the data file", name_}, false)) write_whole(name_, text_);
  return 0;
}

void StandInBuilderBridge::HOST_SAVE() {
  write_whole(bridge_backup_file, text_);
  write_whole(name_, text_);
}

void StandInBuilderBridge::HOST_SAVEAS(const std::string& name) {
  write_whole(bridge_backup_file, text_);
  name_ = name.find('.') == std::string::npos ? name + ".dat" : name;
  write_whole(name_, text_);
}

void StandInBuilderBridge::HOST_TEMP_FILE() { write_whole(bridge_scratch_file, text_); }

int StandInBuilderBridge::HINT(int n) { return n; }

void StandInBuilderBridge::open_editor(BuilderEditor2D) {
  ++editors_opened;
  ui_.warning("The editors of the 2D data builder are not built yet.");
}

void StandInBuilderBridge::help() { ui_.console("The help of the 2D data builder is not built yet."); }

}  // namespace tyx::frame2d
