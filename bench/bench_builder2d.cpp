// bench-libs: builder2d builder3d common
// The 2D data builder opening a file of 1999 electrodes (straight lines,
// touching arcs, stretched electrodes and users-equation curves) and 249
// applied voltages, and writing it again. One iteration is what File > Open
// and a run cost: HOST_FO (reading the file and writing backup.tmp) and
// HOST_TEMP_FILE (writing scratch.tmp). Target: under 0.1 s on one core.
// The second benchmark opens and writes a file of 3999 single rays, the
// third the same with space charge and 100 repeat elements of 1000 rays
// each (target: under 0.3 s).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "builder2d/data_builder2d.hpp"
#include "builder3d/text_lines.hpp"

namespace {

using namespace tyx::builder2d;
using tyx::builder3d::c_format;

// The builder's own ui with nothing shown or printed.
class SilentUi : public BuilderUi {
 public:
  // Only a tally is kept. The benchmarks require it to be zero after their loops, so a warning
  // raised while a file is opened or written makes the benchmark report an error, although nothing
  // is printed.
  void warning(const std::string&) override { ++warnings; }
  // The proposed answer is taken at once, so that no question can hold up a timed iteration.
  bool ask_yes_no(const std::vector<std::string>&, bool default_yes) override { return default_yes; }
  void console(const std::string&) override {}
  void request_program_end(int) override {}
  int warnings = 0;
};

// Builds the whole data file in memory. The benchmark compares the written file with this text
// byte for byte, so the blanks, the labels and the number formats here have to be exactly those
// the builder writes. Anything added must keep the counts in the head of the file true: 249
// voltages, and 1999 electrodes in the check after the loop.
std::string large_file() {
  std::string text =
      "Bench: 1999 electrodes and 249 voltages\n"
      "cylindrical symmetry   -cylindrical or planar symmetry? \n"
      "bench.pro name of hidden output file, for processed data \n"
      "bench.out  name of main output file, for ray data \n"
      "p         n/p/m/a for nearlyzero/partial/most/all printing level\n"
      "0   voltage reflection symmetries in z=0 plane\n"
      "249   number of different voltages\n"
      "0.001   0   allowed consistency error, allow outside z's \n";
  // The four kinds of electrode alternate with k % 4, which gives 500 each of the first three and
  // 499 curves. The voltage number runs 1 to 249 and starts again: k = 248 gives 249 and k = 249
  // gives 1, so no electrode refers to a voltage outside the list.
  for (int k = 0; k < 1999; ++k) {
    const double z = 0.5 * k;
    const unsigned v = 1 + static_cast<unsigned>(k % 249);
    switch (k % 4) {
      case 0:
        text += c_format("straight electrode   ***plate %d\n%.8lg %.8lg r and z of first end\n"
                         "%.8lg %.8lg r and z of second end\n",
                         k, 5.0, z, 7.25, z + 0.125);
        break;
      // This arc gives no first end of its own and leans on the electrode before it. With k % 4 ==
      // 1 that is always a straight line, so the order of the cases matters and an arc of this
      // kind could not open the list.
      case 1:
        text += c_format("circular arc         ***arc %d\ntouching the previous electrode\n"
                         "%.8lg %.8lg r and z of second end\n%.8lg %.8lg r and z of centre of curvature\n",
                         k, 8.0, z + 1.0, 7.25, z + 0.5);
        break;
      case 2:
        // Both ends lie 0.5 from the centre of curvature: for k = 2 (z = 1) they are (9, 1) and
        // (9.5, 1.5) about (9.5, 1).
        text += c_format("circular arc  n      ***stretched %d\n%.8lg %.8lg r and z of first end\n"
                         "%.8lg %.8lg r and z of second end\n%.8lg %.8lg r and z of centre of curvature\n",
                         k, 9.0, z, 9.5, z + 0.5, 9.5, z);
        break;
      default:
        text += c_format("users equns   n      ***curve %d\n"
                         "theta   0  3.14159     name of variable number 1 and its limits\n"
                         "a       2   name of parameter number 1 and its fixed value\n"
                         "        0   name of parameter number 2 and its fixed value\n"
                         "        0   name of parameter number 3 and its fixed value\n"
                         "        0   name of parameter number 4 and its fixed value\n"
                         "20+a*sin(theta)\n%.8lg+a*cos(theta)\n",
                         k, z);
    }
    // Two equal voltage numbers need no further line. Two different ones are followed by the
    // direction of the gradient and its application points. The second number is the next voltage
    // with a wrap at the end: 5 is paired with 6, and 249 with 1 + 249 % 249 = 1, so the two never
    // coincide in the other branch.
    if (k % 3 == 0) {
      text += c_format("%u %u  numbers of 2 applied voltages (can be same, for equipotential electrode) \n", v, v);
    } else {
      text += c_format("%u %u  numbers of 2 applied voltages (can be same, for equipotential electrode) \n"
                       "2 %.8lg %.8lg   dir of voltage gradient,  r's or z's of application points\n",
                       v, 1 + v % 249, z, z + 0.5);
    }
    // The same electrodes as case 2 above get the stretching lines. The blanks in the first line
    // count: they put the 'x' in the 12th column, which is what announces the lines after it. The
    // two conditions on k % 4 have to be changed together.
    if (k % 4 == 2) {
      text += "10   1.5   x number of subdivisions, type of subdivision\n"
              "2  stretching factor, triggered by the 'x' in 12th space in previous line\n"
              "0 0  r and z of 1st end of vector that defines direction of stretch\n"
              "0 1  r and z of 2nd end\n" +
              c_format("%.8lg %.8lg r and z of middle point\n", 9.25, z + 0.25);
    } else {
      // The number of subdivisions varies from 4 to 10 with k.
      text += c_format("%d 1  number of subdivisions, type of subdivision\n", 4 + k % 7);
    }
  }
  text +=
      "no more electrode information\n"
      "0     1  0.5    final number of segments, number of steps, weight\n"
      "1e-07              charge inacc, non-zero tot Q, improve matrix, space-chrg, import\n"
      "constant applied voltages\n";
  // The values rise in steps of 12.5 from -987.5 (v = 1) through 0 (v = 80) to 2112.5 (v = 249).
  // Each is padded to 16 characters before its label. resize would also cut a longer text, but
  // these values take at most six characters.
  for (int v = 1; v <= 249; ++v) {
    std::string value = c_format("%.8lg", 12.5 * v - 1000);
    value.resize(16, ' ');
    text += value + c_format("    electrode voltage %d\n", v);
  }
  text +=
      "n      no more magnetic fields from menu\n"
      "n          focal properties? (y/n) \n"
      "n n n       no more potentials and fields along a line\n"
      "no ray information\n";
  return text;
}

// The data file and scratch.tmp are opened by bare names, so the run moves into a directory of its
// own first. The text is built before the loop and checked after it, which leaves only the opening
// and the writing in the time.
void BM_OpenAndWriteLarge2dFile(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tyx_bench_builder2d";
  std::filesystem::create_directories(dir);
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const std::string text = large_file();
  {
    // The inner block closes the stream, so the file is complete on disk before the builder opens
    // it. Binary mode keeps the line ends as they are in the text, which the comparison below
    // relies on.
    std::ofstream out("large.dat", std::ios::binary);
    out << text;
  }
  SilentUi ui;
  DataBuilder2d builder(ui);
  // The number beside the name is its length in characters, and must follow the name if that is
  // changed.
  const CurrentDataFile file{"large.dat", 9};
  // One builder serves all iterations, and HOST_TEMP_FILE writes what HOST_FO has just put into
  // it, so the two calls must stay in this order.
  for (auto _ : state) {
    const int opened = HOST_FO(builder, file);
    const int written = HOST_TEMP_FILE(builder);
    benchmark::DoNotOptimize(opened + written);
  }
  // This is the scratch file of the last iteration. Because the same builder has opened the file
  // many times by then, the counts below would also show lists that grow from one opening to the
  // next.
  std::ifstream in("scratch.tmp", std::ios::binary);
  const std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The counts are tested before the text: a file read only in part would also be written
  // differently, and the first message says more about the cause.
  if (builder.electrodes.number() != 1999 || builder.voltages.list.number() != 249 || ui.warnings != 0) {
    state.SkipWithError("the file was not read whole");
  } else if (back != text) {
    state.SkipWithError("the file written differs from the file read");
  }
  state.counters["electrodes"] = 1999;
  // The old directory is restored before the removal, so that the process does not stand in a
  // directory being deleted and later benchmarks start where this one did.
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OpenAndWriteLarge2dFile)->Unit(benchmark::kMillisecond);

// Two electrodes and a set of 3999 single rays (the list's capacity), with
// the ray information, a test plane, the particle lines and the ray
// symmetries: the open and the scratch file of a run.
std::string rays_file(bool repeat_elements = false) {
  std::string text =
      "Bench: 3999 single rays\n"
      "cylindrical symmetry   -cylindrical or planar symmetry? \n"
      "bench.pro name of hidden output file, for processed data \n"
      "bench.out  name of main output file, for ray data \n"
      "p         n/p/m/a for nearlyzero/partial/most/all printing level\n"
      "1   voltage reflection symmetries in z=0 plane\n"
      "2     number of different voltages\n"
      "0.001   0   allowed consistency error, allow outside z's \n"
      "straight electrode   ***cathode\n0 -10 r and z of first end\n5 -10 r and z of second end\n"
      "1 1  numbers of 2 applied voltages (can be same, for equipotential electrode) \n"
      "10 1  number of subdivisions, type of subdivision\n"
      "straight electrode   ***anode\n0 10 r and z of first end\n5 10 r and z of second end\n"
      "2 2  numbers of 2 applied voltages (can be same, for equipotential electrode) \n"
      "10 1  number of subdivisions, type of subdivision\n"
      "no more electrode information\n"
      "0     1  0.5    final number of segments, number of steps, weight\n"
      "1e-07              charge inacc, non-zero tot Q, improve matrix, space-chrg, import\n"
      "constant applied voltages\n0                   cathode voltage\n1000                anode voltage\n"
      "n      no more magnetic fields from menu\n"
      "n          focal properties? (y/n) \n"
      "n n n       no more potentials and fields along a line\n"
      "y      trace rays (y/n)? \n"
      "d      direct (d), or mesh (m) method and spacing in r and z directions\n"
      "p    'n/p/m/a' for 'nearlyzero/partial/most/all' printing level\n"
      "-100 100    minimum and maximum r of screen fields of view\n"
      "-100 100    minimum and maximum z\n"
      "-100 100     minimum and maximum r of rays\n"
      "-100 100     minimum and maximum z\n"
      "-1e+10 1e+10    minimum and maximum vr (m/s) of rays\n"
      "-1e+10 1e+10    minimum and maximum vz\n"
      "y    stop when ray first hits an electrode\n"
      "+       direction of time, (+/-)\n"
      "1e+10   final time(ms) \n"
      "1           1       =max step length,interp pts\n"
      "-0.0001 1e-05 fractional inaccuracies for (1) ray tracing and (2) potentials and fields\n"
      "1         number of test planes, multiple crossings,stop at tstpln\n"
      "0 1 5      a,b,c of test plane\n"
      "n     iterate to focus\n"
      "el      'el' for electron; or 'co' or 'va' for other particles\n"
      "k   kinetic energy (k); or total energy (t) and potential\n"
      "set of single rays: \n";
  // The start radius runs from 0 to 0.00125 * 3998 = 4.9975, so each ray starts within the
  // cathode's radius of 5 and 0.5 in front of its plane z = -10. The energies run from 10 to
  // 1009.5.
  for (int k = 0; k < 3999; ++k) {
    text += c_format("%.8lg -9.5 %.8lg 1000000 %.8lg 0.0012345         r,z,vr,vz,eV,I    \n", 0.00125 * k, 12.5 * k,
                     10 + 0.25 * k);
  }
  text += "last of this set of rays\n";
  if (!repeat_elements) {
    text += "n     calculate space-charges? \n0 1     symmetries of rays in r=0 (or x=0) and z=0 planes\n";
    return text;
  }
  // The space-charge form differs from the plain one in this line too, not only in what follows
  // the rays. The searched text has to match the line above exactly: if it were not found, replace
  // would throw std::out_of_range.
  const std::string plain_segment = "1e-07              charge inacc";
  text.replace(text.find(plain_segment), plain_segment.size(), "1e-07           x  charge inacc");
  text += "Y     calculate space-charges\n0.1          radius of space-charge tubes\n";
  // Within one element the third number, 12.5 * e, stays the same while the radius and the energy
  // vary with k. It tells the elements apart, from 0 in the first to 1237.5 in the last.
  for (int e = 0; e < 100; ++e) {
    text += "set of single rays\n";
    for (int k = 0; k < 1000; ++k) {
      text += c_format("%.8lg -9.5 %.8lg 1000000 %.8lg 0.0012345     r,z,vr,vz,eV,I\n", 0.00125 * k, 12.5 * e,
                       10 + 0.25 * k);
    }
    text += "last of this set of rays\n";
  }
  text += "finish of space-charge iterations\n0 1     symmetries of rays in r=0 (or x=0) and z=0 planes\n";
  return text;
}

// Common body of the two ray benchmarks, which share a directory name. That works because they run
// one after the other and each removes the directory at its end.
void open_and_write_rays(benchmark::State& state, bool repeat_elements) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tyx_bench_builder2d_rays";
  std::filesystem::create_directories(dir);
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const std::string text = rays_file(repeat_elements);
  {
    std::ofstream out("rays.dat", std::ios::binary);
    out << text;
  }
  SilentUi ui;
  DataBuilder2d builder(ui);
  const CurrentDataFile file{"rays.dat", 8};
  for (auto _ : state) {
    const int opened = HOST_FO(builder, file);
    const int written = HOST_TEMP_FILE(builder);
    benchmark::DoNotOptimize(opened + written);
  }
  std::ifstream in("scratch.tmp", std::ios::binary);
  const std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int elements = builder.repeat_elements.list.number();
  // The plain file must leave the list of repeat elements empty, so the expected number depends on
  // the form of the file.
  if (builder.trajectories.list.number() != 3999 || ui.warnings != 0 || elements != (repeat_elements ? 100 : 0)) {
    state.SkipWithError("the rays were not read whole");
  } else if (back != text) {
    state.SkipWithError("the file written differs from the file read");
  }
  // 3999 single rays and 100 * 1000 rays in the repeat elements make 103999.
  state.counters["rays"] = repeat_elements ? 103999 : 3999;
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}
void BM_OpenAndWrite2dSingleRays(benchmark::State& state) { open_and_write_rays(state, false); }
BENCHMARK(BM_OpenAndWrite2dSingleRays)->Unit(benchmark::kMillisecond);

void BM_OpenAndWrite2dRaysAndRepeatElements(benchmark::State& state) { open_and_write_rays(state, true); }
BENCHMARK(BM_OpenAndWrite2dRaysAndRepeatElements)->Unit(benchmark::kMillisecond);

}  // namespace
