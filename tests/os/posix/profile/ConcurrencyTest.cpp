// Threads of one process and separate processes writing different keys of one file at the
// same time: no write may be lost.

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "EngineTest.h"

namespace {

constexpr int kWriters = 4;
constexpr int kKeysEach = 40;

std::string KeyName(int writer, int index) {
  return "w" + std::to_string(writer) + "k" + std::to_string(index);
}

// Writes this writer's keys, reading each back at once; true when all went well.
bool WriteKeys(int writer, const std::string& path) {
  bool ok = true;
  for (int i = 0; i < kKeysEach; ++i) {
    std::string key = KeyName(writer, i);
    ok &= EngineTest::Write("s", key.c_str(), key.c_str(), path).ok;
    ReadResult result = EngineTest::Call("s", key.c_str(), nullptr, 64, path);
    ok &= result.buffer.substr(0, result.returned) == key;
  }
  return ok;
}

class ConcurrencyTest : public EngineTest {
 protected:
  void ExpectEveryKey() const {
    for (int writer = 0; writer < kWriters; ++writer) {
      for (int i = 0; i < kKeysEach; ++i) {
        std::string key = KeyName(writer, i);
        EXPECT_EQ(Read("s", key.c_str(), "lost"), key);
      }
    }
  }
};

TEST_F(ConcurrencyTest, Threads) {
  std::vector<std::thread> threads;
  std::vector<char> results(kWriters);
  for (int writer = 0; writer < kWriters; ++writer) {
    threads.emplace_back([&, writer] { results[writer] = WriteKeys(writer, Path()); });
  }
  for (std::thread& thread : threads) thread.join();
  for (char ok : results) EXPECT_TRUE(ok);
  ExpectEveryKey();
}

TEST_F(ConcurrencyTest, Processes) {
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(WriteKeys(writer, Path()) ? 0 : 1);
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ExpectEveryKey();
}

}  // namespace
