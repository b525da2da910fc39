// bench-libs: builder3d common
// The data builder opening a large rays part and writing it again: a set of
// 2000 single rays and 100 space-charge repeat elements of 1000 rays each
// (102000 ray lines of 8 numbers). One iteration is what File > Open and a
// run cost: HOST_FO (reading the file and writing backup.tmp) and
// HOST_TEMP_FILE (writing scratch.tmp). Target: under 0.3 s on one core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "builder3d/data_builder.hpp"
#include "builder3d/number_text.hpp"

namespace {

using namespace tyx::builder3d;

std::string ray_line(int k) {
  return c_format("%.8lg %.8lg 0.5 0.01 -0.02 1 %.8lg 0.001            x,y,z,vx,vy,vz,eV,I", 0.001 * (k % 997),
                  -0.002 * (k % 991), 10 + 0.01 * (k % 89));
}

// The text goes from the head of the file through one electrode, the voltages and the ray settings
// to the rays themselves. The set of single rays and the repeat elements use the same line format,
// and each set ends with its own "last of this set of rays".
std::string large_file() {
  std::string text =
      "Rays between two plates, 2000 single rays and 100 repeat elements\n"
      "plates.pro name of hidden output file, for processed data\n"
      "plates.ray  name of main ray output file, for ray data\n"
      "p      e  n/p/m/a for print level, cumulative, colour electrodes\n"
      "0 0 0 0   voltage reflection symmetries in x,y,z,x=y planes\n"
      "2     number of different voltages (time-independent)\n"
      "0.001  20    0   allowed consistency error, side/length ratio check, allow outside zs\n"
      "a  apply inscribing correction (a/s/n=always/sometimes/never)\n"
      "rez  rectangle, z=constant   lower plate\n0  z value of plane\n-20 -20      x,y of 1st end of diagonal\n"
      "20 20      x,y of 2nd end of diagonal\n  1  1  numbers of 2 applied voltages (can be same)\n"
      " 8    8      total nr of subdivs and 0, or subdivs in  x and y directions\ncolour    1\n"
      "end of electrode information\n"
      "0     -1 0.5    final nmbr segs, nmbr steps, weight\n"
      "1e-07               0.001      Q inacc,non-0 total Q,improve matrix,import,diel inacc\n"
      "end of segment information\n"
      "1.0000000E+02       lower plate\n0.0000000E+00       upper plate\n"
      "n      no more magnetic fields from menu\n"
      "n n n        no more potentials and fields along a line\n"
      "start of ray information \n"
      "d      direct (d), or mesh (m) method and mesh spacing\n"
      "p    'n/p/m/a' for 'nearlyzero/partial/most/all' printing level, rho/radius\n"
      "-25 25    minimum and maximum x(mm) of screen 2D fields of view\n-25 25    minimum and maximum y\n"
      "-5 15    minimum and maximum z \n-25 25     minimum and maximum x(mm) of rays\n"
      "-25 25     minimum and maximum y\n-1 11     minimum and maximum z\n"
      "-1e+10 1e+10    minimum and maximum vx(m/s) of rays\n-1e+10 1e+10    minimum and maximum vy\n"
      "-1e+10 1e+10    minimum and maximum vz\n"
      "+ y   direction of time, stop when ray first hits an electrode\n1e-05   final time (ms) \n"
      "0.5         2           =max step length,interp pts\n"
      "0.0001 1e-05  fractional inaccuracies for (1) ray tracing and (2) potentials and fields\n"
      "1             nr test planes,mult cross,iter foc,phase spc,scatt,quant,stp_tst\n"
      "0 0 1 9      a,b,c,d of test plane defined by a*x+b*y+c*z=d\n"
      "el       'el' for electron; or 'co' or 'va' for other particles\n"
      "k kinetic energy (k); or total energy (t) and potential\n";
  text += left_justified("set of single rays:", 72) + "\n";
  // The counter runs on through both loops, 0 to 1999 for the single rays and 2000 to 101999 for
  // the repeat elements, so the elements do not hold copies of one another.
  int k = 0;
  for (int i = 0; i < 2000; ++i) text += ray_line(k++) + "\n";
  text += "last of this set of rays\n";
  text += "y     calculate space-charges\n0.5          mesh spacing for space-charge cells\n";
  for (int e = 0; e < 100; ++e) {
    text += "set of single rays\n";
    for (int i = 0; i < 1000; ++i) text += ray_line(k++) + "\n";
    text += "last of this set of rays\n";
  }
  text += "finish of space-charge iterations\n0 0 0 0    symmetries of rays in yz,zx,xy and x=y planes\n";
  return text;
}

// Times the opening and the writing only; building the text and HOST_INIT come before the loop.
// The written file is not compared with the text here, so what is verified is that both lists have
// the right length after the last opening.
void BM_OpenAndWriteLargeRaysPart(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tyx_bench_builder_rays";
  std::filesystem::create_directories(dir);
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  {
    // The stream is closed at the end of this block, before the first HOST_FO opens the file by
    // the same name.
    std::ofstream out("large.dat", std::ios::binary);
    out << large_file();
  }
  ConsoleBuilderUi ui;
  DataBuilder builder(ui);
  int n = 3000;
  HOST_INIT(builder, n);
  // The same settings object goes to the opening and to the writing, in every iteration.
  BuilderSettings settings;
  const CurrentDataFile file{"large.dat", 9};
  for (auto _ : state) {
    const int opened = HOST_FO(builder, settings, file);
    const int written = HOST_TEMP_FILE(builder, settings);
    benchmark::DoNotOptimize(opened + written);
  }
  // With one builder opening the file again and again, these numbers hold only if each opening
  // replaces the lists of the one before.
  if (builder.sources.trajectories.list.number() != 2000 || builder.repeats.list.number() != 100) {
    state.SkipWithError("the file was not read whole");
  }
  // 2000 + 100 * 1000 ray lines, a fixed figure for the report and not a count taken from the
  // builder.
  state.counters["ray_lines"] = 102000;
  // Leaves the directory before deleting it.
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OpenAndWriteLargeRaysPart)->Unit(benchmark::kMillisecond);

}  // namespace
