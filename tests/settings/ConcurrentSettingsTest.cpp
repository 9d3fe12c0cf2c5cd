// Several processes writing and reading long values of one settings file at once: every read
// sees one whole write, and no write is lost.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "LockTesting.h"
#include "settings/SafeIniFiles.h"

namespace {

constexpr int kWriters = 3, kReaders = 2, kRounds = 12;

// The value a writer writes in a round: it names both, and every byte of it follows from them,
// so a value put together from two writes cannot pass for one. Most span several chunks, with
// line breaks; every fourth is short, so the companion keys of the one before must go.
std::string ValueOf(int writer, int round) {
  std::string value = "w" + std::to_string(writer) + "r" + std::to_string(round) + "|";
  if (round % 4 == 2) return value + "short";
  const std::size_t length = 2 * MaxChunkLength + 1000 * writer + 7 * round;
  for (std::size_t i = 0; value.size() < length; ++i) {
    if (i % 1000 == 999) value += "\r\n";  // the line break a stored value reads back with
    value += static_cast<char>('a' + (writer * 7 + round + i) % 26);
  }
  return value;
}

// Whether `value` is exactly what some writer wrote in some round (or nothing yet).
bool IsOneWholeWrite(const std::string& value) {
  if (value.empty()) return true;
  int writer = -1, round = -1;
  if (std::sscanf(value.c_str(), "w%dr%d|", &writer, &round) != 2) return false;
  if (writer < 0 || writer >= kWriters || round < 0 || round >= kRounds) return false;
  return value == ValueOf(writer, round);
}

std::string OwnKey(int writer) {
  return "Own" + std::to_string(writer);
}

// Counters the processes share.
struct Shared {
  std::atomic<bool> writersDone{false};
  std::atomic<int> wholeReads{0};
};

class ConcurrentSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    void* memory =
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    shared_ = new (memory) Shared;
  }
  void TearDown() override { munmap(shared_, sizeof(Shared)); }

  int Write(int writer) {
    for (int round = 0; round < kRounds; ++round) {
      TSafeIniFile file(ini_);
      const std::string value = ValueOf(writer, round);
      file.WriteString("S", "Shared", value);
      file.WriteString("S", OwnKey(writer), value);
      // A read and a write made one operation by an outer entry.
      file.EnterLock();
      file.WriteInt("S", "Counter", file.ReadInt("S", "Counter", 0) + 1);
      file.LeaveLock();
    }
    return 0;
  }

  int Read() {
    while (!shared_->writersDone) {
      TSafeIniFile file(ini_);
      for (const std::string key : {"Shared", "Own0", "Own1", "Own2"}) {
        const std::string value = file.ReadString("S", key, "");
        if (!IsOneWholeWrite(value)) return 1;
        if (!value.empty()) ++shared_->wholeReads;
      }
    }
    return 0;
  }

  PrivateLocks private_;
  TempDir files_;
  const std::string ini_ = files_.File("shared.ini");
  Shared* shared_ = nullptr;
};

TEST_F(ConcurrentSettingsTest, ReadersSeeWholeWritesAndNoWriteIsLost) {
  std::vector<std::unique_ptr<ChildProcess>> writers, readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.push_back(std::make_unique<ChildProcess>([&] { return Read(); }));
  }
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(std::make_unique<ChildProcess>([&, w] { return Write(w); }));
  }
  for (auto& writer : writers) EXPECT_EQ(writer->Wait(), 0);
  shared_->writersDone = true;
  for (auto& reader : readers) EXPECT_EQ(reader->Wait(), 0);
  EXPECT_GT(shared_->wholeReads.load(), 0);

  TSafeIniFile file(ini_);
  EXPECT_EQ(file.ReadInt("S", "Counter", 0), kWriters * kRounds);
  std::set<std::string> finalValues;
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_TRUE(file.ReadString("S", OwnKey(w), "") == ValueOf(w, kRounds - 1)) << w;
    finalValues.insert(ValueOf(w, kRounds - 1));
  }
  EXPECT_EQ(finalValues.count(file.ReadString("S", "Shared", "")), 1u);

  // No companion key outlives the value it belonged to: the file holds the keys that the final
  // values, written afresh, would have.
  TSafeIniFile fresh(files_.File("fresh.ini"));
  fresh.WriteString("S", "Shared", file.ReadString("S", "Shared", ""));
  for (int w = 0; w < kWriters; ++w) fresh.WriteString("S", OwnKey(w), ValueOf(w, kRounds - 1));
  fresh.WriteInt("S", "Counter", kWriters * kRounds);
  TStringList keys, expectedKeys;
  file.ReadSection("S", keys);
  fresh.ReadSection("S", expectedKeys);
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()),
            std::set<std::string>(expectedKeys.begin(), expectedKeys.end()));
}

}  // namespace
