/*
 * Prints the axial tables and lens properties of tyx2d and prepares the data from which the
 * properties are computed. LENS_HEADERS writes a thinned table of one set and the line of
 * voltages. LENS_PARAMS combines two table sets into set 3, passes it to the focal-property
 * integrator for the geometry, prints the results and adds lines for one object position on
 * request. The sets it combines must be filled beforehand, and set 3 is overwritten by each call
 * that gets as far as combining. Most result records are built in three forms, of which the ray
 * output file receives one.
 */
#include "fields2d/lens_report_2d.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "fields2d/focal_properties.hpp"
#include "fields3d/charge_messages.hpp"

namespace tyx::fields2d {

namespace {

// The ray output file's form of a result record: the labelled text, the
// numbers only or the comma form.
void write_lens_file_record(const LensReportContext& ctx, const std::string& labelled, const std::string& bare,
                            const std::string& comma) {
  // Headers take precedence: with output_headers equal to 1 the labelled text is written even when
  // comma output is also set.
  if (ctx.form.output_headers == 1) {
    write_ray_output(ctx.session, labelled);
  } else {
    write_ray_output(ctx.session, ctx.form.comma_output == 1 ? comma : bare);
  }
}

// One result record: the labelled text to the information box, and to the
// ray output file in its form.
void write_lens_record(const LensReportContext& ctx, const std::string& labelled, const std::string& bare,
                       const std::string& comma) {
  // The last argument is false wherever the file gets its own form by a separate call, as it does
  // on the next line.
  write_information(ctx.session, labelled, false);
  write_lens_file_record(ctx, labelled, bare, comma);
}

void write_both(const LensReportContext& ctx, const std::string& text) { write_information(ctx.session, text, true); }

// Builds an edit descriptor for a format string, for instance "E13.5" from 13 and 5.
std::string e_field(int w, int d) { return "E" + std::to_string(w) + "." + std::to_string(d); }

void write_cylindrical_parameters(const LensReportContext& ctx, const LensResults& r, int P) {
  const double u = ctx.user_inaccuracy;
  // Decimals follow the requested inaccuracy: 1e-5 gives 5, 1e-4 gives 4 and 1e-3 gives 3. The
  // limits sit just above 3e-5 and 3e-4, so those values themselves still get the finer form.
  const int d = u < 3.001e-5 ? 5 : (u < 3.001e-4 ? 4 : 3);
  const std::string e = e_field(13, d);
  const auto& f = r.f;
  const auto& cs = r.cs;
  const auto& cc = r.cc;
  const auto& g = r.g;
  if (P <= 0) {
    write_lens_record(ctx, fio::write("(\"f1,2, F1,2 =\",1P,4" + e + ")", f[0], f[1], f[2], f[3]),
                      fio::write("(1P,4" + e + ")", f[0], f[1], f[2], f[3]),
                      fio::write("(1P," + e + ",3(\",\"," + e + "))", f[0], f[1], f[2], f[3]));
    return;
  }
  // The three formats are left without their closing bracket, because P of 2 or more appends the g
  // line. The bracket is added when they are used.
  std::string labelled = "(\"f1,2, F1,2 =\",1P,4" + e + ",/,\"cs0,1,2,3,4=\",5" + e + ",/,\"cc0,1,2,ptz=\",4" + e;
  std::string bare = "(1P,4" + e + ",/,5" + e + ",/,4" + e;
  std::string comma = "(1P," + e + ",3(\",\"," + e + "),/," + e + ",4(\",\"," + e + "),/," + e + ",2(\",\"," + e +
                      "),/," + e;
  // The order must match the descriptors of all three formats: 4 focal values, 5 spherical and 4
  // chromatic or ptz, 13 in all, and 16 once the g values are added.
  fio::OutList values(f[0], f[1], f[2], f[3], cs[0], cs[1], cs[2], cs[3], cs[4], cc[0], cc[1], cc[2], r.ptz);
  if (P >= 2) {
    labelled += ",/,\"g1, g2, g3 =\",3" + e;
    bare += ",/,3" + e;
    comma += ",/," + e + ",2(\",\"," + e + ")";
    values.add(g[0]);
    values.add(g[1]);
    values.add(g[2]);
  }
  write_lens_record(ctx, fio::write(labelled + ")", values), fio::write(bare + ")", values),
                    fio::write(comma + ")", values));
}

// The planar counterpart has no chromatic values or ptz and uses a fixed number of decimals. Its
// comma form keeps all 9 or 12 numbers on one line, where the cylindrical form breaks lines
// between groups.
void write_planar_parameters(const LensReportContext& ctx, const LensResults& r, int P) {
  const auto& f = r.f;
  const auto& cs = r.cs;
  const auto& g = r.g;
  if (P <= 0) {
    write_lens_record(ctx, fio::write("(\"f1,2, F1,2 =\",1P,4E12.3)", f[0], f[1], f[2], f[3]),
                      fio::write("(1P,4E12.3)", f[0], f[1], f[2], f[3]),
                      fio::write("(1P,E10.3,3(\",\",E10.3))", f[0], f[1], f[2], f[3]));
    return;
  }
  fio::OutList values(f[0], f[1], f[2], f[3], cs[0], cs[1], cs[2], cs[3], cs[4]);
  if (P == 1) {
    write_lens_record(ctx, fio::write("(\"f1,2, F1,2 =\",1P,4E12.3,/,\"cs0,1,2,3,4=\",5E12.3)", values),
                      fio::write("(1P,4E12.3,/,5E12.3)", values), fio::write("(1P,E12.5,8(\",\",E12.5))", values));
    return;
  }
  values.add(g[0]);
  values.add(g[1]);
  values.add(g[2]);
  write_lens_record(
      ctx, fio::write("(\"f1,2, F1,2 =\",1P,4E12.3,/,\"cs0,1,2,3,4=\",5E12.3,/,\"g1, g2, g3 =\",3E12.3)", values),
      fio::write("(1P,4E12.3,/,5E12.3,/,3E12.3)", values), fio::write("(1P,E12.5,11(\",\",E12.5))", values));
}

// The object-related values for an object at zo.
struct ObjectValues {
  double M = 0.0, Q = 0.0, Cso = 0.0, Cco = 0.0, Csi = 0.0, Cci = 0.0, A4 = 0.0, B2 = 0.0;
  // Stays false on every early return of object_values, and the caller then writes no object
  // lines.
  bool printable = false;
};

ObjectValues object_values(const LensResults& r, bool focusing, double zo, double V0, double V1, bool cylindrical) {
  ObjectValues o;
  const double f1 = r.f[0], f2 = r.f[1], F1 = r.f[2], F2 = r.f[3];
  // Distance from the object to the first focal point, whose coordinate is -F1. With f1 = 10, F1 =
  // 5 and zo = -25 it is 20, and M = -0.5. Zero would put the image at infinity.
  const double distance = -F1 - zo;
  if (!focusing || distance == 0.0 || f1 == 0.0) return o;
  o.M = -f1 / distance;
  const double M = o.M;
  // M is a divisor in the polynomials below, and the ratio V1/V0 goes under a square root, so a
  // zero M, a zero V0 or potentials of opposite sign end the calculation here.
  if (M == 0.0 || !std::isfinite(M)) return o;
  if (V0 == 0.0 || V1 / V0 < 0.0) return o;
  const auto& cs = r.cs;
  const auto& cc = r.cc;
  o.Q = F2 - f2 * M;
  // Nested form of cs0 + cs1/M + cs2/M^2 + cs3/M^3 + cs4/M^4, taken as a magnitude.
  o.Cso = std::fabs(((((cs[4] / M + cs[3]) / M + cs[2]) / M + cs[1]) / M + cs[0]));
  const double rho = std::sqrt(V1 / V0);
  // Refers the object-side value to the image by (V1/V0)^(3/2) M^4. For V1/V0 = 4 and M = -0.5
  // this is 8 times 0.0625, so Csi is half of Cso.
  o.Csi = rho * rho * rho * M * M * M * M * o.Cso;
  o.A4 = cs[4] / (f1 * f1 * f1);
  // One sum tests everything: an infinite or undefined term makes the total non-finite, and the
  // object lines are then left out.
  double check = o.Q + o.Cso + o.Csi + o.A4;
  if (cylindrical) {
    o.Cco = std::fabs((cc[2] / M + cc[1]) / M + cc[0]);
    o.Cci = M * M * rho * o.Cco;
    o.B2 = cc[2] / f1;
    check += o.Cco + o.Cci + o.B2;
  }
  o.printable = std::isfinite(check);
  return o;
}

void write_object_lines(const LensReportContext& ctx, const ObjectValues& o, double zo, bool cylindrical) {
  if (cylindrical) {
    // An object further away than 1e10 on the negative side gets a different record: A4 and B2
    // take the place of the image-related Csi and Cci, and the heading shows zo as P.
    if (zo < -1e10) {
      fio::OutList v(zo, o.Q, o.M, o.Cso, o.Cco, o.A4, o.B2);
      write_information(ctx.session,
                        fio::write("(\"For P = \",1P,E10.3,\", Q,M and \",\"object-related Cs,Cc, and Cs4/f1^3, "
                                   "Cc2/f1 =\",/,6E11.3)",
                                   v),
                        false);
      // The information box has its own wording (above); the ray output
      // file's goes there alone.
      write_lens_file_record(ctx,
                             fio::write("(\"For P = \",1P,E10.3,\", Q,M and \",\"object-related Cs,Cc,and Cs4/f1^3, "
                                        "Cc2/f1 =\",/,6E11.3)",
                                        v),
                             fio::write("(1P,7E11.3)", v), fio::write("(1P,E11.3,6(\",\",E11.3))", v));
      return;
    }
    fio::OutList v(zo, o.Q, o.M, o.Cso, o.Cco, o.Csi, o.Cci);
    const std::string text = fio::write(
        "(\"Values of Q,M,Cso,Cco,Csi,Cci  -object and image-\",\"related Cs and Cc,\",/,\"for object at z = \",1P,"
        "E10.3,/,6E11.3)",
        v);
    write_lens_record(ctx, text, fio::write("(1P,7E11.3)", v), fio::write("(1P,E11.3,6(\",\",E11.3))", v));
    return;
  }
  if (zo < -1e10) {
    fio::OutList v(zo, o.Q, o.M, o.Cso, o.A4);
    write_information(
        ctx.session,
        fio::write("(\"For P = \",1P,E10.3,\", Q,M and \",\"object-related Cs, and Cs4/f1^3 =\",/,4E11.3)", v), false);
    write_lens_file_record(
        ctx, fio::write("(\"For P = \",1P,E10.3,\", Q,M and \",\"object-related Cs,and Cs4/f1^3 =\",/,4E11.3)", v),
        fio::write("(1P,5E11.3)", v), fio::write("(1P,E11.3,4(\",\",E11.3))", v));
    return;
  }
  fio::OutList v(zo, o.Q, o.M, o.Cso, o.Csi);
  write_information(ctx.session,
                    fio::write("(\"Values of Q,M,Cso,,Csi  -object and image-\",\"related Cs,\",/,\"for object at z "
                               "= \",1P,E10.3,/,4E11.3)",
                               v),
                    false);
  write_lens_file_record(
      ctx,
      fio::write(
          "(\"Values of Q,M,Cso,Csi  -object and image-\",\"related Cs,\",/,\"for object at z = \",1P,E10.3,/,4E11.3)", v),
      fio::write("(1P,5E11.3)", v), fio::write("(1P,E11.3,4(\",\",E11.3))", v));
}

}  // namespace

void LENS_HEADERS(LensReportContext& ctx, int n, double z1, double dz, int table_flag, int s, int voltage_line_flag,
                  int m, std::span<const double> voltages) {
  if (table_flag != 0) {
    // The n points include both ends, so there are n - 1 steps between them.
    const double z_end = (n - 1) * dz + z1;
    write_information(ctx.session,
                      fio::write("(/,\" Axial potentials and fields\",/,I5,\" equally spaced points from z=\",1P,"
                                 "E12.4,\" to\",E12.4,/,\" Point\",10X,\"z\",13X,\"potl\",11X,\"field\")",
                                 n, z1, z_end),
                      ctx.form.output_headers == 1);
    const double u = ctx.user_inaccuracy;
    // The box layout and the comma layout use the same limits, so both show the same number of
    // decimals for a given inaccuracy.
    const char* layout = u > 0.00099 ? "(I5,1P,3E15.3)" : (u > 9.9e-5 ? "(I5,1P,3E15.4)" : "(I5,1P,3E15.5)");
    const char* comma = u > 0.00099 ? "(I5,\",\",1P,E10.3,2(\",\",E10.3))"
                                    : (u > 9.9e-5 ? "(I5,\",\",1P,E11.4,2(\",\",E11.4))"
                                                  : "(I5,\",\",1P,E12.5,2(\",\",E12.5))");
    const fio::Format row(layout);
    const fio::Format comma_row(comma);
    // Thins long tables to roughly a hundred rows: 12000 points give a step of 120 and 100 rows.
    // Below 200 points each one is shown. The last point need not appear, since 250 points with a
    // step of 2 end at 249.
    const int r = std::max(n / 100, 1);
    for (int i = 1; i <= n; i += r) {
      const double z = (i - 1) * dz + z1;
      const double phi = ctx.tables.LensAxialPotentials(i, s);
      const double E = ctx.tables.LensAxialFields(i, s);
      const std::string text = fio::write(row, i, z, phi, E);
      write_information(ctx.session, text, false);
      write_ray_output(ctx.session, ctx.form.comma_output == 1 ? fio::write(comma_row, i, z, phi, E) : text);
    }
  }
  if (voltage_line_flag != 0) {
    fio::OutList v;
    // The span must hold at least m voltages, as nothing here checks its length.
    for (int k = 0; k < m; ++k) v.add(voltages[static_cast<std::size_t>(k)]);
    write_lens_record(ctx, fio::write("(\"voltages=   \",1P,5E13.5)", v), fio::write("(1P,5E13.5)", v),
                      fio::write("(1P,E10.3,4(\",\",E10.3))", v));
  }
}

LensResults LENS_PARAMS(LensReportContext& ctx, int n, double z1, double dz, char geometry_kind, int ia, double fa,
                        int ib, double fb, double c, int P, int object_flag, double zo) {
  LensAxialTables& t = ctx.tables;
  // Potential at point i (from 1) for the weighted sum of sets ia and ib plus a constant c. It
  // reads the tables afresh on each call, so ia and ib should not name set 3, which is overwritten
  // below.
  auto combined = [&](int i) {
    return t.LensAxialPotentials(i, ib) * fb + t.LensAxialPotentials(i, ia) * fa + c;
  };
  LensResults r;
  // Once this is set the integrators are skipped and r keeps its defaults: focal values of 0 and
  // 1e10 for the rest. The parameter lines are still printed with them.
  bool marked = false;
  // 1, 2. The starting potential.
  const double phi_s = combined(1);
  double sigma = 1.0;
  if (std::fabs(phi_s) < 1e-10) {
    if (P > 0) write_both(ctx, "Initial potential of lens is zero");
    marked = true;
  } else if (phi_s < 0.0) {
    // 3. A negative start: a lens for positive charges.
    sigma = -1.0;
    if (P > 0)
      write_both(ctx, fio::write("(A,/,A,/,A,/,A,//,A,/,A,/)", "The initial potential of lens is negative.",
                                 "Therefore it is assumed that the particles being focussed",
                                 "have a positive charge, and so all voltages have been",
                                 "reversed when calculating lens properties.",
                                 "Remember that -q*V should equal the initial energy of the",
                                 "particle, where V is the initial potential."));
  }
  // 4. Set 3: the combined, sign-corrected potential and field.
  if (!marked) {
    // The sign makes the starting potential positive: a start of -100 with sigma -1 is stored as
    // 100. The constant c enters the potential only, as it adds nothing to the field.
    for (int i = 1; i <= n; ++i) {
      const double phi = sigma * combined(i);
      // The kinetic energy is taken as charge times potential, so a potential that falls to zero
      // or changes sign along the axis leaves no usable lens. Set 3 is then only partly filled,
      // which does no harm because it is not read afterwards.
      if (phi <= 1e-6) {
        marked = true;
        break;
      }
      t.LensAxialPotentials(i, 3) = phi;
      t.LensAxialFields(i, 3) = sigma * (t.LensAxialFields(i, ib) * fb + t.LensAxialFields(i, ia) * fa);
    }
  }
  // 5. The focal properties.
  const bool cylindrical = geometry_kind == 'c';
  if (!marked) {
    if (cylindrical) {
      FOCAL_CYL(ctx.session, ctx.form, t, n, z1, dz, r.f, r.cs, r.g, r.cc, r.ptz, P);
    } else {
      FOCAL_PLA(t, n, z1, dz, r.f, r.cs, r.g, P);
    }
  }
  // An f2 of exactly -1e10 counts as a lens that does not focus, and no object values are formed
  // for it.
  const bool focusing = !marked && r.f[1] != -lens_mark;
  // 6.
  if (ctx.form.output_headers == 1)
    write_both(ctx, fio::write("(A,A,/,A,/,A,A)", "Important: it is assumed that these voltages have been ", "adjusted",
                               "so that the kinetic energy is charge*potential.",
                               "Asymptotic lens parameters, for object and image in ", "field-free spaces:"));
  // 8, 10. The parameter lines.
  if (cylindrical) {
    write_cylindrical_parameters(ctx, r, P);
  } else {
    write_planar_parameters(ctx, r, P);
  }
  // 7, 9, 11. The object lines.
  if (object_flag == 1) {
    const double z_end = z1 + (n - 1) * dz;
    // The supplied axial potential is preferred at the two ends, with the combined table as
    // fallback. Neither is multiplied by sigma, which does not matter because only the ratio V1/V0
    // is used and a common sign cancels.
    const double V0 = ctx.axial_potential ? ctx.axial_potential(z1) : combined(1);
    const double V1 = ctx.axial_potential ? ctx.axial_potential(z_end) : combined(n);
    const ObjectValues o = object_values(r, focusing, zo, V0, V1, cylindrical);
    if (o.printable) write_object_lines(ctx, o, zo, cylindrical);
  }
  return r;
}

}  // namespace tyx::fields2d
