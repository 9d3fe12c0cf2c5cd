// The C interface as a C program calls it: every call, the statuses it promises, and what it
// leaves alone when it fails.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "safeini/safeini.h"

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
