// The typed commands of safeini, run in-process: values given and printed in the forms the
// file keeps, and wrong values refused before the file is touched.
#include <gtest/gtest.h>

#include "RunCommand.h"
#include "SettingsFixture.h"
#include "classlib/FloatConversions.h"

namespace {

// Calls the typed commands through RunCommand in the test's own process, so wrong values surface
// as C++ exceptions instead of exit statuses. Values go in as a user would type them; the raw key
// in the file and the printed text are then compared with the one fixed form. Unreadable stored
// text is planted directly, since the set commands would refuse it.
class TypedCommands : public SettingsFixture {
 protected:
  std::string Run(const std::string& name, const std::vector<std::string>& args) {
    return RunCommand(name, args);
  }
};

TEST_F(TypedCommands, SetStoresTheFixedFormAndGetPrintsIt) {
  // A midnight time is left out of a datetime. Floats keep 15 significant digits: 1000000000000005
  // has 16, so its last digit is rounded away, giving 1.00000000000001E15.
  const struct {
    const char* type;
    const char* given;
    const char* stored;
  } cases[] = {
      {"date", "5.3.2024", "05.03.2024"},
      {"time", "1:05 PM", "13:05:00.000"},
      {"datetime", "5.3.2024 13:05:09.042", "05.03.2024 13:05:09.042"},
      {"datetime", "05.03.2024 00:00", "05.03.2024"},
      {"float", " -2.5e3 ", "-2500"},
      {"float", "1000000000000005", "1.00000000000001E15"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(std::string("set-") + c.type, {path, "S", c.type, c.given}), "");
    EXPECT_EQ(RawKey("S", c.type), c.stored);
    EXPECT_EQ(Run(std::string("get-") + c.type, {path, "S", c.type, c.given}),
              std::string(c.stored) + "\n");
  }
}

TEST_F(TypedCommands, GetPrintsTheDefaultInTheWrittenForm) {
  // February has no 31st, so the stored text cannot be read as a date, and the default is printed
  // as if the key were absent.
  SetRawKey("S", "Unreadable", "31.02.2024");
  EXPECT_EQ(Run("get-date", {path, "S", "Unreadable", "1.1.2000"}), "01.01.2000\n");
  EXPECT_EQ(Run("get-date", {path, "S", "Absent", "1.1.2000"}), "01.01.2000\n");
  EXPECT_EQ(Run("get-time", {path, "S", "Absent", "7:5"}), "07:05:00.000\n");
  // A time without a date falls on day zero of TDateTime, 30.12.1899.
  EXPECT_EQ(Run("get-datetime", {path, "S", "Absent", "13:05"}), "30.12.1899 13:05:00.000\n");
  EXPECT_EQ(Run("get-float", {path, "S", "Absent", "1e15"}), "1E15\n");
}

TEST_F(TypedCommands, ValuesThatDoNotReadAreUsageErrors) {
  // The get commands are here because their DEFAULT is checked just as strictly as a value to be
  // stored.
  for (const auto& [command, value] : {std::pair{"set-date", "31.02.2024"},
                                       {"set-time", "24:00"},
                                       {"set-datetime", "x"},
                                       {"set-float", "1,5"},
                                       {"set-float", "1E400"},
                                       {"get-date", "05.03."},
                                       {"get-float", "NAN"}}) {
    EXPECT_THROW(Run(command, {path, "S", "K", value}), cli::UsageError) << command << value;
  }
  EXPECT_EQ(FileText(), "") << "nothing was written";
}

TEST_F(TypedCommands, StoredNumbersBeyondADoubleFail) {
  // Unlike an unreadable date, a number that is well formed but too large is not replaced by the
  // default; it raises EOverflow.
  SetRawKey("S", "Huge", "-1E400");
  EXPECT_THROW(Run("get-float", {path, "S", "Huge", "0"}), EOverflow);
}

}  // namespace
