/*
 * Turns the ray-source part of a data file into a `RaySources` record and back again.
 * `read_trajectory_sources` finds the keyword line, takes its options by column and passes control
 * to the reader of that kind of source, while `write_trajectory_sources` chooses the writer from
 * the same `settings.kind`. The two directions share no format table: a reader consumes lines in
 * exactly the order in which its writer puts them, so a line added, dropped or moved on one side
 * must change on the other. An early end of file gives a warning and `ReadResult::stopped`,
 * whereas a line that cannot be kept throws `UnreadableNumber`. In both cases the record keeps
 * what was stored before that point.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "builder3d/cathode_section.hpp"
#include "builder3d/number_text.hpp"
#include "builder3d/ray_sources.hpp"

namespace tyx::builder3d {

namespace {

constexpr const char* sources_eof_text =
    "Premature end-of-file while reading ray sources.\nAre you using a 2D data file?";
constexpr const char* set_eof_text =
    "Premature end-of-file while reading a set of rays.\nAre you using a 2D data file?";

// The tracer reads a ray line, the method and most option lines as 120
// characters; numbers beyond it are not read.
constexpr std::size_t ray_line_width = 120;
// The axis line of a uniform disc and the window line of a non-random
// rectangle are read from their first 60 characters for a thickness.
constexpr int thickness_columns = 60;

// Never returns, so callers need no return after it. The line travels with the reason so that the
// message can name the place in the file.
[[noreturn]] void refuse(const FileLine& line, std::string reason) { throw UnreadableNumber{line, std::move(reason)}; }

// Reports the end of file itself. A caller that gets false has only to return `stopped`, and must
// not ask for a further line, or the user would see the warning twice.
bool next_line(LineCursor& cursor, FileLine& line, BuilderUi& ui, const char* eof_text = sources_eof_text) {
  if (cursor.next(line)) return true;
  ui.warning(eof_text);
  return false;
}

// The keywords the tracer accepts at the head of a set.
bool accepted_keyword(std::string_view k) {
  // The list decides where the search for the first set stops, not what the builder supports.
  // `rep` and `ite` are in it so that they are found and then refused with their own message
  // instead of being passed over. `own` is absent, because it counts only on the very first line.
  static constexpr std::array<std::string_view, 15> words{"set", "rep", "dis", "cyl", "rec", "coe", "the", "us1",
                                                          "fie", "us2", "ext", "zer", "ite", "non", "***"};
  return std::find(words.begin(), words.end(), k) != words.end();
}

// The plain keyword of a pulsed form (P in column 1), or "" when the tracer
// keeps the word unchanged.
std::string_view pulsed_keyword(std::string_view k) {
  // The comparison is exact, capital P included. `Pwn` maps to `own`, which `accepted_keyword`
  // does not know, so the caller refuses a pulsed own file even though the form has an entry here.
  static constexpr std::array<std::array<std::string_view, 2>, 10> forms{{{"Pyl", "cyl"},
                                                                          {"Pet", "set"},
                                                                          {"Phe", "the"},
                                                                          {"Pie", "fie"},
                                                                          {"Pxt", "ext"},
                                                                          {"Per", "zer"},
                                                                          {"Ps1", "us1"},
                                                                          {"Ps2", "us2"},
                                                                          {"Pec", "rec"},
                                                                          {"Pwn", "own"}}};
  for (const auto& form : forms) {
    if (form[0] == k) return form[1];
  }
  return {};
}

// Expects an accepted, unpulsed keyword. `dis` and `cyl` share one kind. Words without a kind of
// their own, such as `non` and `***`, end as `keyword_only`, for which just the keyword line is
// kept and written again.
SourceKind kind_of(std::string_view k) {
  if (k == "set") return SourceKind::individual;
  if (k == "dis" || k == "cyl") return SourceKind::cylindrical;
  if (k == "rec") return SourceKind::rectangular;
  if (k == "coe") return SourceKind::lens_coefficients;
  if (k == "the") return SourceKind::thermionic;
  if (k == "fie") return SourceKind::field_emission;
  if (k == "ext") return SourceKind::schottky;
  if (k == "zer") return SourceKind::zero_energy;
  if (k == "us1") return SourceKind::user_type1;
  if (k == "us2") return SourceKind::user_type2;
  return SourceKind::keyword_only;
}

// Zero-energy cathodes, beams, single rays and lens coefficients are not in this list, so an n in
// column 5 refuses the file for them.
bool has_no_iterations_form(SourceKind kind) {
  return kind == SourceKind::thermionic || kind == SourceKind::field_emission || kind == SourceKind::schottky ||
         kind == SourceKind::user_type1 || kind == SourceKind::user_type2 || kind == SourceKind::keyword_only;
}

// ---- single rays ---------------------------------------------------------------

std::string ray_comment(bool polar, bool variable_mass, bool time_dependent) {
  // The text only labels the numbers for a human reader; `read_single_trajectory` stops after the
  // numbers it needs and does not look at it.
  if (!polar) {
    if (variable_mass) return time_dependent ? "x,y,z,vx,vy,vz,eV,initial time,q,m" : "x,y,z,vx,vy,vz,eV,I,q,m";
    return time_dependent ? "x,y,z,vx,vy,vz,eV,initial time" : "x,y,z,vx,vy,vz,eV,I";
  }
  if (variable_mass) return time_dependent ? "axis,theta,phi,x,y,z,eV,initial time,q,m" : "axis,theta,x,y,z,eV,I,q,m";
  return time_dependent ? "axis,theta,phi,x,y,z,eV,initial time" : "axis,theta,phi,x,y,z,eV,I";
}

// ---- beams -----------------------------------------------------------------------

void write_beam_keyword(std::string& out, const SourceSettings& s, bool cylinder) {
  // The columns matter here: a three-letter key, a blank, the axis letter in column 5, `=` in
  // column 6 and the number from column 7, as in `cyl z=12.5`. The reader tests column 5 and reads
  // the coordinate from column 7 on. A blank `plane` means that the rays start at the window.
  const char plane = s.start_x ? 'x' : s.start_y ? 'y' : s.start_z ? 'z' : ' ';
  const char* word = cylinder ? "cylindrical beam" : "rectangular beam";
  std::string line;
  if (s.pulsed) {
    const char* key = cylinder ? "Pyl" : "Pec";
    if (plane == ' ') {
      line = c_format("%s, pulsed %s", key, word);
    } else {
      line = c_format("%s %c=%.8lg pulsed %s, starting plane", key, plane, s.start_coordinate, word);
    }
  } else if (plane == ' ') {
    line = word;
  } else {
    line = c_format("%s %c=%.8lg %s, starting plane", cylinder ? "cyl" : "rec", plane, s.start_coordinate, word);
  }
  put_line(out, s.keyword_line_or(line));
  // The pulse length comes before the colour line, because the reader takes it directly after the
  // keyword line, before it tests for the colour option. Numbers are written with eight
  // significant digits, so 1234.56789 comes back as 1234.5679.
  if (s.pulsed) put_line(out, c_format("%.8lg pulse length (ms)", s.pulse_length));
  if (s.colour_line) put_line(out, *s.colour_line);
}

// Puts the keyword lines, the distribution line, then window, axis point, pupil, ray counts and,
// for particles of variable mass, the mass and charge. `read_disc_source` depends on this order,
// since apart from the distribution line nothing in a line tells which one it is.
void write_disc_source(std::string& out, const RaySources& r, const particle_info& particle) {
  const SourceSettings& s = r.settings;
  const Source& d = r.disc;
  write_beam_keyword(out, s, true);
  // The randomisation letter of the random distributions stands in column
  // 10: s same, c controlled (the seed follows), blank completely random,
  // or r when the file had the tracer seed its generator from the clock.
  auto random_line = [&](const char* letter_word, const char* what) {
    // Padding the distribution letter to nine characters puts the next character in column 10,
    // where the reader looks for the randomisation letter.
    const std::string lead = left_justified(letter_word, 9);
    if (d.same) {
      put_line(out, lead + "s   " + what + "same sequence each time");
    } else if (d.controlled) {
      put_line(out, lead + c_format("c  %.8lg   ", d.seed) + what + "random re-seeding");
    } else if (s.seed_from_clock) {
      put_line(out, lead + "r   " + what + "completely random");
    } else {
      // The blank before the r is needed: it leaves column 10 empty and moves the r to column 11.
      // With the r in column 10 the file would be read back with `seed_from_clock` set.
      put_line(out, lead + " r  " + what + "completely random");
    }
  };
  // The first flag that is true decides. The reader sets exactly one of the seven from the letter
  // in column 1, and other code that changes them should keep to that, or the earlier branch hides
  // the later one.
  if (s.edge) {
    put_line(out, "e          edge distribution, non-random");
  } else if (s.middle_edge) {
    put_line(out, "m          middle distribution, non-random");
  } else if (s.edge_random_pupil) {
    random_line("f", "edge disc, random pupil,  ");
  } else if (s.middle_edge_random_pupil) {
    random_line("n", "middle disc, random pupil,  ");
  } else if (s.uniform_random_pupil) {
    random_line("v", "uniform disc, random pupil, ");
  } else if (s.completely_random) {
    // The word and its three blanks fill nine columns, so the letters below fall in column 10 just
    // as they do in `random_line`.
    const std::string lead = "random   ";
    if (d.same) {
      put_line(out, lead + "s   same sequence each time");
    } else if (d.controlled) {
      put_line(out, lead + c_format("c  %.8lg    random re-seeding value", d.seed));
    } else if (s.seed_from_clock) {
      put_line(out, lead + "r   completely random, no seeding value");
    } else {
      put_line(out, lead + " r  completely random, no seeding value");
    }
  } else {
    // The uniform distribution; also a distribution never chosen, so that
    // the beam lines that follow are read in step.
    put_line(out, "u          uniform distribution, non-random");
  }
  put_line(out, c_format("%.8lg %.8lg %.8lg %.8lg  centre and radius of window", d.window_centre[0],
                         d.window_centre[1], d.window_centre[2], d.window_radius));
  put_line(out, c_format("%.8lg %.8lg %.8lg  any other point on axis", d.axis_point[0], d.axis_point[1],
                         d.axis_point[2]));
  put_line(out, c_format("%.8lg %.8lg %.8lg %.8lg  centre and radius of pupil", d.pupil_centre[0], d.pupil_centre[1],
                         d.pupil_centre[2], d.pupil_radius));
  // A completely random beam has one total instead of separate counts for source and pupil. The
  // line `500 10 0.1` then means 500 rays, 10 eV and 0.1 mA. With a second count added, the reader
  // would take that count as the energy.
  if (s.completely_random) {
    put_line(out, c_format("%d %.8lg %.8lg  total number of rays, eV, mA", d.starting_points, d.energy, d.current));
  } else {
    put_line(out, c_format("%d %d %.8lg %.8lg   n's for source disc and pupil, eV, mA", d.starting_points,
                           d.finishing_points, d.energy, d.current));
  }
  // Here the mass comes first and the charge second, the reverse of a single-ray line, where q
  // stands before m.
  if (particle.variable) {
    put_line(out, c_format("%.8lg %.8lg   particle atomic mass and charge number", s.beam_mass, s.beam_charge));
  }
}

// The first letter of the distribution line (r, p or n) tells the reader which lines and how many
// numbers follow. Point counts are written only for a side laid out as a grid: none for random,
// the window for random pupil, window and pupil for non-random.
void write_rectangle_source(std::string& out, const RaySources& r, const particle_info& particle) {
  const SourceSettings& s = r.settings;
  const Sourcerect& b = r.rectangle;
  write_beam_keyword(out, s, false);
  if (b.random) {
    put_line(out, "random distribution of rays");
    // One field serves two meanings: the total number of rays for a random beam, and the number of
    // pupil points when only the pupil is random. The non-random form has no such line, and its
    // reader does not expect one.
    put_line(out, c_format("%d  %.8lg  total number of rays, seed ", b.rays_or_pupil_points, b.seed));
    put_line(out, c_format("%.8lg   z of window", b.window_z));
    put_line(out, c_format("%.8lg %.8lg  min and max x, for window", b.window_x_min, b.window_x_max));
    put_line(out, c_format("%.8lg %.8lg  min and max y, for window", b.window_y_min, b.window_y_max));
    put_line(out, c_format("%.8lg   z of pupil", b.pupil_z));
    put_line(out, c_format("%.8lg %.8lg  min and max x, for pupil", b.pupil_x_min, b.pupil_x_max));
    put_line(out, c_format("%.8lg %.8lg  min and max y, for pupil", b.pupil_y_min, b.pupil_y_max));
  } else if (b.pupil_random) {
    put_line(out, "pupil random, source non-random");
    put_line(out, c_format("%d  %.8lg  number of pupil points, seed", b.rays_or_pupil_points, b.seed));
    put_line(out, c_format("%.8lg   z of window", b.window_z));
    put_line(out, c_format("%.8lg %.8lg %d  min and max x, number of points in x dir, for window", b.window_x_min,
                           b.window_x_max, b.window_nx));
    put_line(out, c_format("%.8lg %.8lg %d  min and max y, number of points in y dir, for window", b.window_y_min,
                           b.window_y_max, b.window_ny));
    put_line(out, c_format("%.8lg   z of pupil", b.pupil_z));
    put_line(out, c_format("%.8lg %.8lg  min and max x, for pupil", b.pupil_x_min, b.pupil_x_max));
    put_line(out, c_format("%.8lg %.8lg  min and max y, for pupil", b.pupil_y_min, b.pupil_y_max));
  } else {
    put_line(out, "non-random distribution of rays");
    put_line(out, c_format("%.8lg   z of window", b.window_z));
    put_line(out, c_format("%.8lg %.8lg %d  min and max x, number of points in x dir, for window", b.window_x_min,
                           b.window_x_max, b.window_nx));
    put_line(out, c_format("%.8lg %.8lg %d  min and max y, number of points in y dir, for window", b.window_y_min,
                           b.window_y_max, b.window_ny));
    put_line(out, c_format("%.8lg   z of pupil", b.pupil_z));
    put_line(out, c_format("%.8lg %.8lg %d  min and max x, number of points in x dir, for pupil", b.pupil_x_min,
                           b.pupil_x_max, b.pupil_nx));
    put_line(out, c_format("%.8lg %.8lg %d  min and max y, number of points in y dir, for pupil", b.pupil_y_min,
                           b.pupil_y_max, b.pupil_ny));
  }
  put_line(out, c_format("%.8lg %.8lg  energy (eV), current (mA)", b.energy, b.current));
  if (particle.variable) {
    put_line(out, c_format("%.8lg %.8lg   particle atomic mass and charge number", s.beam_mass, s.beam_charge));
  }
}

// Three lines follow the keyword: start values of the median ray, increments, and the integers
// that choose the coefficients. The lengths of the arrays in `lens` fix how many numbers each line
// has, for the reader as well.
void write_lens_coefficients(std::string& out, const RaySources& r) {
  const lens& l = r.lens_rays;
  put_line(out, r.settings.keyword_line_or("coefficients, aberration - definition of rays"));
  if (r.settings.colour_line) put_line(out, *r.settings.colour_line);
  std::string line;
  for (double v : l.start) line += c_format("%.8lg ", v);
  put_line(out, line + "    x,y,z,vx,vy,vz,eV,I of median ray");
  line.clear();
  for (double v : l.step) line += c_format("%.8lg ", v);
  put_line(out, line + "    increments for initial parameters");
  line.clear();
  for (int v : l.order) line += c_format("%d ", v);
  put_line(out, line + "    choice of coefficients");
}

// ---- reading ------------------------------------------------------------------

void read_values(Numbers& numbers, std::span<double> values) {
  for (double& v : values) v = numbers.real();
}

// A line whose first `columns` characters hold three reals, a real and an
// integer (the axis line of a uniform disc: a point, the thickness and the
// points through it), or a real, a real and an integer (the window line of
// a non-random rectangle): the tracer then reads a thickness.
bool holds_thickness(const FileLine& line, int reals) {
  // Cutting the text to 60 characters first keeps numbers further right from counting. For the
  // axis line (`reals` is 4), `0 0 10 0.5 3` holds a thickness of 0.5 with 3 points, while `0 0
  // 10` fails at the fourth real and is an ordinary axis point.
  const FileLine field{std::string(columns(line.text, 1, thickness_columns)), line.number};
  Numbers numbers(field);
  for (int k = 0; k < reals; ++k) {
    if (!numbers.try_real()) return false;
  }
  return numbers.try_integer().has_value();
}

// Fills `disc` and the distribution flags in `settings`. Numbers that the chosen form does not
// contain, such as the seed or the pupil count, keep their earlier values.
ReadResult read_disc_source(LineCursor& cursor, RaySources& r, const particle_info& particle, BuilderUi& ui) {
  SourceSettings& s = r.settings;
  Source& d = r.disc;
  FileLine line;
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  // The distribution letter (column 1) and the randomisation letter (column
  // 10), as the tracer takes them.
  const char letter = column(line.text, 1);
  const std::string_view letters = "emufnvr";
  // The test for the null character comes first because `column` can give one, and it is no
  // distribution letter.
  if (letter == '\0' || letters.find(letter) == std::string_view::npos) {
    refuse(line, "The distribution letter of a cylindrical beam must be e, m, u, f, n, v or r (random).");
  }
  s.edge = letter == 'e';
  s.middle_edge = letter == 'm';
  s.uniform = letter == 'u';
  s.edge_random_pupil = letter == 'f';
  s.middle_edge_random_pupil = letter == 'n';
  s.uniform_random_pupil = letter == 'v';
  s.completely_random = letter == 'r';
  const bool random = letter == 'f' || letter == 'n' || letter == 'v' || letter == 'r';
  s.randomisation_enabled = random;
  const char seeding = column(line.text, 10);
  // A letter that would have no effect is refused, since the writer leaves column 10 blank for
  // these distributions and the letter would be lost without notice.
  if (!random && (seeding == 's' || seeding == 'c' || seeding == 'r')) {
    refuse(line, "A non-random distribution of a cylindrical beam has no randomisation letter in column 10.");
  }
  d.same = random && seeding == 's' ? 1 : 0;
  d.controlled = random && seeding == 'c' ? 1 : 0;
  // Must follow the two lines above, as it is what remains when neither s nor c was found. An r in
  // column 10 therefore counts as completely random too; `seed_from_clock` keeps it apart from a
  // blank, so that the writer can give back the same form.
  d.completely_random = random && !d.same && !d.controlled ? 1 : 0;
  s.seed_from_clock = random && seeding == 'r';
  // Reading starts at column 11, just after the letter, so `c  42` in columns 10 to 14 gives the
  // seed 42.
  if (d.controlled) d.seed = Numbers(line, 11, 70).real();

  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  {
    Numbers numbers(line);
    read_values(numbers, d.window_centre);
    d.window_radius = numbers.real();
  }
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  // Checked before the point is read, because the three coordinates alone would be accepted and
  // the thickness dropped. Just the uniform distributions u and v are tested.
  if ((s.uniform || s.uniform_random_pupil) && holds_thickness(line, 4)) {
    refuse(line, "The builder keeps no thickness of the source of a cylindrical beam (the repeat elements of the "
                 "space-charge section have one).");
  }
  {
    Numbers numbers(line);
    read_values(numbers, d.axis_point);
  }
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  {
    Numbers numbers(line);
    read_values(numbers, d.pupil_centre);
    d.pupil_radius = numbers.real();
  }
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  {
    Numbers numbers(line);
    d.starting_points = numbers.integer();
    if (!s.completely_random) d.finishing_points = numbers.integer();
    d.energy = numbers.real();
    d.current = numbers.real();
  }
  // The count of pupil points has no meaning for a completely random beam, so its field is
  // disabled there.
  d.finishing_points_enabled = s.completely_random ? 0 : 1;
  if (particle.variable) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    Numbers numbers(line);
    s.beam_mass = numbers.real();
    s.beam_charge = numbers.real();
  }
  return ReadResult::ok;
}

// Reads the same sequence for n, r and p, leaving out the count line or the point counts according
// to the letter. Limits are stored as they stand; nothing here checks that a minimum lies below
// its maximum.
ReadResult read_rectangle_source(LineCursor& cursor, RaySources& r, const particle_info& particle, BuilderUi& ui) {
  SourceSettings& s = r.settings;
  Sourcerect& b = r.rectangle;
  FileLine line;
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  const char letter = column(line.text, 1);
  if (letter != 'n' && letter != 'r' && letter != 'p') {
    refuse(line, "The distribution line of a rectangular beam must begin with n (non-random), r (random) or p (random "
                 "pupil).");
  }
  b.distribution = letter;
  b.non_random = letter == 'n' ? 1 : 0;
  b.random = letter == 'r' ? 1 : 0;
  b.pupil_random = letter == 'p' ? 1 : 0;
  // Fetches one line and hands its numbers to `read`. False means only the end of the file; a
  // number that cannot be read leaves by exception instead.
  auto read_line = [&](auto&& read) {
    if (!next_line(cursor, line, ui)) return false;
    Numbers numbers(line);
    read(numbers);
    return true;
  };
  if (letter != 'n') {
    if (!read_line([&](Numbers& n) {
          b.rays_or_pupil_points = n.integer();
          b.seed = n.real();
        })) {
      return ReadResult::stopped;
    }
  }
  // This line is fetched without `read_line` because it must be tested as a whole for a thickness
  // before its z is taken.
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  if (letter == 'n' && holds_thickness(line, 2)) {
    refuse(line, "The builder keeps no thickness of the window of a rectangular beam (the repeat elements of the "
                 "space-charge section have one).");
  }
  b.window_z = Numbers(line).real();
  const bool window_counts = letter != 'r';
  const bool pupil_counts = letter == 'n';
  // From here on `ok &&` skips all later reads once a line is missing, so the warning appears once
  // and the remaining fields stay unchanged.
  bool ok = read_line([&](Numbers& n) {
    b.window_x_min = n.real();
    b.window_x_max = n.real();
    if (window_counts) b.window_nx = n.integer();
  });
  ok = ok && read_line([&](Numbers& n) {
    b.window_y_min = n.real();
    b.window_y_max = n.real();
    if (window_counts) b.window_ny = n.integer();
  });
  ok = ok && read_line([&](Numbers& n) { b.pupil_z = n.real(); });
  ok = ok && read_line([&](Numbers& n) {
    b.pupil_x_min = n.real();
    b.pupil_x_max = n.real();
    if (pupil_counts) b.pupil_nx = n.integer();
  });
  ok = ok && read_line([&](Numbers& n) {
    b.pupil_y_min = n.real();
    b.pupil_y_max = n.real();
    if (pupil_counts) b.pupil_ny = n.integer();
  });
  ok = ok && read_line([&](Numbers& n) {
    b.energy = n.real();
    b.current = n.real();
  });
  if (ok && particle.variable) {
    ok = read_line([&](Numbers& n) {
      s.beam_mass = n.real();
      s.beam_charge = n.real();
    });
  }
  return ok ? ReadResult::ok : ReadResult::stopped;
}

// Reads the three lines in the order of `write_lens_coefficients`. The keyword line and the colour
// line have already been taken by the caller.
ReadResult read_lens_coefficients(LineCursor& cursor, lens& l, BuilderUi& ui) {
  FileLine line;
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  {
    Numbers numbers(line);
    read_values(numbers, l.start);
  }
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  {
    Numbers numbers(line);
    read_values(numbers, l.step);
  }
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;
  Numbers numbers(line);
  for (int& v : l.order) v = numbers.integer();
  return ReadResult::ok;
}

}  // namespace

void trajectory::clear_entry() { *this = trajectory{}; }

// These are the kinds whose lines are left to `write_cathode` and `read_cathode`. A new cathode
// kind belongs here as well as in `kind_of`.
bool is_cathode(SourceKind kind) {
  switch (kind) {
    case SourceKind::thermionic:
    case SourceKind::field_emission:
    case SourceKind::schottky:
    case SourceKind::zero_energy:
    case SourceKind::user_type1:
    case SourceKind::user_type2:
      return true;
    default:
      return false;
  }
}

// Reading appends rays to the list and does not empty it, so without a reset the rays of an
// earlier file would stay in front of the new ones.
void RaySources::reset() {
  trajectories.list.clear();
  trajectories.shown = trajectory{};
  disc = Source{};
  rectangle = Sourcerect{};
  lens_rays = lens{};
  settings = SourceSettings{};
  // The cathode settings start from zeros, with 3 interpolation points.
  cathode = CathodeSettings{};
}

std::string single_trajectory_line(const trajectory& t, bool variable_mass, bool time_dependent) {
  const bool polar = t.polar != 0;
  // Sized for the longest form, a Cartesian ray with q and m (10 numbers). Only the first `count`
  // are written: 8 without q and m, and 9 or 7 for a polar ray, so the filling zero in the polar
  // list is never printed.
  std::array<double, 10> values{};
  std::size_t count = 0;
  std::string line;
  std::size_t width = ray_line_width;
  if (polar) {
    if (t.axis >= 1 && t.axis <= 3) {
      line.push_back("xyz"[t.axis - 1]);
      line.push_back(' ');
      // The axis letter and its blank take two of the 120 columns that are read, which leaves 118
      // for the numbers.
      width -= 2;
    }
    // A polar ray keeps theta in `vx` and phi in `vy`, and they stand before the position. `vz` is
    // not used in this form.
    values = {t.vx, t.vy, t.x, t.y, t.z, t.energy, t.time_or_current, t.q, t.m, 0};
    count = variable_mass ? 9 : 7;
  } else {
    values = {t.x, t.y, t.z, t.vx, t.vy, t.vz, t.energy, t.time_or_current, t.q, t.m};
    count = variable_mass ? 10 : 8;
  }
  // The numbers have to fit into the columns that are read, as one pushed beyond them would be
  // missing when the file is read. The explanatory text after them may run past that limit.
  line += lg_list_within(std::span<const double>(values.data(), count), 8, width);
  line += "            ";
  line += ray_comment(polar, variable_mass, time_dependent);
  return line;
}

// Returns false for the line that ends the set, recognised by a small l as its first non-blank
// character, and true for a ray. The terminator leaves `t` untouched; for a ray, `t` is cleared
// first so that no value of the previous ray survives.
bool read_single_trajectory(const FileLine& line, trajectory& t, bool variable_mass) {
  // The tracer reads 120 characters and moves the first non-blank one to
  // column 1.
  const std::string_view text = columns(line.text, 1, static_cast<int>(ray_line_width));
  const int first = first_nonblank_column(text);
  const char c = column(text, first);
  if (c == 'l') return false;
  const FileLine field{std::string(text), line.number};
  t = trajectory{};
  if (c == 'x' || c == 'y' || c == 'z') {
    // Starts one column after the axis letter, so a line such as `z 10 0 ...` gives theta 10 and
    // phi 0.
    Numbers numbers(field, first + 1);
    t.vx = numbers.real();
    t.vy = numbers.real();
    t.x = numbers.real();
    t.y = numbers.real();
    t.z = numbers.real();
    t.energy = numbers.real();
    t.time_or_current = numbers.real();
    if (variable_mass) {
      t.q = numbers.real();
      t.m = numbers.real();
    }
    t.cartesian = 0;
    t.polar = 1;
    // Maps x, y, z to 1, 2, 3; `single_trajectory_line` turns the number back with `"xyz"[axis -
    // 1]`.
    t.axis = c - 'x' + 1;
    t.cartesian_enabled = 0;
    t.polar_enabled = 1;
  } else {
    Numbers numbers(field, first);
    t.x = numbers.real();
    t.y = numbers.real();
    t.z = numbers.real();
    t.vx = numbers.real();
    t.vy = numbers.real();
    t.vz = numbers.real();
    t.energy = numbers.real();
    t.time_or_current = numbers.real();
    if (variable_mass) {
      t.q = numbers.real();
      t.m = numbers.real();
    }
  }
  return true;
}

// An empty list still gives a valid set: the keyword line followed directly by the closing line.
// The closing line must begin with l, as this is the only mark by which the reader knows that the
// rays are finished.
void trajectory_class::write_trajectories(std::string& out, const SourceSettings& s, bool variable_mass,
                                          bool time_dependent) const {
  put_line(out, s.keyword_line_or(left_justified(s.pulsed ? "Pet, pulsed set of single rays:" : "set of single rays:", 72)));
  if (s.pulsed) put_line(out, c_format("%.8lg pulse length (ms)", s.pulse_length));
  if (s.colour_line) put_line(out, *s.colour_line);
  for (int k = 0; k < list.number(); ++k) put_line(out, single_trajectory_line(list[k], variable_mass, time_dependent));
  put_line(out, "last of this set of rays");
}

void write_own_ray_file(std::string& out, const SourceSettings& s) {
  put_line(out, "own ray data file");
  // The name has to come first on its line, since the reader takes the text up to the first blank
  // and ignores the words after it.
  put_line(out, s.own_file + " name of Users own ray data file");
}

void write_trajectory_sources(std::string& out, const RaySources& r, const particle_info& particle,
                              bool time_dependent) {
  const SourceSettings& s = r.settings;
  switch (s.kind) {
    case SourceKind::individual:
      r.trajectories.write_trajectories(out, s, particle.variable, time_dependent);
      break;
    case SourceKind::lens_coefficients:
      write_lens_coefficients(out, r);
      break;
    case SourceKind::cylindrical:
      write_disc_source(out, r, particle);
      break;
    case SourceKind::rectangular:
      write_rectangle_source(out, r, particle);
      break;
    case SourceKind::keyword_only:
      put_line(out, s.keyword_line);
      break;
    case SourceKind::own_file:
      write_own_ray_file(out, s);
      break;
    case SourceKind::no_rays:
      break;
    // The remaining kinds are the cathodes, so a new kind that is not a cathode needs a case of
    // its own here, and likewise in the reader's switch.
    default:
      write_cathode(out, s, r.cathode, particle);
      break;
  }
}

ReadResult read_trajectory_sources(LineCursor& cursor, RaySources& r, particle_info& particle, BuilderUi& ui) {
  SourceSettings& s = r.settings;
  // Set before the first read, so that a file ending at once leaves no kind from earlier data.
  // Once the keyword is known the kind is stored, and a later `stopped` then leaves that kind with
  // incomplete data.
  s.kind = SourceKind::no_rays;
  FileLine line;
  if (!next_line(cursor, line, ui)) return ReadResult::stopped;

  // The first line after the particle section: the own ray data file, or a
  // pulsed form, or a keyword; lines before a keyword are passed over (and
  // are not tested for own or P).
  std::string keyword(columns(line.text, 1, 3));
  if (keyword == "own") {
    s.kind = SourceKind::own_file;
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    s.own_file = name_to_first_blank(line.text, ray_line_width);
    return ReadResult::ok;
  }
  s.pulsed = false;
  if (column(line.text, 1) == 'P') {
    const std::string_view plain = pulsed_keyword(keyword);
    if (plain.empty() || !accepted_keyword(plain)) {
      refuse(line, "This line is a pulsed form (P in column 1) of no ray set that the builder can write.");
    }
    keyword = std::string(plain);
    s.pulsed = true;
    // The pulse length stands on the line after the keyword, but the options below are still to be
    // taken from the keyword line. It is therefore saved here and put back after the number has
    // been read.
    const FileLine keyword_line = line;
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    s.pulse_length = Numbers(line).real();
    line = keyword_line;
  } else {
    while (!accepted_keyword(keyword)) {
      if (!next_line(cursor, line, ui)) return ReadResult::stopped;
      keyword = std::string(columns(line.text, 1, 3));
    }
  }
  if (keyword == "rep" || keyword == "ite") {
    refuse(line, "The first ray set cannot be a repeat (rep) or an iteration (ite): there is no set before it.");
  }
  const SourceKind kind = kind_of(keyword);
  s.kind = kind;
  s.keyword_line = line.text;

  // The options of the keyword line.
  s.no_iterations = column(line.text, 5) == 'n' && column(line.text, 4) != 'i';
  if (s.no_iterations && !has_no_iterations_form(kind)) {
    refuse(line, "The builder writes this kind of ray source without the no-iterations letter n in column 5.");
  }
  s.nano_option = false;
  if (kind == SourceKind::field_emission || kind == SourceKind::schottky) {
    const char c25 = column(line.text, 25);
    const char c26 = column(line.text, 26);
    // Field emission takes m, a or s after the x, Schottky only m. Other letters are not refused;
    // the option just stays off.
    const bool letter_ok = kind == SourceKind::field_emission ? (c26 == 'm' || c26 == 'a' || c26 == 's') : c26 == 'm';
    if (c25 == 'x' && letter_ok) {
      s.nano_option = true;
      s.nano_letter = c26;
      s.nano_value = Numbers(line, 27, 80).real();
    }
  }
  // Cleared first, because a beam without an axis letter in column 5 starts at its window, and a
  // plane left from earlier data would be written into the file.
  s.start_x = s.start_y = s.start_z = false;
  s.do_not_start_at_window = false;
  s.starting_parameters_enabled = false;
  if (kind == SourceKind::cylindrical || kind == SourceKind::rectangular) {
    const char axis = column(line.text, 5);
    if (axis == 'x' || axis == 'y' || axis == 'z') {
      s.start_x = axis == 'x';
      s.start_y = axis == 'y';
      s.start_z = axis == 'z';
      s.do_not_start_at_window = true;
      s.starting_parameters_enabled = true;
      s.start_coordinate = Numbers(line, 7, 80).real();
    }
  }
  s.colour_line.reset();
  // The word in columns 21 to 23 announces one more line, which is kept as text and written back
  // unchanged. It must be consumed here, before the reader of the source starts, or that reader
  // would be one line out of step.
  if (kind != SourceKind::keyword_only && columns(line.text, 21, 23) == "col") {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    s.colour_line = line.text;
  }

  switch (kind) {
    case SourceKind::individual: {
      trajectory ray;
      // Ends at the closing line, at the end of the file, or when the list takes no more rays.
      // With `list_full`, the rays added so far remain in the list, but `shown` is not updated.
      for (;;) {
        if (!next_line(cursor, line, ui, set_eof_text)) return ReadResult::stopped;
        if (!read_single_trajectory(line, ray, particle.variable)) break;
        if (r.trajectories.list.add(ray) == 0) return ReadResult::list_full;
      }
      // The closing line did not change `ray`, so this shows the last ray of the set, or a default
      // one when the set is empty.
      r.trajectories.shown = ray;
      return ReadResult::ok;
    }
    case SourceKind::lens_coefficients:
      return read_lens_coefficients(cursor, r.lens_rays, ui);
    case SourceKind::cylindrical:
      return read_disc_source(cursor, r, particle, ui);
    case SourceKind::rectangular:
      return read_rectangle_source(cursor, r, particle, ui);
    case SourceKind::keyword_only:
      return ReadResult::ok;
    default:
      break;
  }
  // The cathodes; us1 and us2 name the user cathode data file first.
  if (kind == SourceKind::user_type1 || kind == SourceKind::user_type2) {
    if (!next_line(cursor, line, ui)) return ReadResult::stopped;
    s.user_cathode_file = name_to_first_blank(line.text, 128);
  }
  return read_cathode(cursor, kind, r.cathode, particle, ui);
}

}  // namespace tyx::builder3d
