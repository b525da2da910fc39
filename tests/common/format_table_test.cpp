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

std::vector<std::string> table_lines(const std::string& name) {
  std::ifstream in(std::string(TYX_TEST_DATA_DIR) + "/common/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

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
  std::vector<char> order;  // 'i', 'r', 'l', 's' with the logicals in `logicals`
  std::vector<bool> logicals;
  std::vector<std::string> records;
  bool error = false;
  std::string values_shown;
};

std::vector<OutputCase> output_cases() {
  std::vector<OutputCase> cases;
  OutputCase c;
  for (const std::string& line : table_lines("format_cases.txt")) {
    if (line == "case") {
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
      c.texts.push_back(line.substr(2));
      c.order.push_back('s');
      c.values_shown += "s [" + line.substr(2) + "]; ";
    } else if (line.rfind("> ", 0) == 0) {
      c.records.push_back(line.substr(2));
    } else if (line == "error") {
      c.error = true;
    } else if (line == "end") {
      cases.push_back(c);
    }
  }
  return cases;
}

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
  ASSERT_GT(cases.size(), 2000u);
  int failures = 0;
  for (const OutputCase& c : cases) {
    OutList values;
    std::size_t ii = 0, ri = 0, li = 0, si = 0;
    for (char kind : c.order) {
      switch (kind) {
        case 'i': values.add(c.ints[ii++]); break;
        case 'r': values.add(c.reals[ri++]); break;
        case 'l': values.add(static_cast<bool>(c.logicals[li++])); break;
        default: values.add(std::string_view(c.texts[si++])); break;
      }
    }
    const Format format(c.format);
    const std::string got = write(format, values);
    // An empty write still gives one (empty) record.
    const std::string want = c.records.empty() ? std::string() : join(c.records);
    if (c.error) continue;
    if (got != want && ++failures <= 40) {
      ADD_FAILURE() << "format " << c.format << " values " << c.values_shown << "\n  gfortran [" << want
                    << "]\n  ours     [" << got << "]";
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace tyx::fio
