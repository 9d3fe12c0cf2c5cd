// Typed values of a settings file: the texts stored, the texts read back, the caller's
// default for what does not read, and the error contexts.
#include <gtest/gtest.h>

#include <stdexcept>

#include "DateTimes.h"
#include "FaultyProfile.h"
#include "SettingsFixture.h"
#include "SystemCodes.h"
#include "classlib/DateTimeConversions.h"
#include "classlib/FloatConversions.h"
#include "classlib/FormatSettings.h"
#include "os/SystemErrors.h"

namespace {

using ReadOperation = double (TSafeIniFile::*)(const std::string&, const std::string&, double);
using WriteOperation = void (TSafeIniFile::*)(const std::string&, const std::string&, double);

// None of the texts stored by these tests reads as this value, so a result equal to it shows that
// the default was returned.
constexpr double kDefault = -12345.678;

// The name has to match the ending of the two method names: the write-error test appends it to
// "TSafeIniFile.Write" to build the expected context, and the read-back test uses it as the key.
struct TypedOperations {
  const char* name;
  ReadOperation read;
  WriteOperation write;
};

const TypedOperations kOperations[] = {
    {"Date", &TSafeIniFile::ReadDate, &TSafeIniFile::WriteDate},
    {"DateTime", &TSafeIniFile::ReadDateTime, &TSafeIniFile::WriteDateTime},
    {"Float", &TSafeIniFile::ReadFloat, &TSafeIniFile::WriteFloat},
    {"Time", &TSafeIniFile::ReadTime, &TSafeIniFile::WriteTime},
};

class TypedValues : public SettingsFixture {
 protected:
  // Gives the message of an Exception, derived classes included. Anything else thrown passes on to
  // the test framework, and a call that does not throw gives a text that matches none of the
  // expected messages.
  template <class Operation>
  std::string MessageOf(Operation operation) {
    try {
      operation();
    } catch (const Exception& error) {
      return error.Message();
    }
    return "no error";
  }

  // Member initialisers run before SetUp, so the fixture's path has to be set by the end of the
  // base class's constructor.
  TSafeIniFile file{path};
};

// Checks the stored text itself rather than a value read back, so an error shared by the writing
// and the reading side cannot hide.
TEST_F(TypedValues, StoreTheFixedForms) {
  const TDateTime afternoon = At(2024, 3, 5, 13, 5, 9, 42);
  // WriteDateTime leaves out the time at midnight. The row with 250 ms past midnight also expects
  // the date alone, so those milliseconds are not kept, and 0.4 ms before midnight has to give
  // 05.03.2024, not the day before. Large and small numbers take an exponent without plus sign or
  // padding, as in 1E15 and 1E-5.
  const struct {
    WriteOperation write;
    double value;
    const char* stored;
  } cases[] = {
      {&TSafeIniFile::WriteDate, afternoon, "05.03.2024"},
      {&TSafeIniFile::WriteTime, afternoon, "13:05:09.042"},
      {&TSafeIniFile::WriteDateTime, afternoon, "05.03.2024 13:05:09.042"},
      {&TSafeIniFile::WriteDateTime, At(2024, 3, 5), "05.03.2024"},
      {&TSafeIniFile::WriteDateTime, At(2024, 3, 5, 0, 0, 0, 250), "05.03.2024"},
      {&TSafeIniFile::WriteDateTime, PlusMs(At(2024, 3, 5), -0.4), "05.03.2024"},
      {&TSafeIniFile::WriteTime, At(2024, 1, 1, 0, 0, 7, 5), "00:00:07.005"},
      {&TSafeIniFile::WriteFloat, 0.1, "0.1"},
      {&TSafeIniFile::WriteFloat, 1e15, "1E15"},
      {&TSafeIniFile::WriteFloat, 0.00001, "1E-5"},
      {&TSafeIniFile::WriteFloat, 0.0, "0"},
      {&TSafeIniFile::WriteFloat, -2500.0, "-2500"},
  };
  for (const auto& c : cases) {
    (file.*c.write)("S", "K", c.value);
    EXPECT_EQ(RawKey("S", "K"), c.stored);
  }
}

TEST_F(TypedValues, ReadTheStoredTextsOrGiveTheDefault) {
  // A date without a year takes the current one, and a two-digit year the current century: in 2031
  // the text 05.03.24 gives 2031 / 100 * 100 + 24 = 2024.
  const int year = CurrentYear();
  // Times read alone fall on day zero, 30.12.1899. Before that day the time counts away from zero:
  // 29.12.1899 is -1 and 06:00 is a quarter of a day, which makes -1.25 and not -0.75. A number
  // too small for a double reads as 0, while INF gives the default.
  const struct {
    const char* stored;
    ReadOperation read;
    double value;
  } cases[] = {
      {"05.03.2024", &TSafeIniFile::ReadDate, At(2024, 3, 5)},
      {"5.3.2024", &TSafeIniFile::ReadDate, At(2024, 3, 5)},
      {"05.03.2024.", &TSafeIniFile::ReadDate, At(2024, 3, 5)},
      {"05 . 03 . 2024", &TSafeIniFile::ReadDate, At(2024, 3, 5)},
      {"05.03", &TSafeIniFile::ReadDate, At(year, 3, 5)},
      {"05.03.24", &TSafeIniFile::ReadDate, At(year / 100 * 100 + 24, 3, 5)},
      {"05.03.", &TSafeIniFile::ReadDate, kDefault},
      {"2024-03-05", &TSafeIniFile::ReadDate, kDefault},
      {"31.02.2024", &TSafeIniFile::ReadDate, kDefault},
      {"05.03.2024 13:05:09.042", &TSafeIniFile::ReadDate, kDefault},
      {"13:05", &TSafeIniFile::ReadTime, At(1899, 12, 30, 13, 5)},
      {"1:05 PM", &TSafeIniFile::ReadTime, At(1899, 12, 30, 13, 5)},
      {"00:00:07.005", &TSafeIniFile::ReadTime, At(1899, 12, 30, 0, 0, 7, 5)},
      {"13:", &TSafeIniFile::ReadTime, kDefault},
      {"24:00", &TSafeIniFile::ReadTime, kDefault},
      {"05.03.2024 13:05:09.042", &TSafeIniFile::ReadTime, kDefault},
      {"05.03.2024 13:05:09.042", &TSafeIniFile::ReadDateTime, At(2024, 3, 5, 13, 5, 9, 42)},
      {"13:05:09.042", &TSafeIniFile::ReadDateTime, At(1899, 12, 30, 13, 5, 9, 42)},
      {"05.03.2024", &TSafeIniFile::ReadDateTime, At(2024, 3, 5)},
      {"29.12.1899 06:00:00.000", &TSafeIniFile::ReadDateTime, -1.25},
      {"31.02.2024 13:05", &TSafeIniFile::ReadDateTime, kDefault},
      {"-2.5e3", &TSafeIniFile::ReadFloat, -2500.0},
      {"1,5", &TSafeIniFile::ReadFloat, kDefault},
      {"1E-400", &TSafeIniFile::ReadFloat, 0.0},
      {"INF", &TSafeIniFile::ReadFloat, kDefault},
  };
  for (const auto& c : cases) {
    // Puts the text in place without the typed writes, so forms they do not produce, such as
    // 5.3.2024 or 1:05 PM, can be tried as well.
    SetRawKey("S", "K", c.stored);
    EXPECT_EQ((file.*c.read)("S", "K", kDefault), c.value) << c.stored;
    EXPECT_EQ(RawKey("S", "K"), c.stored) << "a read leaves the text as it was";
  }
}

TEST_F(TypedValues, NumbersKeepTheirBlanksWhenQuoted) {
  // The outer quotes belong to the stored text. The blanks inside them must not keep the number
  // from being read.
  SetRawKey("S", "K", "\" -2.5e3 \"");
  EXPECT_EQ(file.ReadFloat("S", "K", kDefault), -2500.0);
}

TEST_F(TypedValues, AbsentKeysAndEmptyTextsGiveTheDefault) {
  // Makes section S exist, so the reads below meet a missing key, a missing section and a key that
  // is present but empty.
  SetRawKey("S", "Empty", "");
  for (const auto& operation : kOperations) {
    EXPECT_EQ((file.*operation.read)("S", "Absent", kDefault), kDefault) << operation.name;
    EXPECT_EQ((file.*operation.read)("Absent", "Absent", kDefault), kDefault) << operation.name;
    EXPECT_EQ((file.*operation.read)("S", "Empty", kDefault), kDefault) << operation.name;
  }
}

TEST_F(TypedValues, WrittenValuesReadBack) {
  // Has both a date and a time part, so each operation shows which part it keeps.
  const TDateTime value = At(2024, 3, 5, 13, 5, 9, 42);
  for (const auto& operation : kOperations) {
    (file.*operation.write)("S", operation.name, value);
  }
  EXPECT_EQ(file.ReadDate("S", "Date", kDefault), At(2024, 3, 5));
  // The stored form goes down to milliseconds and the value has no finer part, so it comes back
  // exactly.
  EXPECT_EQ(file.ReadDateTime("S", "DateTime", kDefault), value);
  EXPECT_EQ(file.ReadTime("S", "Time", kDefault), At(1899, 12, 30, 13, 5, 9, 42));
  // The number is stored with 15 significant digits: 13:05:09.042 is 0.54524354166... of a day,
  // which is rounded to 0.5452435417 after the five digits of the day number.
  EXPECT_EQ(file.ReadFloat("S", "Float", kDefault), 45356.5452435417);
  // Neither half of a date-time reads as a date or a time alone.
  EXPECT_EQ(file.ReadDate("S", "DateTime", kDefault), kDefault);
  EXPECT_EQ(file.ReadTime("S", "DateTime", kDefault), kDefault);
}

TEST_F(TypedValues, OverflowIsChainedWithTheReadsName) {
  // Lies above the largest double, about 1.8E308. Unlike a text that is no number, it raises an
  // error instead of giving the default.
  SetRawKey("S", "K", "1E400");
  try {
    file.ReadFloat("S", "K", kDefault);
    // Without this the test would pass when nothing is thrown.
    ADD_FAILURE() << "1E400 read";
  } catch (const EOverflow& error) {
    EXPECT_EQ(error.Message(), "TSafeIniFile.ReadFloat -> Floating point overflow");
  }
}

TEST_F(TypedValues, ArgumentErrorsOfReadsAreChainedOnceOnly) {
  for (const auto& operation : kOperations) {
    // The whole message is compared, so a second context such as "TSafeIniFile.ReadDate -> " in
    // front would fail here.
    EXPECT_EQ(MessageOf([&] { (file.*operation.read)("", "K", kDefault); }),
              "TSafeIniFile.ReadString -> Не указано название секции. Имя файла: " + path);
    EXPECT_EQ(MessageOf([&] { (file.*operation.read)("S", "", kDefault); }),
              "TSafeIniFile.ReadString -> Не указано название переменной. Имя файла: " + path);
    // The message does not show the class of the error, so that is checked by a call of its own.
    EXPECT_THROW((file.*operation.read)("", "K", kDefault), EIniFileException);
  }
}

TEST_F(TypedValues, FailingReadsPassUnchanged) {
  FaultyProfile profile;
  // With code 0 the expected message has no system text between the context and "Unable to read".
  // A failed read must not be taken for an absent key and answered with the default.
  profile.FailNext(FaultyProfile::Target::Reads, 0);
  EXPECT_EQ(MessageOf([&] { file.ReadDate("S", "K", kDefault); }),
            "TSafeIniFile.ReadString -> Unable to read " + path);
}

TEST_F(TypedValues, WriteErrorsAreChainedWithTheWritesName) {
  for (const auto& operation : kOperations) {
    // Contexts run from the outermost call inwards: the typed write, then WriteString, then the
    // cause. Reads differ in that they add no context of their own for these errors.
    const std::string context = std::string("TSafeIniFile.Write") + operation.name;
    EXPECT_EQ(
        MessageOf([&] { (file.*operation.write)("", "K", 1.5); }),
        context + " -> TSafeIniFile.WriteString -> Не указано название секции. Имя файла: " + path);
    FaultyProfile profile;
    profile.FailNext(FaultyProfile::Target::KeyWrites, codes::kDiskFull);
    // 1.5 can be written by each operation, as a date-time it is 31.12.1899 12:00, so formatting
    // succeeds and the error comes from storing the text.
    EXPECT_EQ(MessageOf([&] { (file.*operation.write)("S", "K", 1.5); }),
              context + " -> TSafeIniFile.WriteString -> " + os::SystemErrorText(codes::kDiskFull) +
                  " -> Unable to write to " + path);
  }
}

TEST_F(TypedValues, ValuesOutsideTheCalendarAreNotWritten) {
  try {
    // The value fails while it is turned into text, before WriteString is called. That is why the
    // message holds a single context and the key stays absent.
    file.WriteDate("S", "K", 1e20);
    ADD_FAILURE() << "1E20 written";
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.Message(), "TSafeIniFile.WriteDate -> Date and time out of range: 1E20");
  }
  EXPECT_EQ(RawKey("S", "K"), "<absent>");
}

// The base class keeps typed values in the user's locale's forms (on Linux the C locale's),
// and they read back there too.
TEST_F(TypedValues, PlainIniFilesUseTheLocalesForms) {
  // Opened on the same path as the fixture's file, so RawKey shows what this object writes.
  TIniFile plain(path);
  const TDateTime afternoon = At(2024, 3, 5, 13, 5, 9, 42);
  plain.WriteDate("S", "Date", afternoon);
  plain.WriteTime("S", "Time", afternoon);
  plain.WriteDateTime("S", "DateTime", afternoon);
  plain.WriteFloat("S", "Float", -0.00001);
#ifdef _WIN32
  // The user's own forms: the tests run with the Russian ones.
  const TFormatSettings locale = UserLocaleFormatSettings();
  EXPECT_EQ(RawKey("S", "Date"), DateToStr(afternoon, locale));
  EXPECT_EQ(RawKey("S", "Time"), TimeToStr(afternoon, locale));
  // A short date without "yyyy" stores only 24, and reading it back then puts the current century
  // in front.
  const bool fullYear = locale.ShortDateFormat.find("yyyy") != std::string::npos;
  const int year = fullYear ? 2024 : CurrentYear() / 100 * 100 + 24;
#else
  EXPECT_EQ(RawKey("S", "Date"), "03/05/24");
  EXPECT_EQ(RawKey("S", "Time"), "13:05:09");
  EXPECT_EQ(RawKey("S", "DateTime"), "03/05/24 13:05:09");
  const int year = CurrentYear() / 100 * 100 + 24;
#endif
  // This text has no decimal separator, so one expectation holds for locales with a comma and with
  // a point.
  EXPECT_EQ(RawKey("S", "Float"), "-1E-5");
  EXPECT_EQ(plain.ReadDate("S", "Date", kDefault), At(year, 3, 5));
  // The locale's time form has no milliseconds, so the 42 ms written are gone when the value is
  // read back.
  EXPECT_EQ(plain.ReadTime("S", "Time", kDefault), At(1899, 12, 30, 13, 5, 9));
  EXPECT_EQ(plain.ReadDateTime("S", "DateTime", kDefault), At(year, 3, 5, 13, 5, 9));
  EXPECT_EQ(plain.ReadFloat("S", "Float", kDefault), -0.00001);
  EXPECT_EQ(plain.ReadDate("S", "Time", kDefault), kDefault);
  EXPECT_EQ(plain.ReadFloat("S", "Absent", kDefault), kDefault);
}

// Stands in its own string operations, to show which ones the typed operations use.
class ScriptedIniFile : public TSafeIniFile {
 public:
  using TSafeIniFile::TSafeIniFile;

  // Ignores section, key and default: one text answers for all of them, so a test sets storedText
  // to choose what a typed read gets.
  std::string ReadString(const std::string&, const std::string&, const std::string&) override {
    if (failWith) throw std::runtime_error(failWith);
    return storedText;
  }
  void WriteString(const std::string&, const std::string&, const std::string& value) override {
    if (failWith) throw std::runtime_error(failWith);
    storedText = value;
  }

  std::string storedText;
  // Null lets both operations work; any other value makes both throw it as a std::runtime_error, a
  // class that the typed operations do not add a context to.
  const char* failWith = nullptr;
};

TEST_F(TypedValues, GoThroughTheObjectsOwnStringOperations) {
  ScriptedIniFile scripted(path);
  scripted.WriteFloat("S", "K", 0.5);
  EXPECT_EQ(scripted.storedText, "0.5");
  scripted.storedText = "05.03.2024";
  EXPECT_EQ(scripted.ReadDate("S", "K", kDefault), At(2024, 3, 5));
  // The file would hold a key by now if WriteFloat had stored its text by another way than the
  // overridden WriteString.
  EXPECT_EQ(FileText(), "") << "nothing reached the file";

  // Errors of classes other than Exception pass unchanged.
  scripted.failWith = "not an Exception";
  for (const auto& operation : kOperations) {
    EXPECT_THROW((scripted.*operation.read)("S", "K", kDefault), std::runtime_error);
    EXPECT_THROW((scripted.*operation.write)("S", "K", 1.5), std::runtime_error);
  }
}

}  // namespace
