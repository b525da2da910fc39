// The compiled form of a Fortran format: a flat list of edit items in which a
// parenthesised group is a begin item (with its repeat count) and an end item.
// Internal to the formatted I/O runtime; callers use `fio::Format`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"

namespace tyx::fio {

enum class EditOp : std::uint8_t {
  // data edit descriptors (take one value each)
  I,   // Iw, Iw.m
  F,   // Fw.d
  E,   // Ew.d, Ew.dEe
  ES,  // ESw.d, ESw.dEe
  G,   // Gw.d, Gw.dEe
  L,   // Lw
  A,   // A, Aw
  // control edit descriptors
  X,    // nX: move n columns right
  T,    // Tn: move to column n
  TL,   // TLn: move n columns left
  TR,   // TRn: move n columns right
  slash,    // '/': end the record (repeat = number of slashes)
  colon,    // ':': stop when no value is left
  literal,  // quoted text, written as it stands
  scale,    // kP: scale factor k for the rest of the format
  group_begin,
  group_end,
};

struct EditItem {
  EditOp op;
  int repeat = 1;  // data descriptors, slashes and groups
  int w = 0;       // field width; for A: 0 when no width was given
  int d = 0;       // digits after the point; for I: the minimum digit count m
  int e = 0;       // exponent digits of Ew.dEe (0: the default form)
  int n = 0;       // X/T/TL/TR count, scale factor, or the partner index of a group item
  int text_begin = 0;  // literal: offset and length in Impl::literals
  int text_size = 0;
  bool has_m = false;  // Iw.m given
  bool has_w = false;  // A with a width
};

struct Format::Impl {
  std::string text;
  std::vector<EditItem> items;
  std::string literals;
  // Where format reversion resumes: the begin item of the last top-level
  // group, or 0 when there is none.
  int reversion = 0;
  // The items from `reversion` on hold a data descriptor; without one,
  // reversion could never take a value (gfortran stops with an error), so
  // output and input end at the end of the format instead.
  bool reversion_has_data = false;
};

// Deepest nesting of groups a format may have.
inline constexpr int kMaxGroupDepth = 16;

inline bool is_data(EditOp op) { return op <= EditOp::A; }

}  // namespace tyx::fio
