/*
 * Turns the segments of a run into a picture in one of the coordinate-plane projections, and lays
 * out the drawing windows that receive it. PLOT_ELECTRODE drives the drawing: collect_images
 * copies the segments and their mirror images into the shared ElectrodeWork, INDEXX orders them by
 * depth, SHADE turns distances from the light into greys, and nearest_part_positions picks the
 * stretch of that order to draw. Images stay where they were collected: order holds their indices,
 * and shade runs parallel to order, not to the images. The steps therefore have to run in this
 * sequence, with the target window already selected.
 */
#include "plots3d/electrode_plot.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "common/whole_numbers.hpp"

namespace tyx::plots3d {

namespace {

// Element numbers of an image record: elements 1-13 as the segment record
// (type code, four corners), then the colour value and 1.0.
constexpr int image_colour = 14;
constexpr int image_weight = 15;

int corners_of(const ImageRecord& im) { return segment_type::corner_count(whole(im(1))); }

// Coordinate a (1 x, 2 y, 3 z) of corner k (1..4).
double corner(const ImageRecord& im, int k, int a) { return im(3 * k - 2 + a); }

}  // namespace

ViewAxes axes_of_view(int view) {
  switch (view) {
    case 1: return {3, 2, 1};
    case 2: return {1, 2, 3};
    case 3: return {3, 1, 2};
    default: return {1, 2, 3};  // the 3D view: coordinates after the viewing transformation
  }
}

ElectrodeView electrode_view(const PlotContext& ctx) {
  const RunForPlots& run = ctx.plot.run;
  // e refers to the segment table itself, so run.segments must be non-null and outlive e. The
  // other run pointers tested below may be null and leave a default.
  ElectrodeView e{*run.segments};
  if (run.symmetry) std::copy_n(run.symmetry->begin(), 4, e.symmetry.begin());
  e.colouring_mode = run.colouring_mode ? *run.colouring_mode : 1;
  e.voltage_count = run.voltage_count ? *run.voltage_count : 0;
  e.neumann_present = run.neumann_present ? *run.neumann_present : 0;
  e.solid = ctx.menu.solid;
  e.illumination = ctx.menu.illumination;
  e.cut_away_code = cut_away_code(ctx.menu.cut_away);
  e.cut_fraction = ctx.plot.view.cut_fraction;
  e.light = ctx.plot.view.light;
  return e;
}

int cut_away_code(const std::array<int, 8>& states) {
  for (std::size_t k = 0; k < states.size(); ++k) {
    if (states[k] != 0) return static_cast<int>(k);
  }
  return 0;
}

void SETUP3VIEW(Drawing& d, const std::array<int, 4>& view_projection, const std::array<double, 6>& fov) {
  d.canvas().set_write_mode(gui::WriteMode::normal);
  d.canvas().clear();
  struct Layout {
    std::array<double, 4> placement;  // left, bottom, right, top
    std::array<double, 2> label;      // across, up
  };
  constexpr Layout whole_area{{0.0, 0.0, 1.0, 1.0}, {0.01, 0.99}};
  constexpr Layout unused{{0.0, 0.0, 0.0, 0.0}, {0.0, 0.0}};
  std::array<Layout, 3> layout{unused, unused, unused};
  // The all-three flag is tested first and wins over a single projection set with it; ZY is the
  // fallback.
  if (view_projection[projection::all_three] == 1) {
    layout[0] = {{0.0, 0.5, 0.5, 1.0}, {0.01, 0.99}};
    layout[1] = {{0.5, 0.5, 1.0, 1.0}, {0.51, 0.99}};
    layout[2] = {{0.0, 0.0, 0.5, 0.5}, {0.01, 0.49}};
  } else if (view_projection[projection::xy] == 1) {
    layout[1] = whole_area;
  } else if (view_projection[projection::zx] == 1) {
    layout[2] = whole_area;
  } else {
    layout[0] = whole_area;
  }
  GraphicsWindow& g = d.graphics();
  const double shape = static_cast<double>(g.area_width) / g.area_height;
  const char* const letters = "XYZ";
  for (int w = 1; w <= max_drawing_windows; ++w) {
    const Layout& l = layout[static_cast<std::size_t>(w - 1)];
    DrawingWindow& dw = g.window(w);
    dw.left = l.placement[0];
    dw.bottom = l.placement[1];
    dw.right = l.placement[2];
    dw.top = l.placement[3];
    // A zero right edge marks a window left out of this layout: it gets no definition, frame or
    // label.
    if (l.placement[2] == 0.0) continue;
    const ViewAxes a = axes_of_view(w);
    const double hmin = fov[static_cast<std::size_t>(a.h - 1)];
    const double hmax = fov[static_cast<std::size_t>(a.h + 2)];
    const double vmin = fov[static_cast<std::size_t>(a.v - 1)];
    const double vmax = fov[static_cast<std::size_t>(a.v + 2)];
    // The horizontal range takes the shape of the drawing area.
    const double centre = (hmin + hmax) / 2.0;
    // On an area of 800 x 400 pixels the shape is 2, so a horizontal range of -10..10 becomes
    // -20..20. With a vertical range of -10..10 both axes then have the same scale.
    const double half = (hmax - hmin) * shape / 2.0;
    d.DEFINE_WINDOW(w, centre - half, centre + half, vmin, vmax, l.placement[0], l.placement[1], l.placement[2],
                    l.placement[3], 1, d.colours().border);
    const std::string label = std::string("View:") + letters[a.h - 1] + letters[a.v - 1];
    d.DRAW_TEXT(label, l.label[0], l.label[1], d.colours().text, 0);
  }
}

double electrode_colour_value(const SegmentRecord& s, const ElectrodeView& e) {
  switch (e.colouring_mode) {
    case 2: return s(seg::electrode_number);
    case 3: return s(seg::colour);
    default: {
      const double v = s(seg::voltage1);
      if (v > 0.0) return v;
      if (v < 0.0 && e.neumann_present != 0) return s(seg::field_number1);
      // The remaining segments share the value after the last voltage number, capped at 15: 3
      // voltages give 4, 20 give 15.
      return std::min(e.voltage_count + 1, 15);
    }
  }
}

// Works by doubling: a plane that is present reflects copies of the images made so far, so x = 0
// and z = 0 give 1, 2 and then 4 images. The copies go into existing elements; nothing here
// resizes the vector, so it must already reach far enough beyond first.
int UNPACK(std::vector<ImageRecord>& images, std::size_t first, const std::array<int, 4>& symmetry) {
  int count = 1;
  int a = 1;
  for (int p = 1; p <= 4; ++p) {
    if (symmetry[static_cast<std::size_t>(p - 1)] == 0) continue;
    for (int j = 1; j <= a; ++j) {
      ImageRecord im = images[first + static_cast<std::size_t>(j - 1)];
      for (int k = 1; k <= 4; ++k) {
        const int x = 3 * k - 1;
        switch (p) {
          case 1: im(x) = -im(x); break;
          case 2: im(x + 1) = -im(x + 1); break;
          case 3: im(x + 2) = -im(x + 2); break;
          default: std::swap(im(x), im(x + 1)); break;
        }
      }
      images[first + static_cast<std::size_t>(count + j - 1)] = im;
    }
    count += a;
    a *= 2;
  }
  return count;
}

double FIND_MIN(const std::vector<ImageRecord>& images, std::size_t k, int view) {
  const ImageRecord& im = images[k];
  // Has to agree with the depth axes in axes_of_view.
  const int depth = view == 1 ? 1 : view == 3 ? 2 : 3;
  double m = 1e20;
  for (int c = 1; c <= corners_of(im); ++c) m = std::min(m, corner(im, c, depth));
  return m;
}

void INDEXX(int count, const std::vector<ImageRecord>& images, std::vector<int>& order, int view,
            std::vector<double>& keys) {
  keys.resize(static_cast<std::size_t>(count));
  order.resize(static_cast<std::size_t>(count));
  // keys is indexed by image number, order by drawing position, so the comparison below looks keys
  // up through the numbers held in order.
  for (std::size_t k = 0; k < keys.size(); ++k) keys[k] = FIND_MIN(images, k, view);
  std::iota(order.begin(), order.end(), 0);
  // Equal keys keep their image order, so a picture never depends on the sort.
  std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
    return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
  });
}

// The first pass stores the centroid distances and finds their range, the second maps that range
// linearly to lo..hi. Distances 100, 125 and 200 give the factor 7.98 / 100 = 0.0798 and the
// shades 24.01, 26.005 and 31.99. With Illumination off shade is left untouched and the caller's
// preset stands.
void SHADE(int count, const std::vector<int>& order, const std::array<int, 2>& states,
           const std::vector<ImageRecord>& images, std::vector<double>& shade, const std::array<double, 3>& light) {
  if (states[1] == 0) return;
  // The limits lie just inside 24 and 32, so truncation to a whole shade gives 24..31 despite
  // small rounding errors.
  constexpr double lo = 24.01;
  constexpr double hi = 31.99;
  shade.resize(static_cast<std::size_t>(count));
  double dmin = 1e10;
  double dmax = -1e10;
  for (int k = 0; k < count; ++k) {
    const ImageRecord& im = images[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])];
    const int n = corners_of(im);
    std::array<double, 3> c{0.0, 0.0, 0.0};
    for (int j = 1; j <= n; ++j) {
      for (int a = 1; a <= 3; ++a) c[static_cast<std::size_t>(a - 1)] += corner(im, j, a) / n;
    }
    const double dx = c[0] - light[0];
    const double dy = c[1] - light[1];
    const double dz = c[2] - light[2];
    const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    shade[static_cast<std::size_t>(k)] = dist;
    dmin = std::min(dmin, dist);
    dmax = std::max(dmax, dist);
  }
  // Nearly equal distances would make the divisor vanish; their differences are then about zero
  // and the shades come out close to lo.
  const double s = std::fabs(dmax - dmin) > 1e-6 ? (hi - lo) / (dmax - dmin) : hi - lo;
  for (int k = 0; k < count; ++k) {
    double& sh = shade[static_cast<std::size_t>(k)];
    sh = (sh - dmin) * s + lo;
  }
}

PositionRange nearest_part_positions(int count, double f) {
  // At least one position is drawn, even at |f| = 1. With 10 images, f = 0.25 gives m = 7 and
  // positions 1..7, leaving out the three nearest; f = -0.25 gives 4..10, leaving out the three
  // farthest.
  const int m = std::clamp(static_cast<int>((1.0 - std::fabs(f)) * count), 1, std::max(count, 1));
  if (f >= 0.0) return {1, m};
  return {count - m + 1, count};
}

std::size_t collect_images(const ElectrodeView& e, int n, ElectrodeWork& work) {
  const int c = e.cut_away_code;
  // Sized before the loop and kept between calls. The vector must not grow inside the loop, which
  // holds references into it while UNPACK writes.
  if (work.images.size() < static_cast<std::size_t>(max_images)) work.images.resize(max_images);
  std::vector<ImageRecord>& images = work.images;
  std::size_t count = 0;
  for (int i = 1; i <= n; ++i) {
    const SegmentRecord& s = e.segments[i];
    ImageRecord& im = images[count];
    for (int k = 1; k <= 13; ++k) im(k) = s(k);
    im(image_colour) = electrode_colour_value(s, e);
    im(image_weight) = 1.0;
    const std::size_t base = count;
    const int made = UNPACK(images, base, e.symmetry);
    for (int j = 0; j < made; ++j) {
      const ImageRecord& m = images[base + static_cast<std::size_t>(j)];
      bool kept = true;
      if ((c >= 1 && c <= 3) || (c >= 5 && c <= 7)) {
        // Codes 5..7 are axes 1..3 with the other side hidden: code 6 drops images whose mean y is
        // negative. A mean of exactly zero is kept for either side.
        const int axis = c <= 3 ? c : c - 4;
        const int corners = corners_of(m);
        double mean = 0.0;
        for (int k = 1; k <= corners; ++k) mean += corner(m, k, axis);
        mean /= corners;
        kept = c <= 3 ? !(mean > 0.0) : !(mean < 0.0);
      }
      if (kept) {
        // Kept images close the gaps left by hidden ones. count never passes the image under test,
        // so no untested image is overwritten, and the next segment starts at count.
        if (&images[count] != &m) images[count] = m;
        ++count;
      }
    }
  }
  return count;
}

void PLOT_ELECTRODE(Drawing& d, const ElectrodeView& e, int view, int n, ElectrodeWork& work) {
  RayColours& colours = d.colours();
  const int c = e.cut_away_code;
  colours.current = colours.electrode[1];
  colours.line = colours.electrode[1];
  if (view < 1 || view > 3) return;  // the 3D view records its own display list

  std::vector<ImageRecord>& images = work.images;
  const std::size_t count = collect_images(e, n, work);
  if (count == 0) return;
  const int total = static_cast<int>(count);

  // The nearest-part cut-away selects by position in the depth order, so it needs the sort even
  // for outlines.
  const bool ordered = e.solid != 0 || c == 4;
  // This preset becomes shade 28 for solid images when Illumination is off.
  work.shade.assign(count, 28.1);
  if (ordered) {
    INDEXX(total, images, work.order, view, work.keys);
    SHADE(total, work.order, {e.solid, e.illumination}, images, work.shade, e.light);
  } else {
    work.order.resize(count);
    std::iota(work.order.begin(), work.order.end(), 0);
  }
  PositionRange range{1, total};
  if (c == 4) range = nearest_part_positions(total, e.cut_fraction);

  const ViewAxes axes = axes_of_view(view);
  for (int k = range.first; k <= range.last; ++k) {
    const ImageRecord& im = images[static_cast<std::size_t>(work.order[static_cast<std::size_t>(k - 1)])];
    const int fill_shade = e.solid != 0 ? static_cast<int>(work.shade[static_cast<std::size_t>(k - 1)]) : 30;
    const int colour = electrode_colour(colours, whole(im(image_colour)));
    colours.current = colour;
    // Must be set before POLYLINEX, which draws its outline in the line colour and not in the fill
    // shade passed to it.
    colours.line = colour;
    const int corners = corners_of(im);
    std::array<double, 5> h{};
    std::array<double, 5> v{};
    for (int j = 1; j <= corners; ++j) {
      h[static_cast<std::size_t>(j - 1)] = corner(im, j, axes.h);
      v[static_cast<std::size_t>(j - 1)] = corner(im, j, axes.v);
    }
    // Repeating the first corner closes the outline. Four corners and this one fill the five
    // places, also the most that POLYLINEX takes.
    h[static_cast<std::size_t>(corners)] = h[0];
    v[static_cast<std::size_t>(corners)] = v[0];
    for (int j = 0; j + 1 < corners; ++j) d.DRAW_LINE(h[j], v[j], h[j + 1], v[j + 1], colour);
    if (e.solid != 0) {
      d.POLYLINEX(h.data(), v.data(), corners + 1, fill_shade, 1);
    } else {
      for (int j = 0; j < corners; ++j) d.DRAW_LINE(h[j], v[j], h[j + 1], v[j + 1], colour);
    }
  }
}

}  // namespace tyx::plots3d
