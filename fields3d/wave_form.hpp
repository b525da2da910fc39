// The time-dependent part of one oscillating applied voltage.
//
// Voltage k of a run with oscillating voltages is V(k) + WAVE_FORM(t): its
// constant part plus a sine or a periodic wave of straight line sections.
// The caller copies the eleven oscillation values of voltage k into the
// waveform table first. Slot 11 is the form code: above 2 (2.1) the line
// sections, otherwise (1.1) the sine.
//
// Sine: W1 sin(2 pi t / W2 + W3), W1 the amplitude (V), W2 the period (ms),
// W3 the phase (rad); 0 when |W1| is at most 1e-9. The time origin is t = 0.
//
// Line sections: levels W1..W4 (V) reached at the times W5..W8 (ms, within
// the period), back to 0 at the period W9, the whole wave starting at W10.
// From the start of each period the value rises linearly from 0 to W1 at W5,
// goes on in straight lines to W2 at W6, W3 at W7, W4 at W8, and falls to 0
// at W9; an interval of zero length is a step. A time before the start is
// taken at the same phase of a later period. The period must not be zero:
// the voltage reader replaces it by 1e10 ms when every level is zero and
// refuses it otherwise. Times that do not increase are not refused; the
// intervals are tested in order and the first that holds gives the value.
//
// Written once for both programs: the 2D program uses the same routine.
#pragma once

#include <array>

namespace tyx {

inline constexpr int waveform_table_slots = 11;
using WaveformTable = std::array<double, waveform_table_slots>;

// The time-dependent part (V) of the voltage whose oscillation values are in
// `waveform_table`, at the time t (ms).
double WAVE_FORM(const WaveformTable& waveform_table, double t);

// Whether the time-dependent part of a voltage of constant part `constant`
// (V) departs from 0 at the time t by more than 1e-8 (|constant| + 1e-6 V):
// while no voltage does, the fields are static and the energy of a ray
// follows from its potential.
bool wave_departs(const WaveformTable& waveform_table, double constant, double t);

}  // namespace tyx
