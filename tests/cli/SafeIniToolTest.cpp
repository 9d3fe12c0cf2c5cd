// safeini as scripts use it: arguments, output bytes, exit status, messages.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>

#include "RunProgram.h"
#include "SettingsFixture.h"
#include "SystemCodes.h"
#include "TempDir.h"
#include "Wine.h"
#include "os/SystemErrors.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace {

using Result = ProgramResult;

// Runs the safeini program as a separate process and checks its exit status, its standard output
// and error, and the bytes it leaves in the settings file. Each test has its own TempDir, and
// `ini` names a file in it that does not exist until a test or a command writes it. Successive
// runs share nothing but that file, so what one command stores is what the next must read back.
// Status 0 means success, 1 a failure while working, and 2 a wrong command line. Tests that need
// unusual standard streams go through a shell or fork instead of Run.
class SafeIniTool : public ::testing::Test {
 protected:
  Result Run(const std::vector<std::string>& args, const std::string& input = "") {
    return RunProgram(SAFEINI_PATH, args, input, dir.Path().string());
  }

  TempDir dir;
  // Built from `dir`, so it must stay declared after it: members are initialized in the order of
  // their declaration.
  std::string ini = dir.File("settings.ini");
};

TEST_F(SafeIniTool, SetGetDeleteRoundTrip) {
  EXPECT_EQ(Run({"set", ini, "S", "K", "value one"}).status, 0);
  Result got = Run({"get", ini, "S", "K"});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, "value one\n");
  EXPECT_EQ(Run({"get", ini, "S", "Missing", "fallback"}).out, "fallback\n");
  // Without a DEFAULT an absent key prints as an empty line.
  EXPECT_EQ(Run({"get", ini, "S", "Missing"}).out, "\n");
  EXPECT_EQ(Run({"delete", ini, "S", "K"}).status, 0);
  EXPECT_EQ(Run({"get", ini, "S", "K", "gone"}).out, "gone\n");
}

TEST_F(SafeIniTool, ValueFromStandardInputKeepsEveryByte) {
  SKIP_UNDER_WINE(kWineLongWrites);
  // Longer than one chunk of 65532 bytes, so the value is split: the first part stays in Long and
  // the rest goes to Long__$Line2, beside a count and a hash. The line breaks, quotes and trailing
  // blank all fall into the second part.
  const std::string value = std::string(70000, 'x') + "\nЗЕЛВАРС\n \"end\" ";
  EXPECT_EQ(Run({"set", ini, "S", "Long", "-"}, value).status, 0);
  // Each lone LF of the input comes back as CR LF; the final "\n" is added by the tool and is not
  // part of the value.
  EXPECT_EQ(Run({"get", ini, "S", "Long"}).out,
            std::string(70000, 'x') + "\r\nЗЕЛВАРС\r\n \"end\" \n");
  EXPECT_EQ(Run({"keys", ini, "S"}).out, "Long\nLong__$Count\nLong__$Hash\nLong__$Line2\n");
}

TEST_F(SafeIniTool, QuotesAndBlanksAtAnyChunkEdgeReadBackExactly) {
  SKIP_UNDER_WINE(kWineLongWrites);
  const std::string full(65532, 'x');
  // Two bytes short of a full chunk, so that with a quote on either side it fills one exactly: 1 +
  // 65530 + 1 = 65532. The quotes then stand at the very edges of the stored chunk, where a reader
  // that strips a surrounding pair would lose them.
  const std::string inner(65530, 'i');
  for (const std::string& value : {
           std::string("'abc'"), std::string("''"), std::string("'"), std::string("'a"),
           std::string("\"abc\""), std::string(" abc "),
           "'" + inner + "'" + "tail",        // the first chunk in single quotes
           full + "'" + inner + "'" + "end",  // a middle one
           full + "'last'",                   // the last one
           "\"" + inner + "'" + full + " ",   // mixed with double quotes and blanks
       }) {
    // The same key is overwritten by each value in turn. The list goes from three chunks down to
    // two, so a companion key left over from the longer value must not leak into the shorter one.
    ASSERT_EQ(Run({"set", ini, "S", "K", "-"}, value).status, 0);
    EXPECT_EQ(Run({"get", ini, "S", "K"}).out, value + "\n") << value.substr(0, 8);
    // As an argument too, for the short ones a command line can carry.
    if (value.size() > 100) continue;
    ASSERT_EQ(Run({"set", ini, "S", "A", value}).status, 0);
    EXPECT_EQ(Run({"get", ini, "S", "A"}).out, value + "\n") << value;
  }
}

#ifndef _WIN32
// Standard input in the shell's words: a directory, or closed.
std::string Quote(const std::string& arg) {
  // Inside single quotes the shell takes every character literally except the quote itself. That
  // one closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Standard output goes to `output`, or to a file that the result gives back.
Result RunWithInput(const std::vector<std::string>& args, const std::string& redirection,
                    const TempDir& dir, const std::string& output = "") {
  std::string command = SAFEINI_PATH;
  for (const std::string& arg : args) command += " " + Quote(arg);
  command += " " + redirection + " >" + (output.empty() ? dir.File("stdout") : output) + " 2>" +
             dir.File("stderr");
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not an exit code; WEXITSTATUS takes out the code that the
  // shell passes on from safeini.
  return {WEXITSTATUS(status), ReadFileBytes(dir.File("stdout")),
          ReadFileBytes(dir.File("stderr"))};
}

TEST_F(SafeIniTool, UnreadableStandardInputFailsAndLeavesTheFileAlone) {
  WriteFileBytes(ini, "[S]\r\nK=before\r\n");
  // Two ways for a read to fail: a directory can be opened but not read, and "<&-" starts the
  // program with no descriptor 0 at all.
  for (const std::string& redirection : {"<" + Quote(dir.Path().string()), std::string("<&-")}) {
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"set", ini, "S", "K", "-"}, {"merge", ini, "S"}}) {
      Result result = RunWithInput(args, redirection, dir);
      EXPECT_EQ(result.status, 1) << redirection;
      // Matches the beginning alone, because the system's text after it differs between the two
      // redirections.
      EXPECT_EQ(result.err.rfind("Unable to read standard input: ", 0), 0u) << result.err;
      EXPECT_EQ(ReadFileBytes(ini), "[S]\r\nK=before\r\n") << redirection;
    }
  }
}

TEST_F(SafeIniTool, OutputThatCannotBeWrittenIsAFailure) {
  WriteFileBytes(ini, "[S]\r\nK=v\r\n");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"get", ini, "S", "K"}, {"keys", ini, "S"}, {"--help"}, {"--version"}}) {
    // Each write to /dev/full fails with ENOSPC. The output here is short enough to wait in a
    // buffer, so the failure may first show when that is flushed, and must still change the exit
    // status.
    Result result = RunWithInput(args, "</dev/null", dir, "/dev/full");
    EXPECT_EQ(result.status, 1) << args[0];
    EXPECT_EQ(result.err, "Unable to write to standard output: No space left on device\n")
        << args[0];
  }
}
#endif

TEST_F(SafeIniTool, OptionsMayFollowTheCommand) {
  EXPECT_EQ(Run({"get", ini, "S", "Absent", "--plain"}).out, "\n") << "not taken as DEFAULT";
  EXPECT_EQ(Run({"get", "--help"}).out.rfind("Usage:", 0), 0u);
  EXPECT_EQ(Run({"set", ini, "--plain", "S", "K", "v"}).status, 0);
  EXPECT_EQ(Run({"get", ini, "S", "K", "--plain"}).out, "v\n");
  EXPECT_FALSE(std::filesystem::exists("--plain")) << "no file named after an option";
  SKIP_UNDER_WINE(kWineLongWrites);
  EXPECT_EQ(Run({"set", "--plain", ini, "S", "K", "-"}, std::string(70000, 'p')).status, 0);
  EXPECT_EQ(Run({"keys", ini, "S"}).out, "K\n") << "stored plain";
  // 65532 bytes of value and the line break that the tool adds.
  EXPECT_EQ(Run({"get", ini, "--plain", "S", "K"}).out.size(), 65533u);
}

TEST_F(SafeIniTool, DoubleDashEndsTheOptions) {
  const std::string dashed = dir.File("-dashed.ini");
  // After "--" the last argument is plain text, so "--plain" becomes the stored value instead of
  // switching the mode.
  EXPECT_EQ(Run({"set", "--", dashed, "S", "K", "--plain"}).status, 0);
  EXPECT_EQ(Run({"get", "--", dashed, "S", "K"}).out, "--plain\n");
  // The "--" may also stand in the middle; it is dropped and not counted as the value, which is
  // "-x".
  EXPECT_EQ(Run({"set", ini, "S", "K", "--", "-x"}).status, 0);
  EXPECT_EQ(Run({"get", ini, "S", "K"}).out, "-x\n");
  EXPECT_EQ(Run({"get", ini, "S", "Absent", "--", "-"}).out, "-\n");
  // A negative number is a value, not an option.
  EXPECT_EQ(Run({"set-int", ini, "S", "N", "-5"}).status, 0);
  EXPECT_EQ(Run({"get-int", ini, "S", "N", "-7"}).out, "-5\n");
  EXPECT_EQ(Run({"set-float", ini, "S", "F", "-.5"}).status, 0);
  EXPECT_EQ(Run({"get-float", ini, "S", "F", "-1"}).out, "-0.5\n");
}

TEST_F(SafeIniTool, UnknownOrMisplacedOptionsAreNamed) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"get", ini, "S", "K", "--frob"}, "safeini: unknown option: --frob\n"},
      {{"-x", "get", ini, "S", "K"}, "safeini: unknown option: -x\n"},
      {{"set", ini, "S", "K", "-value"}, "safeini: unknown option: -value\n"},
      {{"erase", "--plain", ini, "S"}, "safeini: --plain does not apply to erase\n"},
      {{"set", "--existing", ini, "S", "K", "v"}, "safeini: --existing does not apply to set\n"},
  };
  for (const auto& c : cases) {
    Result result = Run(c.args);
    EXPECT_EQ(result.status, 2) << c.message;
    // Compares the first line of the message. If there were no line break, npos + 1 would wrap to
    // 0, and the empty text would fail the comparison.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1), c.message);
  }
  // Options are checked before the file is touched, so even the refused set commands must not have
  // created it.
  EXPECT_FALSE(std::filesystem::exists(ini));
}

TEST_F(SafeIniTool, NamesTheFileCannotHoldAreRefusedAndNamed) {
  WriteFileBytes(ini, "[S]\r\nK=v\r\n");
  const struct {
    std::string section, key, reason;
  } cases[] = {
      {"S", "a=b", "Название переменной не может содержать знак \"=\": \"a=b\""},
      {"S", "a\nb", "Название переменной не может содержать перевод строки: \"a\\nb\""},
      {" ", "K", "Название секции не может состоять из пробелов: \" \""},
      {"S", "[x",
       "Название переменной не может начинаться со знака \"[\" (строка файла станет заголовком "
       "секции): \"[x\""},
  };
  for (const auto& c : cases) {
    Result result = Run({"set", ini, c.section, c.key, "v"});
    EXPECT_EQ(result.status, 1);
    // The message chains the failing method, the reason and the file name. A line break inside a
    // name is shown as a backslash and an "n", which keeps the message on one line.
    EXPECT_EQ(result.err, "TSafeIniFile.WriteString -> " + c.reason + ". Имя файла: " + ini + "\n");
  }
  EXPECT_EQ(ReadFileBytes(ini), "[S]\r\nK=v\r\n");
}

// A reader of the file beside a process that merges: every key of one merge, or none.
TEST_F(SafeIniTool, AReaderNeverSeesHalfAMerge) {
  SKIP_WHERE_KEYS_ARE_WRITTEN_ONE_BY_ONE();
  constexpr int kKeys = 30;
  constexpr int kMerges = 20;
  // Gives all keys of one merge the same number, so a file mixed from two merges shows itself by
  // holding two different values.
  auto fragment = [](int generation) {
    std::string text = "[S]\n";
    for (int k = 0; k < kKeys; ++k) {
      text += "key" + std::to_string(k) + "=" + std::to_string(generation) + "\n";
    }
    return text;
  };
  // The file must be complete before the reader starts: a missing or empty one has no values and
  // would fail the check for exactly one.
  ASSERT_EQ(Run({"merge", ini}, fragment(0)).status, 0);
  // Failures are counted in the thread and checked after it ends. If an assertion leaves the test
  // early, the destructor of this future waits for the thread, so the captured references stay
  // valid until it is done.
  auto merging = std::async(std::launch::async, [&] {
    int failures = 0;
    for (int generation = 1; generation <= kMerges; ++generation) {
      failures += Run({"merge", ini}, fragment(generation)).status != 0;
    }
    return failures;
  });
  int snapshots = 0;
  std::set<std::string> generationsSeen;
  while (merging.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    // The file as any reader finds it, without the lock.
    const std::string text = ReadFileBytes(ini);
    std::set<std::string> values;
    // Takes the text between each "=" and the next CR: "key0=7\r\n" gives "7".
    for (std::size_t at = text.find('='); at != std::string::npos; at = text.find('=', at + 1)) {
      values.insert(text.substr(at + 1, text.find('\r', at) - at - 1));
    }
    ASSERT_EQ(values.size(), 1u) << text;
    generationsSeen.insert(*values.begin());
    ++snapshots;
  }
  EXPECT_EQ(merging.get(), 0);
  // Shows that reading and merging really overlapped; a reader that saw just the first or last
  // state would prove nothing.
  EXPECT_GT(generationsSeen.size(), 2u) << snapshots << " snapshots saw too few merges";
}

#ifdef _WIN32
// The system's profile functions refuse to change a file that another process holds open for
// reading only, deletions included, and a deletion's outcome is never examined: the tool looks
// again.
TEST_F(SafeIniTool, DeleteInAFileThatCannotBeWrittenFails) {
  WriteFileBytes(ini, "[S]\r\nK=v\r\n");
  // Open for reading by others only: the delete is refused, the look afterwards is not.
  const HANDLE held =
      CreateFileA(ini.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Result result = Run({"delete", ini, "S", "K"});
  CloseHandle(held);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "Unable to delete key \"K\" of section \"S\": it is still in " + ini + "\n");
  EXPECT_EQ(ReadFileBytes(ini), "[S]\r\nK=v\r\n");
}
#endif

// What the manual page promises of the corners.
TEST_F(SafeIniTool, DocumentedCornersHold) {
  // get prints DEFAULT, and succeeds, when the file cannot be read.
  const std::string folder = dir.File("folder.ini");
  std::filesystem::create_directory(folder);
  EXPECT_EQ(Run({"get", folder, "S", "K", "DEF"}).out, "DEF\n");
  EXPECT_EQ(Run({"get", folder, "S", "K", "DEF"}).status, 0);
#ifndef _WIN32
  // Nobody opens the other end of this FIFO, so a plain blocking open for reading would hang the
  // test; get has to fall back to DEFAULT without waiting.
  const std::string fifo = dir.File("fifo.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Run({"get", fifo, "S", "K", "DEF"}).out, "DEF\n");
#endif
  // A stored number beyond a double fails.
  ASSERT_EQ(Run({"set", ini, "S", "F", "1E400"}).status, 0);
  // The largest double is about 1.8E308. The set command stored 1E400 as plain text without
  // complaint; reading it as a number fails, and the default 0 does not hide that.
  Result overflow = Run({"get-float", ini, "S", "F", "0"});
  EXPECT_EQ(overflow.status, 1);
  EXPECT_EQ(overflow.err, "TSafeIniFile.ReadFloat -> Floating point overflow\n");
  // One single quote is stored as it is; a pair around the text gets double quotes.
  ASSERT_EQ(Run({"set", ini, "Q", "One", "'a"}).status, 0);
  ASSERT_EQ(Run({"set", ini, "Q", "Pair", "'a'"}).status, 0);
  EXPECT_NE(ReadFileBytes(ini).find("One='a\r\nPair=\"'a'\"\r\n"), std::string::npos);
  SKIP_UNDER_WINE(kWineLongWrites);
  // --plain cuts at 65532 stored bytes, a line break taking 6: 20,000 come back as 10,922.
  ASSERT_EQ(Run({"--plain", "set", ini, "S", "Breaks", "-"}, std::string(20000, '\n')).status, 0);
  // 65532 / 6 = 10922 exactly, so the cut falls between two breaks, and each one kept reads back
  // as CR LF.
  std::string breaks;
  for (int n = 0; n < 10922; ++n) breaks += "\r\n";
  EXPECT_EQ(Run({"--plain", "get", ini, "S", "Breaks"}).out, breaks + "\n");
}

TEST_F(SafeIniTool, VersionIsTheProjectsOwn) {
  Result version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "safeini " SAFEINI_VERSION "\n");
}

TEST_F(SafeIniTool, PlainModeStoresTheFirstChunkOnly) {
  SKIP_UNDER_WINE(kWineLongWrites);
  EXPECT_EQ(Run({"--plain", "set", ini, "S", "K", "-"}, std::string(70000, 'p')).status, 0);
  // No companion keys: the 4468 bytes beyond the first chunk are dropped, not stored elsewhere.
  EXPECT_EQ(Run({"keys", ini, "S"}).out, "K\n");
  EXPECT_EQ(Run({"--plain", "get", ini, "S", "K"}).out, std::string(65532, 'p') + "\n");
}

TEST_F(SafeIniTool, ListsSectionsKeysAndValues) {
  // Covers blanks around "=", a comment line, which is not listed as a key, and quotes, which are
  // removed on reading but protect the trailing blank.
  WriteFileBytes(ini, "[A]\r\none=1\r\ntwo = 2\r\n; note\r\n[B]\r\nthree=\"3 \"\r\n");
  EXPECT_EQ(Run({"sections", ini}).out, "A\nB\n");
  EXPECT_EQ(Run({"keys", ini, "A"}).out, "one\ntwo\n");
  EXPECT_EQ(Run({"values", ini, "B"}).out, "three=3 \n");
  // Erasing takes the whole section, its comment line included, and leaves the bytes of the next
  // one unchanged.
  EXPECT_EQ(Run({"erase", ini, "A"}).status, 0);
  EXPECT_EQ(ReadFileBytes(ini), "[B]\r\nthree=\"3 \"\r\n");
}

#ifndef _WIN32
// A listing is printed after the lock is let go: a script that reads a long list slowly, or
// not yet, keeps no writer waiting.
TEST_F(SafeIniTool, ALongListingKeepsNoWriterWaiting) {
  std::string text = "[S]\r\n";
  // The names alone come to 168,890 bytes with their line breaks, well over the 65,536 that a
  // Linux pipe holds by default, so the lister must block while printing.
  for (int k = 0; k < 20000; ++k) text += "key" + std::to_string(k) + "=1\r\n";
  WriteFileBytes(ini, text);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t lister = fork();
  if (lister == 0) {
    dup2(ends[1], STDOUT_FILENO);
    close(ends[0]);
    close(ends[1]);
    execl(SAFEINI_PATH, SAFEINI_PATH, "keys", ini.c_str(), "S", nullptr);
    // Reached if execl fails. _exit skips the exit handlers and buffered output that the child
    // inherited from the test process.
    _exit(127);
  }
  // With the parent's copy of the write end closed, the read below returns 0 if the lister dies
  // early, instead of waiting forever.
  close(ends[1]);
  // The first names have come: the lister prints, until the pipe, far shorter than the
  // list, is full.
  char first = 0;
  ASSERT_EQ(read(ends[0], &first, 1), 1);
  // Has to finish while the lister is still stuck on the full pipe; if the listing were printed
  // under the lock, this set would have to wait for it.
  EXPECT_EQ(Run({"set", ini, "S", "added", "2"}).status, 0);
  // Must come before waitpid: closing the read end makes the lister's blocked write fail, which
  // lets it end. In the other order both processes would wait for each other.
  close(ends[0]);
  waitpid(lister, nullptr, 0);
}
#endif

TEST_F(SafeIniTool, Integers) {
  EXPECT_EQ(Run({"set-int", ini, "ABD", "Recompute", "0"}).status, 0);
  EXPECT_EQ(ReadFileBytes(ini), "[ABD]\r\nRecompute=0\r\n");
  // The default differs from the stored 0, so a zero taken for a missing value would show.
  EXPECT_EQ(Run({"get-int", ini, "ABD", "Recompute", "1"}).out, "0\n");
  EXPECT_EQ(Run({"set", ini, "ABD", "Hex", "0x1A"}).status, 0);
  // Hexadecimal text is read as a number: 1 * 16 + 10 = 26.
  EXPECT_EQ(Run({"get-int", ini, "ABD", "Hex", "1"}).out, "26\n");
  EXPECT_EQ(Run({"get-int", ini, "ABD", "Missing", "-7"}).out, "-7\n");
}

TEST_F(SafeIniTool, UsageErrorsExitWithTwoAndWriteNothing) {
  // In turn: no command, an unknown one, too few arguments twice, an option that does not fit the
  // command, a value that is not wholly a number, and a default too large for a 32-bit integer.
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"frobnicate", ini},
      {"get", ini, "S"},
      {"set", ini, "S", "K"},
      {"--plain", "erase", ini, "S"},
      {"set-int", ini, "S", "K", "12abc"},
      {"get-int", ini, "S", "K", "99999999999"},
  };
  for (const auto& args : wrong) {
    Result result = Run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("Usage:"), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(ini));
}

TEST_F(SafeIniTool, HelpListsEveryCommand) {
  Result help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* command : {"get", "set", "delete", "erase", "keys", "sections", "values",
                              "get-int", "set-int"}) {
    // The blanks on both sides keep "get-int" from passing for "get".
    EXPECT_NE(help.out.find(std::string(" ") + command + " "), std::string::npos) << command;
  }
}

TEST_F(SafeIniTool, FailuresPrintTheChainedMessageAndExitWithOne) {
  // An empty section name is refused by the settings class and not by the command line, hence
  // status 1 and no usage text.
  Result empty = Run({"get", ini, "", "K"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err,
            "TSafeIniFile.ReadString -> Не указано название секции. Имя файла: " + ini + "\n");

  // Spelt with the system's separators: safeini names the file by its full path.
  const std::string missingDir = (dir.Path() / "no" / "such" / "dir" / "settings.ini").string();
  // Missing directories are not created; the write fails, and the system's own error text becomes
  // a link in the chain.
  Result write = Run({"set", missingDir, "S", "K", "v"});
  EXPECT_EQ(write.status, 1);
  EXPECT_EQ(write.err, "TSafeIniFile.WriteString -> " + os::SystemErrorText(codes::kPathNotFound) + " -> "
                       "Unable to write to " + missingDir + "\n");
}

}  // namespace
