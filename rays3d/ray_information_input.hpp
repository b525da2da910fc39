// The head of a ray set: at the first ray of every pass that reads a new set
// (`last_pass` is `no_iteration`), the keyword line and the lines that open
// the set are read from the ray-source section, checked, and the set is
// handed to the producer of its rays.
//
// The keyword is columns 1-3 of the keyword line, one of the 15 words set,
// rep, dis, cyl, rec, coe, the, us1, fie, us2, ext, zer, ite, non and ***;
// any other line is skipped up to the next such line. Read from the input
// data file, a line "own" names the user's own ray data file, from which
// this set and every later set of the run are read. A P in column 1 opens a
// pulsed beam (Pyl cyl, Pet set, Phe the, Pie fie, Pxt ext, Per zer, Ps1
// us1, Ps2 us2, Pec rec); a line with the letters "col" in columns 21-23
// is followed by a colour line. The sets that may follow which, and every
// message, are those of the ray information input.
//
// On the passes of an iteration (`last_pass` other than `no_iteration`) no
// line is read: the keyword becomes "ite" and the cathode of the set is
// iterated with the values read at the ite line.
#pragma once

#include "common/session.hpp"
#include "rays3d/ray_set_sources.hpp"
#include "rays3d/tracer_records.hpp"

namespace tyx {

void read_ray_information(Session& session, TracerRecords& records, RaySetSources& sources);

// True for the 15 words accepted at the head of a set.
bool is_set_keyword(std::string_view keyword);

}  // namespace tyx
