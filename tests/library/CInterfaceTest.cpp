// The C interface as a C program calls it: every call, the statuses it promises, and what it
// leaves alone when it fails.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "safeini/safeini.h"

// Allocations a test can make fail: the library's own come here too, as its C++ runtime's
// operator new is this program's.
static std::atomic<bool> failAllocations{false};

void* operator new(std::size_t size) {
  void* memory = failAllocations ? nullptr : std::malloc(size ? size : 1);
  if (!memory) throw std::bad_alloc();
  return memory;
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace {

class CInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    char* error = nullptr;
    ASSERT_EQ(safeini_open(dir_.File("c.ini").c_str(), &file_, &error), SAFEINI_OK) << error;
  }
  void TearDown() override { safeini_close(file_); }

  // The names of a list, checked to end with the promised NULL, and freed.
  static std::vector<std::string> Names(char** names, size_t count) {
    std::vector<std::string> result(names, names + count);
    EXPECT_EQ(names[count], nullptr);
    safeini_free(names);
    return result;
  }

  std::vector<std::string> Sections() {
    char** names = nullptr;
    size_t count = 0;
    EXPECT_EQ(safeini_read_sections(file_, &names, &count, nullptr), SAFEINI_OK);
    return Names(names, count);
  }

  std::vector<std::string> Keys(const char* section) {
    char** names = nullptr;
    size_t count = 0;
    EXPECT_EQ(safeini_read_keys(file_, section, &names, &count, nullptr), SAFEINI_OK);
    return Names(names, count);
  }

  TempDir dir_;
  safeini_file* file_ = nullptr;
};

// The status `call` gives in a child process.
template <class Call>
int InChildProcess(Call call) {
  const pid_t child = fork();
  if (child == 0) _exit(call());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// What `call` gives for the file at `path`, opened in a child process.
template <class Call>
int OpenedInChildProcess(const std::string& path, Call call) {
  return InChildProcess([&] {
    safeini_file* file = nullptr;
    if (safeini_open(path.c_str(), &file, nullptr) != SAFEINI_OK) return 98;
    const int status = call(file);
    safeini_close(file);
    return status;
  });
}

// What `read` gives an account that owns nothing here for the file at `path`.
template <class Read>
int ReadAsAnotherAccount(const std::string& path, Read read) {
  constexpr uid_t kNobody = 65534;
  return OpenedInChildProcess(path, [&](safeini_file* file) {
    return setgid(kNobody) == 0 && setuid(kNobody) == 0 ? read(file) : 99;
  });
}

// Whether another process gets the lock of the file at `path` within `timeout_ms`: the status.
int TryLockElsewhere(const std::string& path, uint32_t timeout_ms) {
  return OpenedInChildProcess(path, [&](safeini_file* file) {
    return static_cast<int>(safeini_try_enter_lock(file, timeout_ms, nullptr));
  });
}

using WriteNumber = safeini_status (*)(safeini_file*, const char*, const char*, double, char**);
using ReadNumber = safeini_status (*)(safeini_file*, const char*, const char*, double, double*,
                                      char**);

TEST_F(CInterface, TypedValuesReadBackAndMissingOnesGiveTheDefault) {
  struct Case {
    const char* key;
    WriteNumber write;
    ReadNumber read;
    double value;
  } cases[] = {{"date", safeini_write_date, safeini_read_date, 45000.0},
               {"time", safeini_write_time, safeini_read_time, 0.75},
               {"datetime", safeini_write_datetime, safeini_read_datetime, 45000.25},
               {"float", safeini_write_float, safeini_read_float, -3.25}};
  for (const Case& c : cases) {
    char* error = nullptr;
    ASSERT_EQ(c.write(file_, "T", c.key, c.value, &error), SAFEINI_OK) << c.key << ": " << error;
    EXPECT_EQ(error, nullptr) << c.key;
    double read = 0;
    EXPECT_EQ(c.read(file_, "T", c.key, 1.0, &read, &error), SAFEINI_OK) << c.key;
    EXPECT_DOUBLE_EQ(read, c.value) << c.key;
    EXPECT_EQ(c.read(file_, "T", "missing", 1.0, &read, nullptr), SAFEINI_OK) << c.key;
    EXPECT_EQ(read, 1.0) << c.key;
  }
}

TEST_F(CInterface, ListsFollowDeletesAndErases) {
  for (const char* key : {"a", "b"}) {
    ASSERT_EQ(safeini_write_string(file_, "S", key, "v", nullptr), SAFEINI_OK);
  }
  ASSERT_EQ(safeini_write_int(file_, "T", "n", 7, nullptr), SAFEINI_OK);
  EXPECT_EQ(Sections(), (std::vector<std::string>{"S", "T"}));

  char* error = nullptr;
  EXPECT_EQ(safeini_delete_key(file_, "S", "a", &error), SAFEINI_OK);
  EXPECT_EQ(safeini_delete_key(file_, "S", "missing", &error), SAFEINI_OK) << "no failure";
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(Keys("S"), std::vector<std::string>{"b"});
  EXPECT_EQ(safeini_erase_section(file_, "T", &error), SAFEINI_OK);
  EXPECT_EQ(Sections(), std::vector<std::string>{"S"});

  char** names = nullptr;
  EXPECT_EQ(safeini_read_keys(file_, "S", &names, nullptr, nullptr), SAFEINI_OK)
      << "the count may be left out";
  EXPECT_EQ(Names(names, 1), std::vector<std::string>{"b"});
}

TEST_F(CInterface, HasKeyAnd64BitIntegers) {
  ASSERT_EQ(safeini_write_int64(file_, "S", "big", INT64_MIN, nullptr), SAFEINI_OK);
  int found = -1;
  EXPECT_EQ(safeini_has_key(file_, "S", "big", &found, nullptr), SAFEINI_OK);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(safeini_has_key(file_, "S", "small", &found, nullptr), SAFEINI_OK);
  EXPECT_EQ(found, 0);
  int64_t value = 0;
  EXPECT_EQ(safeini_read_int64(file_, "S", "big", 7, &value, nullptr), SAFEINI_OK);
  EXPECT_EQ(value, INT64_MIN);
  EXPECT_EQ(safeini_read_int64(file_, "S", "small", 7, &value, nullptr), SAFEINI_OK);
  EXPECT_EQ(value, 7);
  int32_t narrow = 0;
  EXPECT_EQ(safeini_read_int(file_, "S", "big", 7, &narrow, nullptr), SAFEINI_OK);
  EXPECT_EQ(narrow, 7) << "beyond 32 bits";
}

// A long value is one key to the lists, and its values come whole.
TEST_F(CInterface, KeyListsAndValueListsShowValuesNotTheirCompanions) {
  const std::string longValue(70000, 'x');
  ASSERT_EQ(safeini_write_string(file_, "S", "Big", longValue.c_str(), nullptr), SAFEINI_OK);
  ASSERT_EQ(safeini_write_string(file_, "S", "Small", "two\nlines", nullptr), SAFEINI_OK);
  EXPECT_EQ(Keys("S"), (std::vector<std::string>{"Big", "Small"}));
  char** keys = nullptr;
  char** values = nullptr;
  size_t count = 0;
  ASSERT_EQ(safeini_read_values(file_, "S", &keys, &values, &count, nullptr), SAFEINI_OK);
  EXPECT_EQ(Names(keys, count), (std::vector<std::string>{"Big", "Small"}));
  EXPECT_EQ(Names(values, count), (std::vector<std::string>{longValue, "two\r\nlines"}));
  ASSERT_EQ(safeini_read_values(file_, "Missing", &keys, &values, nullptr, nullptr), SAFEINI_OK);
  EXPECT_EQ(Names(keys, 0), std::vector<std::string>{});
  EXPECT_EQ(Names(values, 0), std::vector<std::string>{});
}

// A key group's changes reach the file together at its commit, and not at all when it is
// cancelled or its commit fails; groups do not nest.
TEST_F(CInterface, KeyGroupsWriteTogetherOrNotAtAll) {
  const std::string path = dir_.File("c.ini");
  ASSERT_EQ(safeini_write_string(file_, "S", "old", "1", nullptr), SAFEINI_OK);
  ASSERT_EQ(safeini_begin_group(file_, nullptr), SAFEINI_OK);
  EXPECT_EQ(safeini_begin_group(file_, nullptr), SAFEINI_INVALID_ARGUMENT);
  ASSERT_EQ(safeini_write_string(file_, "S", "a", "1", nullptr), SAFEINI_OK);
  ASSERT_EQ(safeini_write_int(file_, "S", "b", 2, nullptr), SAFEINI_OK);
  ASSERT_EQ(safeini_delete_key(file_, "S", "old", nullptr), SAFEINI_OK);
  EXPECT_EQ(ReadFileBytes(path), "[S]\r\nold=1\r\n") << "nothing before the commit";
  EXPECT_EQ(Keys("S"), (std::vector<std::string>{"a", "b"})) << "the group's reads see it";
  EXPECT_EQ(TryLockElsewhere(path, 0), SAFEINI_TIMEOUT) << "the group holds the lock";
  ASSERT_EQ(safeini_commit_group(file_, nullptr), SAFEINI_OK);
  EXPECT_EQ(ReadFileBytes(path), "[S]\r\na=1\r\nb=2\r\n");
  EXPECT_EQ(TryLockElsewhere(path, 0), SAFEINI_OK) << "the commit left the lock";

  ASSERT_EQ(safeini_begin_group(file_, nullptr), SAFEINI_OK);
  ASSERT_EQ(safeini_write_string(file_, "S", "c", "3", nullptr), SAFEINI_OK);
  ASSERT_EQ(safeini_cancel_group(file_, nullptr), SAFEINI_OK);
  EXPECT_EQ(ReadFileBytes(path), "[S]\r\na=1\r\nb=2\r\n");
  EXPECT_EQ(safeini_commit_group(file_, nullptr), SAFEINI_INVALID_ARGUMENT) << "none open";
  EXPECT_EQ(safeini_cancel_group(file_, nullptr), SAFEINI_INVALID_ARGUMENT) << "none open";
  EXPECT_EQ(TryLockElsewhere(path, 0), SAFEINI_OK);

  // A commit the file refuses: its directory is gone.
  safeini_file* lost = nullptr;
  const std::string lostPath = dir_.File("gone/c.ini");
  ASSERT_EQ(safeini_open(lostPath.c_str(), &lost, nullptr), SAFEINI_OK);
  ASSERT_EQ(safeini_begin_group(lost, nullptr), SAFEINI_OK);
  ASSERT_EQ(safeini_write_string(lost, "S", "k", "v", nullptr), SAFEINI_OK);
  char* error = nullptr;
  EXPECT_EQ(safeini_commit_group(lost, &error), SAFEINI_INI_ERROR);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(std::string(error).rfind("TSafeIniFile.CommitKeyGroup -> ", 0), 0u) << error;
  safeini_free(error);
  EXPECT_EQ(safeini_commit_group(lost, nullptr), SAFEINI_INVALID_ARGUMENT) << "the group ended";
  EXPECT_EQ(TryLockElsewhere(lostPath, 0), SAFEINI_OK);

  // Closing drops an open group and leaves its lock.
  ASSERT_EQ(safeini_begin_group(lost, nullptr), SAFEINI_OK);
  safeini_close(lost);
  EXPECT_EQ(TryLockElsewhere(lostPath, 0), SAFEINI_OK);
}

// With no memory left a call says so, without a message, which would need memory too.
TEST_F(CInterface, LackOfMemoryIsItsOwnStatus) {
  char* error = reinterpret_cast<char*>(&error);
  failAllocations = true;
  const safeini_status status = safeini_write_string(file_, "S", "k", "v", &error);
  failAllocations = false;
  EXPECT_EQ(status, SAFEINI_OUT_OF_MEMORY);
  EXPECT_EQ(error, nullptr);
}

// A failed call names its reason and fills no result.
TEST_F(CInterface, FailuresGiveTheirStatusAndMessageAndNoResult) {
  char* error = nullptr;
  EXPECT_EQ(safeini_write_date(file_, "S", "d", -700000.0, &error), SAFEINI_CONVERT_ERROR);
  ASSERT_NE(error, nullptr);
  safeini_free(error);

  error = nullptr;
  EXPECT_EQ(safeini_write_string(file_, "", "k", "v", &error), SAFEINI_INI_ERROR);
  ASSERT_NE(error, nullptr);
  EXPECT_NE(std::string(error).find("c.ini"), std::string::npos) << error;
  safeini_free(error);

  char** names = reinterpret_cast<char**>(&error);  // a value the call must leave
  EXPECT_EQ(safeini_read_keys(nullptr, "S", &names, nullptr, nullptr), SAFEINI_INVALID_ARGUMENT);
  EXPECT_EQ(names, reinterpret_cast<char**>(&error));
  int32_t number = 42;
  EXPECT_EQ(safeini_read_int(file_, nullptr, "k", 0, &number, nullptr), SAFEINI_INVALID_ARGUMENT);
  EXPECT_EQ(number, 42);
}

// A file another account may not read is no missing file: every read says so, where a missing
// file's reads give their defaults.
TEST_F(CInterface, ReadsOfAFileThisAccountMayNotReadAreDenied) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  const std::filesystem::path closed = dir_.Path() / "closed";
  std::filesystem::create_directory(closed);
  ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(closed.c_str(), 0700), 0);
  const std::string secret = dir_.File("secret.ini"), behind = (closed / "c.ini").string();
  for (const std::string& path : {secret, behind}) WriteFileBytes(path, "[S]\r\nk=v\r\n");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);

  using Read = int (*)(safeini_file*);
  const Read reads[] = {
      [](safeini_file* f) {
        char* value = nullptr;
        return static_cast<int>(safeini_read_string(f, "S", "k", "d", &value, nullptr, nullptr));
      },
      [](safeini_file* f) {
        int32_t value = 0;
        return static_cast<int>(safeini_read_int(f, "S", "k", 5, &value, nullptr));
      },
      [](safeini_file* f) {
        double value = 0;
        return static_cast<int>(safeini_read_float(f, "S", "k", 0.5, &value, nullptr));
      },
      [](safeini_file* f) {
        char** names = nullptr;
        return static_cast<int>(safeini_read_sections(f, &names, nullptr, nullptr));
      },
      [](safeini_file* f) {
        char** names = nullptr;
        return static_cast<int>(safeini_read_keys(f, "S", &names, nullptr, nullptr));
      }};
  for (std::size_t i = 0; i < std::size(reads); ++i) {
    for (const std::string& path : {secret, behind}) {
      EXPECT_EQ(ReadAsAnotherAccount(path, reads[i]), SAFEINI_ACCESS_DENIED) << i << " " << path;
    }
    EXPECT_EQ(ReadAsAnotherAccount(dir_.File("missing.ini"), reads[i]), SAFEINI_OK) << i;
  }
  // The message names the file and the reason.
  EXPECT_EQ(ReadAsAnotherAccount(secret,
                                 [&](safeini_file* f) {
                                   char* value = nullptr;
                                   char* error = nullptr;
                                   const std::string expected =
                                       "TSafeIniFile.ReadString -> Permission denied -> Unable "
                                       "to read " +
                                       secret;
                                   return safeini_read_string(f, "S", "k", "", &value, nullptr,
                                                              &error) == SAFEINI_ACCESS_DENIED &&
                                                  !value && error && error == expected
                                              ? 0
                                              : 1;
                                 }),
            0);
  // Once it may read the file, it reads the key.
  ASSERT_EQ(chmod(secret.c_str(), 0644), 0);
  EXPECT_EQ(ReadAsAnotherAccount(secret, reads[0]), SAFEINI_OK);
}

// A key the file refuses to lose is no key deleted: the call fails and the key stays.
TEST_F(CInterface, ADeleteTheFileRefusesFails) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
  const std::string path = dir_.File("shared.ini");
  WriteFileBytes(path, "[S]\r\nk=v\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  auto deleting = [](const char* key) {
    return [key](safeini_file* f) {
      char* error = nullptr;
      const safeini_status status = safeini_delete_key(f, "S", key, &error);
      const bool named = status == SAFEINI_OK ? !error : error && std::strstr(error, "shared.ini");
      safeini_free(error);
      return named ? static_cast<int>(status) : 97;
    };
  };
  EXPECT_EQ(ReadAsAnotherAccount(path, deleting("k")), SAFEINI_INI_ERROR);
  EXPECT_EQ(ReadFileBytes(path), "[S]\r\nk=v\r\n");
  EXPECT_EQ(ReadAsAnotherAccount(path, deleting("missing")), SAFEINI_OK) << "nothing to delete";
}

// Closing an object gives up the entries of the lock it made and its caller did not.
TEST_F(CInterface, CloseGivesUpTheLockTheObjectEntered) {
  const std::string path = dir_.File("c.ini");
  ASSERT_EQ(safeini_enter_lock(file_, nullptr), SAFEINI_OK);
  ASSERT_EQ(safeini_enter_lock(file_, nullptr), SAFEINI_OK);
  EXPECT_EQ(TryLockElsewhere(path, 0), SAFEINI_TIMEOUT);
  safeini_close(file_);
  file_ = nullptr;
  EXPECT_EQ(TryLockElsewhere(path, 0), SAFEINI_OK);
}

// A leave that matches no entry of the calling thread fails and releases nothing.
TEST_F(CInterface, LeavingALockNotHeldFailsAndReleasesNothing) {
  const std::string path = dir_.File("c.ini");
  char* error = nullptr;
  EXPECT_EQ(safeini_leave_lock(file_, &error), SAFEINI_NOT_LOCKED) << "never entered";
  ASSERT_NE(error, nullptr);
  EXPECT_NE(std::string(error).find(path), std::string::npos) << error;
  safeini_free(error);

  ASSERT_EQ(safeini_enter_lock(file_, nullptr), SAFEINI_OK);
  std::thread([&] { EXPECT_EQ(safeini_leave_lock(file_, nullptr), SAFEINI_NOT_LOCKED); }).join();
  EXPECT_EQ(TryLockElsewhere(path, 0), SAFEINI_TIMEOUT) << "another thread released it";
  EXPECT_EQ(safeini_leave_lock(file_, nullptr), SAFEINI_OK);
  EXPECT_EQ(safeini_leave_lock(file_, nullptr), SAFEINI_NOT_LOCKED) << "one more than entered";
  EXPECT_EQ(TryLockElsewhere(path, 0), SAFEINI_OK);
}

// A bounded wait gives up when the holder keeps the lock, and takes it when the holder leaves.
TEST_F(CInterface, ABoundedWaitEndsWithTheLockOrATimeout) {
  const std::string path = dir_.File("c.ini");
  ASSERT_EQ(safeini_try_enter_lock(file_, 0, nullptr), SAFEINI_OK);
  EXPECT_EQ(TryLockElsewhere(path, 100), SAFEINI_TIMEOUT);
  std::future<int> waiter =
      std::async(std::launch::async, [&] { return TryLockElsewhere(path, 60000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(safeini_leave_lock(file_, nullptr), SAFEINI_OK);
  EXPECT_EQ(waiter.get(), SAFEINI_OK);

  safeini_file* other = nullptr;
  ASSERT_EQ(safeini_open(path.c_str(), &other, nullptr), SAFEINI_OK);
  ASSERT_EQ(safeini_enter_lock(other, nullptr), SAFEINI_OK);
  char* error = nullptr;
  std::thread([&] {
    EXPECT_EQ(safeini_try_enter_lock(file_, 10, &error), SAFEINI_TIMEOUT) << "another thread";
  }).join();
  ASSERT_NE(error, nullptr);
  EXPECT_NE(std::string(error).find(path), std::string::npos) << error;
  safeini_free(error);
  safeini_close(other);
}

// With no descriptor left for the lock, entering it fails with the reason; once there is one,
// it succeeds.
TEST_F(CInterface, EnteringFailsWhenNoLockCanBeMade) {
  const std::string path = dir_.File("other.ini");
  EXPECT_EQ(InChildProcess([&] {
              // A lock used and an error raised first, so that the sanitizers have looked at
              // their types while they still had descriptors to do it with.
              if (safeini_enter_lock(file_, nullptr) != SAFEINI_OK ||
                  safeini_leave_lock(file_, nullptr) != SAFEINI_OK ||
                  safeini_write_string(file_, "", "k", "v", nullptr) != SAFEINI_INI_ERROR) {
                return 89;
              }
              const int next = dup(0);
              close(next);
              rlimit limit{};
              getrlimit(RLIMIT_NOFILE, &limit);
              const rlimit reached{static_cast<rlim_t>(next), limit.rlim_max};
              if (setrlimit(RLIMIT_NOFILE, &reached) != 0) return 90;
              safeini_file* file = nullptr;
              if (safeini_open(path.c_str(), &file, nullptr) != SAFEINI_OK) return 91;
              char* error = nullptr;
              if (safeini_enter_lock(file, &error) != SAFEINI_ERROR || !error ||
                  !std::strstr(error, "Too many open files")) {
                return 92;
              }
              safeini_free(error);
              setrlimit(RLIMIT_NOFILE, &limit);
              const bool entered = safeini_enter_lock(file, nullptr) == SAFEINI_OK;
              safeini_close(file);
              return entered ? 0 : 93;
            }),
            0);
}

// A file larger than the library reads is an error of the file, with its message, no lack of
// memory.
TEST_F(CInterface, AFileTooLargeIsAnErrorOfTheFile) {
  const std::string path = dir_.File("c.ini");
  WriteFileBytes(path, "[S]\r\nk=v\r\n");
  ASSERT_EQ(truncate(path.c_str(), (off_t{256} << 20) + 1), 0);
  char* value = nullptr;
  char* error = nullptr;
  EXPECT_EQ(safeini_read_string(file_, "S", "k", "", &value, nullptr, &error), SAFEINI_INI_ERROR);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(std::string(error),
            "TSafeIniFile.ReadString -> File too large -> Unable to read " + path);
  EXPECT_EQ(value, nullptr);
  safeini_free(error);
}

}  // namespace
