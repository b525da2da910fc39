// The reply that pathpick leaves in TYX_SELECT_FILE.TXT for the frame, in
// its non-interactive mode (TYX_PATHPICK_REPLY).

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "temporary_directory.hpp"
#include "tools/select_file_exchange.hpp"

namespace {

using tyx::platform::WaitMode;

// Runs pathpick in `directory`; `reply` is the value of TYX_PATHPICK_REPLY,
// or nothing to leave it unset (and DISPLAY too, so no window can open).
// Result: pathpick's exit status.
int run_pathpick(const std::filesystem::path& directory, const std::optional<std::string>& reply) {
  // env changes the variables for pathpick alone; the environment of the test process, which the
  // other tests share, stays as it was.
  std::vector<std::string> arguments = {"/usr/bin/env"};
  if (reply) {
    // An empty reply still sets the variable, and that is how a case plays a cancelled selection.
    // It differs from no reply, which leaves pathpick in its interactive mode.
    arguments.push_back("TYX_PATHPICK_REPLY=" + *reply);
  } else {
    arguments.insert(arguments.end(), {"-u", "TYX_PATHPICK_REPLY", "-u", "DISPLAY"});
  }
  arguments.push_back(TYX_PATHPICK_PROGRAM);
  const auto outcome = tyx::platform::start_program(arguments, WaitMode::wait_for_end, directory);
  EXPECT_TRUE(outcome.started);
  return outcome.exit_status;
}

struct ExchangeCase {
  const char* what;
  std::string request;  // content written by the frame
  std::string reply;    // TYX_PATHPICK_REPLY
  std::string expected; // content left by pathpick
};

TEST(Pathpick, WritesTheReplyTheFrameReads) {
  // The two names lie on either side of the limit: 1 + 123 + 4 = 128 characters are still
  // accepted, 1 + 124 + 4 = 129 are answered with a cancel.
  const std::string name_128 = "/" + std::string(123, 'n') + ".dat";
  const std::string name_129 = "/" + std::string(124, 'n') + ".dat";
  ASSERT_EQ(name_128.size(), 128u);

  // A selection is answered by `1` and the quoted path, anything else by `0`. Quotes inside the
  // path are doubled, so `say "hi".dat` is written as `say ""hi"".dat`. A path with a line end
  // would break the one-line reply and counts as a cancel, as does any request other than -1 or
  // -2.
  const std::vector<ExchangeCase> cases = {
      {"open", "-1\n", "/data/test3d01.dat", "1 \"/data/test3d01.dat\"\n"},
      {"save", "-2\n", "/data/new.dat", "1 \"/data/new.dat\"\n"},
      {"open cancelled", "-1\n", "", "0\n"},
      {"save cancelled", "-2\n", "", "0\n"},
      {"path with blanks", "-1\n", "/home/a user/my runs/lens 1.dat",
       "1 \"/home/a user/my runs/lens 1.dat\"\n"},
      {"path with commas and apostrophes", "-2\n", "/d/it's, here.dat",
       "1 \"/d/it's, here.dat\"\n"},
      {"double quotes are doubled", "-1\n", "/d/say \"hi\".dat", "1 \"/d/say \"\"hi\"\".dat\"\n"},
      {"request in free format", "  -2 , written by an older frame\n", "/d/x.dat",
       "1 \"/d/x.dat\"\n"},
      {"path filling the name field", "-1\n", name_128, "1 \"" + name_128 + "\"\n"},
      {"path longer than the name field", "-1\n", name_129, "0\n"},
      {"path with a line end", "-1\n", "/d/two\nlines.dat", "0\n"},
      {"empty request file", "", "/d/x.dat", "0\n"},
      {"garbled request", "open please\n", "/d/x.dat", "0\n"},
      {"unknown request code", "3\n", "/d/x.dat", "0\n"},
      {"stale reply of an earlier selection", "1 \"/d/old.dat\"\n", "/d/x.dat", "0\n"},
  };
  for (const ExchangeCase& c : cases) {
    // Each case gets its own directory, so no reply of the case before can be taken for this
    // one's.
    tyx::test::TemporaryDirectory directory;
    const auto exchange = directory.path() / "TYX_SELECT_FILE.TXT";
    tyx::test::write_file(exchange, c.request);
    // The status is 0 for the cancel replies too: a refused request or path is a normal outcome,
    // and the frame learns of it from the file alone.
    EXPECT_EQ(run_pathpick(directory.path(), c.reply), 0) << c.what;
    EXPECT_EQ(tyx::test::read_file(exchange), c.expected) << c.what;
  }
}

TEST(Pathpick, AMissingRequestFileGetsACancelReply) {
  tyx::test::TemporaryDirectory directory;
  // The exchange file does not exist yet, so pathpick has to create it for its reply.
  EXPECT_EQ(run_pathpick(directory.path(), "/d/x.dat"), 0);
  EXPECT_EQ(tyx::test::read_file(directory.path() / "TYX_SELECT_FILE.TXT"), "0\n");
}

TEST(Pathpick, LeavesACancelWhenNoWindowCanBeOpened) {
  // Interactive mode with no display: pathpick cannot show its chooser and
  // fails, but the frame must not read the request code back as a status.
  tyx::test::TemporaryDirectory directory;
  const auto exchange = directory.path() / "TYX_SELECT_FILE.TXT";
  tyx::test::write_file(exchange, "-1\n");
  // The failing status and the file are checked together: the `-1` of the request must have been
  // replaced by `0` although pathpick failed.
  EXPECT_NE(run_pathpick(directory.path(), std::nullopt), 0);
  EXPECT_EQ(tyx::test::read_file(exchange), "0\n");
}

TEST(Pathpick, FailsWhenTheExchangeFileCannotBeWritten) {
  tyx::test::TemporaryDirectory directory;
  // A directory under the name of the exchange file makes opening it for writing fail for every
  // user, root included, which permission bits would not do.
  std::filesystem::create_directory(directory.path() / "TYX_SELECT_FILE.TXT");
  EXPECT_EQ(run_pathpick(directory.path(), "/d/x.dat"), 1);
}

TEST(SelectFileExchange, RequestCodesAreReadAsTheFrameWritesThem) {
  tyx::test::TemporaryDirectory directory;
  const auto exchange = directory.path() / "TYX_SELECT_FILE.TXT";
  using tyx::tools::SelectRequest;
  // The code is read as an integer after blanks and empty lines, and a comma may end it: `-02,`
  // gives -2. The whole item counts, so `-1.0` and `-12` are not taken for -1 with something
  // behind it.
  const std::vector<std::pair<std::string, std::optional<SelectRequest>>> cases = {
      {"-1\n", SelectRequest::open_file},
      {"-2\n", SelectRequest::save_file},
      {"\n\n   -1", SelectRequest::open_file},
      {"-02,", SelectRequest::save_file},
      {"-1.0\n", std::nullopt},
      {"-12\n", std::nullopt},
      {"0\n", std::nullopt},
  };
  for (const auto& [content, expected] : cases) {
    tyx::test::write_file(exchange, content);
    EXPECT_EQ(tyx::tools::read_select_request(exchange), expected) << content;
  }
  // A missing file gives the same empty result as an unreadable code, so the caller has one case
  // to handle.
  EXPECT_EQ(tyx::tools::read_select_request(directory.path() / "missing.txt"), std::nullopt);
}

}  // namespace
