// The formatter against gfortran: every case of the reference tables in
// tests/data/common (made by make_format_cases.sh from the Fortran programs
// beside them) must come out, or read back, exactly as gfortran does.
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"

namespace tyx::fio {
namespace {

// Replays two tables of recorded gfortran results through the formatter and compares what comes
// out. Each table is a list of lines: "case" clears the current case, lines with a keyword fill
// it, and "end" stores it. The values of a case are kept by type, with their order noted apart as
// one letter each, so both tests walk the letters with one counter per type. Each test first
// checks that its table gave enough cases, then counts all mismatches but prints only the first
// 40.
std::vector<std::string> table_lines(const std::string& name) {
  std::ifstream in(std::string(TYX_TEST_DATA_DIR) + "/common/" + name);
  // A missing file is reported here but does not stop the run. The list is then empty, and the
  // size check in the calling test ends it.
  EXPECT_TRUE(in.good()) << name;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Leading blanks are taken off first because from_chars does not skip them. It rounds to the
// nearest double, which the exact comparison of reals in the read test relies on.
double parse_double(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  EXPECT_EQ(r.ec, std::errc()) << s;
  return v;
}

long long parse_long(std::string_view s) {
  long long v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

struct OutputCase {
  std::string format;
  std::vector<long long> ints;  // kept apart so that string views stay valid
  std::vector<double> reals;
  std::vector<std::string> texts;
  // For the order i, r, i the values are ints[0], reals[0] and ints[1].
  std::vector<char> order;  // 'i', 'r', 'l', 's' with the logicals in `logicals`
  std::vector<bool> logicals;
  std::vector<std::string> records;
  // Set when the table records an error for this case instead of a result to compare.
  bool error = false;
  // Used only in the failure message.
  std::string values_shown;
};

std::vector<OutputCase> output_cases() {
  std::vector<OutputCase> cases;
  OutputCase c;
  for (const std::string& line : table_lines("format_cases.txt")) {
    if (line == "case") {
      // Starts from an empty case, so no values or records of the one before are carried over.
      c = OutputCase{};
    } else if (line.rfind("format ", 0) == 0) {
      c.format = line.substr(7);
    } else if (line.rfind("i ", 0) == 0) {
      c.ints.push_back(parse_long(line.substr(2)));
      c.order.push_back('i');
      c.values_shown += line + "; ";
    } else if (line.rfind("r ", 0) == 0) {
      c.reals.push_back(parse_double(line.substr(2)));
      c.order.push_back('r');
      c.values_shown += line + "; ";
    } else if (line.rfind("l ", 0) == 0) {
      c.logicals.push_back(line.substr(2) == "T");
      c.order.push_back('l');
      c.values_shown += line + "; ";
    } else if (line.rfind("s ", 0) == 0) {
      // Taken as it stands, with blanks at the end, since they count in the width of a text field.
      c.texts.push_back(line.substr(2));
      c.order.push_back('s');
      c.values_shown += "s [" + line.substr(2) + "]; ";
    } else if (line.rfind("> ", 0) == 0) {
      // Each such line is one record. With nothing after the blank it is an empty record, which
      // differs from having none.
      c.records.push_back(line.substr(2));
    } else if (line == "error") {
      c.error = true;
    } else if (line == "end") {
      cases.push_back(c);
    }
  }
  return cases;
}

// Puts a line break between records and none after the last, which is the form that write is
// expected to return.
std::string join(const std::vector<std::string>& records) {
  std::string s;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) s += '\n';
    s += records[i];
  }
  return s;
}

TEST(FormatTable, EveryOutputCaseMatchesGfortran) {
  const std::vector<OutputCase> cases = output_cases();
  // Without this check a missing or cut-off table would pass, as the loop would have little or
  // nothing to compare.
  ASSERT_GT(cases.size(), 2000u);
  int failures = 0;
  for (const OutputCase& c : cases) {
    OutList values;
    std::size_t ii = 0, ri = 0, li = 0, si = 0;
    for (char kind : c.order) {
      switch (kind) {
        case 'i': values.add(c.ints[ii++]); break;
        case 'r': values.add(c.reals[ri++]); break;
        // An element of vector<bool> is a proxy object, so the cast makes a real bool of it for
        // add.
        case 'l': values.add(static_cast<bool>(c.logicals[li++])); break;
        // The view points into the text held by the case, so the case must live until write is
        // done.
        default: values.add(std::string_view(c.texts[si++])); break;
      }
    }
    const Format format(c.format);
    const std::string got = write(format, values);
    // An empty write still gives one (empty) record.
    const std::string want = c.records.empty() ? std::string() : join(c.records);
    // The formatter has already run on an error case, so it must get through without throwing, but
    // its result is not compared.
    if (c.error) continue;
    // The counter goes up only on a mismatch, because the right side of && is skipped when the
    // texts agree. The total checked after the loop therefore includes the mismatches that were
    // not printed.
    if (got != want && ++failures <= 40) {
      ADD_FAILURE() << "format " << c.format << " values " << c.values_shown << "\n  gfortran [" << want
                    << "]\n  ours     [" << got << "]";
    }
  }
  EXPECT_EQ(failures, 0);
}

// Records of a file, for the reads of the table.
class RecordList : public RecordSource {
 public:
  explicit RecordList(std::vector<std::string> records) : records_(std::move(records)) {}
  IoStat next_record(std::string& record) override {
    // After the last record the caller's string is left as it was, and further calls give the end
    // of file again.
    if (next_ >= records_.size()) return IoStat::end_of_file;
    record = records_[next_++];
    return IoStat::ok;
  }

 private:
  std::vector<std::string> records_;
  std::size_t next_ = 0;
};

struct ReadCase {
  std::string how;  // "*", "internal *" or a format
  // One letter for each variable to read, in order: i, r or l, and anything else is a text.
  std::string types;
  std::vector<std::string> records;
  std::string status;
  std::vector<std::string> values;  // as listed: "i 12", "r ...", "l T", "a [text]"
};

std::vector<ReadCase> read_cases() {
  std::vector<ReadCase> cases;
  ReadCase c;
  for (const std::string& line : table_lines("read_cases.txt")) {
    // A line that matches none of the keywords is taken as an expected value, so a new keyword
    // must be tested before that last branch. The input prefix "in " and the integer value prefix
    // "i " do not clash, as the second characters differ.
    if (line == "case") c = ReadCase{};
    else if (line.rfind("read ", 0) == 0) c.how = line.substr(5);
    else if (line.rfind("types ", 0) == 0) c.types = line.substr(6);
    else if (line.rfind("in ", 0) == 0) c.records.push_back(line.substr(3));
    else if (line.rfind("status ", 0) == 0) c.status = line.substr(7);
    else if (line == "end") cases.push_back(c);
    else c.values.push_back(line);
  }
  return cases;
}

// The table knows only three words, so bad_value and any other failure are all shown as "error".
std::string status_name(IoStat s) {
  switch (s) {
    case IoStat::ok: return "ok";
    case IoStat::end_of_file: return "eof";
    default: return "error";
  }
}

// Blanks at the end of a text variable are only filling, so they are dropped before the
// comparison.
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Where gfortran reads a numeric field holding only a sign or only a point as
// zero, ours reports the field as unreadable: such a field in an input data
// file is a typing error, not a zero.
bool deliberately_unreadable(const ReadCase& c) {
  if (c.how == "*" || c.how == "internal *" || c.records.size() != 1) return false;
  // Blanks are left out wherever they stand, so a field such as "  -  " is recognised by its sign
  // alone.
  std::string squeezed;
  for (char ch : c.records[0]) {
    if (ch != ' ') squeezed += ch;
  }
  return squeezed == "+" || squeezed == "-" || squeezed == ".";
}

TEST(FormatTable, EveryReadCaseMatchesGfortran) {
  const std::vector<ReadCase> cases = read_cases();
  ASSERT_GT(cases.size(), 150u);
  int failures = 0;
  for (const ReadCase& c : cases) {
    // The targets hold pointers into these arrays, so the arrays have a fixed size and must not
    // grow. That allows at most eight variables of one type in a case. The start values make a
    // variable that was never set easy to see.
    std::vector<int> ints(8, -999);
    std::vector<double> reals(8, -999.0);
    // A plain array, because the elements of vector<bool> have no address of type bool*.
    bool logicals[8] = {};
    std::vector<std::string> texts(8, "unset");
    std::vector<InTarget> targets;
    std::size_t ni = 0, nr = 0, nl = 0, na = 0;
    for (char t : c.types) {
      switch (t) {
        case 'i': targets.emplace_back(&ints[ni++]); break;
        case 'r': targets.emplace_back(&reals[nr++]); break;
        case 'l': targets.emplace_back(&logicals[nl++]); break;
        default: targets.emplace_back(&texts[na++]); break;
      }
    }
    IoStat status;
    if (c.how == "internal *") {
      status = read_list(c.records.at(0), targets);
    } else {
      RecordList source(c.records);
      status = c.how == "*" ? read_list(source, targets) : read(Format(c.how), source, targets);
    }
    std::vector<std::string> got;
    // Values are collected only after a good read, so for a failed case the table must list none.
    if (status == IoStat::ok) {
      ni = nr = nl = na = 0;
      for (char t : c.types) {
        char buf[64];
        switch (t) {
          case 'i': got.push_back("i " + std::to_string(ints[ni++])); break;
          case 'r': {
            const double v = reals[nr++];
            // to_string keeps six decimals, so 1e-9 and 2e-9 both show as 0.000000. This is good
            // enough for the message, and the exact check follows below.
            got.push_back("r " + std::to_string(v));
            break;
          }
          case 'l': got.push_back(std::string("l ") + (logicals[nl++] ? "T" : "F")); break;
          default: got.push_back("a [" + rtrim(texts[na++]) + "]"); break;
        }
        (void)buf;
      }
    }
    // The table's reals are compared as numbers.
    std::vector<std::string> want = c.values;
    for (std::size_t k = 0; k < want.size(); ++k) {
      if (want[k].rfind("r ", 0) == 0) want[k] = "r " + std::to_string(parse_double(want[k].substr(2)));
    }
    bool same = status_name(status) == c.status && got == want;
    // Replaces the result of the comparison with the table: such a field must give bad_value,
    // whatever gfortran made of it.
    if (deliberately_unreadable(c)) same = status == IoStat::bad_value;
    if (same && status == IoStat::ok) {  // reals bit for bit
      nr = 0;
      std::size_t k = 0;
      for (char t : c.types) {
        // Here k counts the variables of all types and nr only the reals. For the types i, r the
        // real is reals[0] and its text is values[1]. The index is within range because got and
        // want were already found equal.
        if (t == 'r' && reals[nr++] != parse_double(c.values[k].substr(2))) same = false;
        ++k;
      }
    }
    if (!same && ++failures <= 40) {
      std::string input;
      for (const std::string& r : c.records) input += "[" + r + "]";
      std::string shown;
      for (const std::string& g : got) shown += g + "; ";
      ADD_FAILURE() << "read " << c.how << " types " << c.types << " input " << input << "\n  gfortran "
                    << c.status << "\n  ours     " << status_name(status) << " " << shown;
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace tyx::fio
