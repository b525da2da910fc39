/*
 * Saves the rays of a set as a flat sequence of single numbers in numbered records, and reads them
 * back as previously calculated rays. Both directions share ray_record_count in the pass state as
 * their position, so a set has to begin with begin_set. Large marker values separate the rays and
 * end the set; the reader tells them from coordinates by size. A write failure costs only the
 * re-use of the set, whereas a reading error goes to lost_saved_rays_stop.
 */
#include "rays3d/ray_coordinates_records.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "fields3d/side_files.hpp"
#include "rays3d/ray_set_lines.hpp"

namespace tyx {

// Clearing the failure flag gives each set a fresh try, even if the one before it could not be
// written.
void RayCoordinatesWriter::begin_set(RayPassState& pass) {
  pass.ray_record_count = 0;
  failed_ = false;
}

// The count is raised before the write, so the first value lands in record 1. After a failure the
// remaining values of the set are dropped silently, which keeps the message to one per set.
void RayCoordinatesWriter::put(Session& session, RayPassState& pass, double value) {
  if (failed_) return;
  ++pass.ray_record_count;
  int status = 0;
  READWRITE_BINARY(session, channel::ray_coordinates, "write", pass.ray_record_count, status, value);
  if (status != 0) report_failure(session);
}

// The user is told and the program pauses, but tracing goes on: only later re-use of these rays is
// lost.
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

// Writes the end marker and the ray count, which next_ray expects in this order. A count of 7 is
// stored as 7.1, so dropping the fraction gives 7 again. The flush is checked too, because
// buffered data may fail only there.
void RayCoordinatesWriter::end_set(Session& session, RayPassState& pass, int ray_count) {
  if (!session.units.is_open(channel::ray_coordinates)) return;
  put(session, pass, set_end_marker);
  put(session, pass, ray_count + 0.1);
  if (!failed_ && session.units.flush(channel::ray_coordinates) != fio::IoStat::ok) report_failure(session);
}

// ---- the reader --------------------------------------------------------------

namespace {

// Thresholds between the markers and the values of a point (x in mm).
constexpr double set_end_above = 5.0e9;
// The start limit is applied only where a ray must begin and the end limit only after that, so the
// x of a point may be anything up to 5.0e8.
constexpr double ray_start_above = 5.0e7;
constexpr double ray_end_above = 5.0e8;


std::string file_name(const Session& session) { return session.units.name(channel::ray_coordinates).substr(0, 80); }

}  // namespace

void lost_saved_rays_stop(Session& session) {
  stop_ray_pass(session, "Information on the previous saved ray data is missing\n"
                         "or has been corrupted in the binary output file:\n" +
                             file_name(session) +
                             "\nwhich has been kept as it is.  Please run the program again\n"
                             "without \"previously calculated rays\" to trace the rays anew.\n"
                             "Have you edited the electrode data but forgotten to change\n"
                             "the name of the processed data file?");
}

void RayCoordinatesReader::begin_set(RayPassState& pass) {
  pass.ray_record_count = 0;
  rays_read_ = 0;
}

// The returned source refers to the session and the pass, so it must not outlive them. Each value
// it draws moves the shared record position on by one.
UntrustedReals RayCoordinatesReader::values(Session& session, RayPassState& pass) {
  return UntrustedReals([&session, &pass](double& value) {
    ++pass.ray_record_count;
    int status = 0;
    READWRITE_BINARY(session, channel::ray_coordinates, "read", pass.ray_record_count, status, value);
    return status == 0;
  });
}

double RayCoordinatesReader::get(Session& session, RayPassState& pass) {
  double value = 0.0;
  if (!values(session, pass).real(value)) lost_saved_rays_stop(session);
  return value;
}

int RayCoordinatesReader::get_whole(Session& session, RayPassState& pass, int low, int high) {
  int n = 0;
  if (!values(session, pass).whole(low, high, n)) lost_saved_rays_stop(session);
  return n;
}

// Returns false at the set end with only the marker consumed, so the next record is the ray count.
bool RayCoordinatesReader::next_ray_values(Session& session, RayPassState& pass, std::vector<double>& values) {
  values.clear();
  const double v = get(session, pass);
  if (v > set_end_above) return false;
  // A ray: its start, then its points up to its end.
  if (!(v > ray_start_above) || rays_read_ >= max_rays_) lost_saved_rays_stop(session);
  ++rays_read_;
  while (true) {
    const double u = get(session, pass);
    if (u > set_end_above) lost_saved_rays_stop(session);  // a set end inside a ray
    if (u > ray_end_above) return true;
    // The value just looked at was the x of a point, not a marker. Stepping back lets the loop
    // read it again as the first value: after record 12 the count returns to 11, and the next get
    // reads 12.
    --pass.ray_record_count;
    for (int i = 0; i < values_per_point_; ++i) values.push_back(get(session, pass));
  }
}

int RayCoordinatesReader::set_ray_count(Session& session, RayPassState& pass) {
  const int count = get_whole(session, pass, 0, max_rays_);
  // The stored count has to equal the number of rays actually read, which catches a file that lost
  // or gained rays.
  if (count != rays_read_) lost_saved_rays_stop(session);
  return count;
}

// Returns true with one ray, or false once the set end has been read into the blocks, so callers
// loop until false. The blocks are filled only after the entire set end has been read.
bool RayCoordinatesReader::next_ray(Session& session, RayPassState& pass, PreviousRay& ray, SetEndBlocks& blocks) {
  ray.points.clear();
  std::vector<double> values;
  if (next_ray_values(session, pass, values)) {
    constexpr std::size_t per_point = std::tuple_size_v<RayPoint>;
    const std::size_t n = values.size() / per_point;
    ray.points.resize(n);
    for (std::size_t i = 0; i < n; ++i)
      std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(i * per_point), per_point, ray.points[i].begin());
    return true;
  }
  {
    // The set end: the ray count, an optional space-charge block, then the
    // beam-section block.
    const int count = set_ray_count(session, pass);
    pass.set_ray_count = count;
    const double w = get(session, pass);
    // The saved space charge is read aside, into a copy of the run's own
    // (whose field settings, options and density region stay), and taken
    // with the whole set end.
    std::unique_ptr<SpaceChargeState> saved;
    std::vector<double> saved_charges;
    // This value is either the space-charge marker or already the point count of the beam section.
    // In the second case the position goes back by one so that get_whole reads it again.
    if (std::fabs(w - space_charge_marker) < 1.0e-6) {
      saved = blocks.space_charge != nullptr ? std::make_unique<SpaceChargeState>(*blocks.space_charge)
                                             : std::make_unique<SpaceChargeState>();
      const std::function<double()> next = [&] { return get(session, pass); };
      if (!read_space_charge_save_block(next, blocks.segment_count, count, *saved, saved_charges)) {
        lost_saved_rays_stop(session);
      }
    } else {
      --pass.ray_record_count;
    }
    const int points = get_whole(session, pass, 0, ray_pass::max_set_rays);
    TestPlaneCrossings section;
    section.points.assign(static_cast<std::size_t>(points) * ray_point::values, 0.0);
    for (int i = 0; i < points; ++i) {
      // Three values per point are stored in the file; the other places of each point keep the
      // zeros assigned above.
      for (int k = 0; k < 3; ++k) {
        section.points[static_cast<std::size_t>(i) * ray_point::values + static_cast<std::size_t>(k)] =
            get(session, pass);
      }
    }
    for (auto& corner : section.corners) {
      for (double& c : corner) c = get(session, pass);
    }
    if (blocks.beam_section != nullptr) *blocks.beam_section = std::move(section);
    if (saved && blocks.space_charge != nullptr) {
      if (blocks.segment_charges != nullptr) {
        std::vector<double>& charges = *blocks.segment_charges;
        // The run's array grows if needed but is never shortened, so entries beyond the saved ones
        // keep their values.
        if (charges.size() < saved_charges.size()) charges.resize(saved_charges.size(), 0.0);
        std::copy(saved_charges.begin(), saved_charges.end(), charges.begin());
      }
      *blocks.space_charge = std::move(*saved);
      blocks.space_charge_read = true;
    }
    return false;
  }
}

}  // namespace tyx
