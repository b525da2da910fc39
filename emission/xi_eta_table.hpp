// The table of the thermionic-emission function that XI_ETA interpolates
// (the dimensionless Langmuir solution of a planar diode with thermal
// emission velocities), which every run of either program copies into its
// ray options at its start.
#pragma once

#include <array>

namespace tyx {

inline constexpr int xi_eta_rows = 68;

// The (argument, value) pairs of the thermionic-emission function that
// XI_ETA interpolates, arguments from -3.4 to 8.0; (0, 0) is the 29th pair.
inline constexpr std::array<double, xi_eta_rows> xi_eta_arguments{
    -3.4, -3.2, -3.0, -2.8, -2.6, -2.4, -2.2, -2.0, -1.8, -1.6, -1.4, -1.2, -1.1, -1.0, -0.9, -0.8, -0.7,
    -0.6, -0.5, -0.45, -0.4, -0.35, -0.3, -0.25, -0.2, -0.15, -0.1, -0.05, 0.0, 0.05, 0.1, 0.15, 0.2, 0.25,
    0.3, 0.35, 0.4, 0.45, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2, 1.4, 1.6, 1.8, 2.0, 2.2, 2.4,
    2.6, 2.8, 3.0, 3.2, 3.4, 3.6, 3.8, 4.0, 4.5, 5.0, 5.5, 6.0, 6.5, 7.0, 7.5, 8.0};
inline constexpr std::array<double, xi_eta_rows> xi_eta_values{
    -2.293, -2.265, -2.2338, -2.199, -2.1602, -2.1168, -2.0681, -2.0134, -1.9515, -1.8813, -1.8009, -1.7081,
    -1.6561, -1.5996, -1.538, -1.4704, -1.3956, -1.312, -1.2173, -1.1648, -1.1081, -1.0464, -0.9785, -0.9028,
    -0.817, -0.7167, -0.5941, -0.4281, 0.0, 0.4657, 0.6693, 0.8296, 0.9674, 1.0909, 1.2042, 1.3098,
    1.4092, 1.5035, 1.5936, 1.7636, 1.9224, 2.0725, 2.2154, 2.3522, 2.4839, 2.611, 2.8539, 3.0842,
    3.304, 3.5151, 3.7187, 3.9158, 4.1071, 4.2934, 4.475, 4.6524, 4.8261, 4.9963, 5.1634, 5.3274,
    5.7259, 6.1098, 6.4811, 6.8416, 7.1924, 7.5345, 7.869, 8.1963};

}  // namespace tyx
