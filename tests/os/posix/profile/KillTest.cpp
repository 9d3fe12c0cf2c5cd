// A writer killed at any instant leaves a value whole: the key reads back as the old value or
// the new one, never a cut or mixed one; every other line of the file keeps its bytes; and no
// more than one temporary file is left behind.
//
// SAFEINI_KILL_ROUNDS sets the number of kills (the stress run of the tests makes 1000).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "EngineTest.h"
#include "settings/SafeIniFiles.h"

namespace {

constexpr int kDefaultRounds = 30;
constexpr std::size_t kChunk = 65532;

int Rounds() {
  const char* rounds = std::getenv("SAFEINI_KILL_ROUNDS");
  return rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : kDefaultRounds;
}

// Values of one, two and three chunks, each of letters of its own and with line breaks, so a
// value cut or mixed from two writes can be told from a whole one.
std::string Value(std::size_t chunks, char letter) {
  std::string value(chunks * kChunk - kChunk / 3, letter);
  for (std::size_t i = 100; i < value.size(); i += 9000) value[i] = '\n';
  return value;
}

const std::string kValues[] = {Value(1, 'a'), Value(2, 'b'), Value(3, 'c')};

// Other keys and comments around the value, before and after it and in its own section.
constexpr const char* kSurroundings =
    "; settings of the kill test\r\n"
    "[Keep]\r\n"
    "first=sentinel one\r\n"
    "; a comment between keys\r\n"
    "second=\"quoted\" sentinel\r\n"
    "\r\n"
    "[Data]\r\n"
    "Before=before the long value\r\n"
    ";Long=a comment that looks like the key\r\n"
    "\r\n"
    "[Tail]\r\n"
    "last=the end\r\n";

// The value read back as the settings layer stores it: line breaks as CR LF.
std::string ReadBack(const std::string& value) {
  std::string text;
  for (char c : value) c == '\n' ? text += "\r\n" : text += c;
  return text;
}

// Writes the values in turn, the first given, so that each round's kill may strike any.
[[noreturn]] void WriteForever(const std::string& path, int first) {
  for (int value = first;; value = (value + 1) % 3) {
    TSafeIniFile file(path);
    file.WriteString("Data", "Long", kValues[value]);
  }
}

class KillTest : public EngineTest {
 protected:
  void SetUp() override {
    Given(kSurroundings);
    TSafeIniFile(Path()).WriteString("Data", "Long", kValues[2]);
  }

  // The file without the value's own lines: what every write must leave as it is.
  std::string Surroundings() const {
    std::string bytes = Bytes();
    std::string kept;
    for (std::size_t begin = 0; begin < bytes.size();) {
      std::size_t end = bytes.find("\r\n", begin);
      end = end == std::string::npos ? bytes.size() : end + 2;
      std::string_view line(bytes.data() + begin, end - begin);
      if (!line.starts_with("Long=") && !line.starts_with("Long__$")) kept.append(line);
      begin = end;
    }
    return kept;
  }

  // Checks the file after a kill; returns the index of the value found, or -1.
  int ExpectIntact(const std::string& surroundings) {
    EXPECT_EQ(Surroundings(), surroundings);
    const std::string value = TSafeIniFile(Path()).ReadString("Data", "Long", "");
    int found = -1;
    for (int i = 0; i < 3; ++i) found = value == ReadBack(kValues[i]) ? i : found;
    EXPECT_NE(found, -1) << "a value of " << value.size() << " bytes, starting with "
                         << value.substr(0, 10);
    EXPECT_LE(TemporaryFiles(), 1);
    return found;
  }

  int TemporaryFiles() const {
    int others = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      if (entry.path().filename() != "test.ini") ++others;
    }
    return others;
  }
};

TEST_F(KillTest, KilledWriterLeavesTheOldValueOrTheNew) {
  const std::string surroundings = Surroundings();
  const int rounds = Rounds();
  std::mt19937 random(20240606);
  std::uniform_int_distribution<int> delayUs(0, 150000);
  int killed = 0, leftTemporary = 0;
  int found[3] = {};
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) WriteForever(Path(), round % 3);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    killed += WIFSIGNALED(status) ? 1 : 0;
    leftTemporary += TemporaryFiles() > 0 ? 1 : 0;
    if (int value = ExpectIntact(surroundings); value >= 0) ++found[value];
    if (HasFailure()) break;
  }
  EXPECT_EQ(killed, rounds);
  std::printf(
      "%d writers killed; read back whole: %d of one chunk, %d of two, %d of three; "
      "a temporary file left after %d\n",
      killed, found[0], found[1], found[2], leftTemporary);
}

}  // namespace
