// A writer killed at any instant never leaves a settings file truncated, half-written or
// missing keys it did not touch, nor a pile of temporary files.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "EngineTest.h"
#include "SafeIniFiles.h"

namespace {

constexpr int kRounds = 50;
constexpr std::size_t kChunk = 65532;

// Two long values of one letter each, of three and of two chunks.
const std::string kValueA(2 * kChunk + 18936, 'a');
const std::string kValueB(kChunk + 34468, 'b');

// The keys the child never writes, with the text each must keep.
const struct {
  const char* section;
  const char* key;
  const char* text;
} kSentinels[] = {{"Keep", "first", "sentinel one"},
                  {"Keep", "second", "\"quoted\" sentinel"},
                  {"Data", "Before", "before the long value"},
                  {"Data", "After", "after the long value"},
                  {"Tail", "last", "the end"}};

[[noreturn]] void WriteForever(const std::string& path) {
  for (long round = 0; round < 1000000; ++round) {
    TSafeIniFile file(path);
    file.WriteString("Data", "Long", round % 2 ? kValueA : kValueB);
  }
  _exit(0);
}

class KillTest : public EngineTest {
 protected:
  void SetUp() override {
    for (const auto& sentinel : kSentinels) {
      ASSERT_TRUE(Write(sentinel.section, sentinel.key, sentinel.text).ok);
    }
    TSafeIniFile(Path()).WriteString("Data", "Long", kValueA);
  }

  void ExpectIntact(int round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Whole lines only: each a header or a key, each ended by CR LF.
    const std::string bytes = Bytes();
    ASSERT_TRUE(bytes.ends_with("\r\n"));
    for (std::size_t begin = 0, end; begin < bytes.size(); begin = end + 2) {
      end = bytes.find("\r\n", begin);
      std::string_view line(bytes.data() + begin, end - begin);
      EXPECT_TRUE(line.starts_with('[') || line.find('=') != std::string_view::npos) << line;
    }

    ReadResult sections = Call(nullptr, nullptr);
    EXPECT_EQ(sections.buffer.substr(0, sections.returned + 1),
              std::string("Keep\0Data\0Tail\0\0", 16));
    for (const auto& sentinel : kSentinels) {
      EXPECT_EQ(Read(sentinel.section, sentinel.key), sentinel.text);
    }
    // Every key the child writes holds a whole chunk of one of the values, never a part.
    const std::set<std::size_t> chunkLengths = {kChunk, 18936, 34468};
    for (const char* key : {"Long", "Long__$Line2", "Long__$Line3"}) {
      std::string text = Read("Data", key);
      if (text.empty()) continue;  // between deleting the old companions and writing the new
      EXPECT_TRUE(chunkLengths.contains(text.size())) << key << ": " << text.size();
      EXPECT_EQ(text.find_first_not_of(text.front()), std::string::npos) << key;
    }
    // The settings layer reads chunks of one value only, never a value mixed from two writes.
    std::string value = TSafeIniFile(Path()).ReadString("Data", "Long", "");
    EXPECT_GE(value.size(), kChunk);
    EXPECT_EQ(value.find_first_not_of(value.front()), std::string::npos);
    ExpectNoStrayFiles();
  }

  // At most one temporary file, which the next writer removes.
  void ExpectNoStrayFiles() {
    int others = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      if (entry.path().filename() != "test.ini") ++others;
    }
    EXPECT_LE(others, 1);
  }
};

TEST_F(KillTest, KilledWriterLeavesFileIntact) {
  std::mt19937 random(20240606);
  std::uniform_int_distribution<int> delayMs(0, 150);
  for (int round = 0; round < kRounds; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) WriteForever(Path());
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ExpectIntact(round);
    if (HasFailure()) break;
  }
}

}  // namespace
