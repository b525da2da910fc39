#include "rays3d/ray_coordinates_records.hpp"

#include <string>

#include "fields3d/side_files.hpp"

namespace tyx {

void RayCoordinatesWriter::begin_set(RayPassState& pass) {
  pass.ray_record_count = 0;
  failed_ = false;
}

void RayCoordinatesWriter::put(Session& session, RayPassState& pass, double value) {
  if (failed_) return;
  ++pass.ray_record_count;
  int status = 0;
  READWRITE_BINARY(session, channel::ray_coordinates, "write", pass.ray_record_count, status, value);
  if (status != 0) report_failure(session);
}

void RayCoordinatesWriter::report_failure(Session& session) {
  failed_ = true;
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines,
                           "The Ray coordinates file could not be written:\n" +
                               session.units.name(channel::ray_coordinates).substr(0, 80) +
                               "\nThe rays of this set cannot be used again as previously calculated rays.");
  PAUSE_MESSAGE(session, lines);
}

void RayCoordinatesWriter::put_ray(Session& session, RayPassState& pass, const RayCoordinateRecords& ray) {
  if (!session.units.is_open(channel::ray_coordinates)) return;
  for (double v : ray.values) put(session, pass, v);
}

void RayCoordinatesWriter::end_set(Session& session, RayPassState& pass, int ray_count) {
  if (!session.units.is_open(channel::ray_coordinates)) return;
  put(session, pass, set_end_marker);
  put(session, pass, ray_count + 0.1);
  if (!failed_ && session.units.flush(channel::ray_coordinates) != fio::IoStat::ok) report_failure(session);
}

}  // namespace tyx
