// The settings-file object: argument checks, error context, name lists, flushing, integers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "FaultyProfile.h"
#include "SettingsFixture.h"
#include "SystemCodes.h"
#include "os/SystemErrors.h"
#include "settings/StoredForm.h"

namespace {

using Target = FaultyProfile::Target;

class SettingsFile : public SettingsFixture {};

// Errors of other classes are not caught here and fail the calling test. When nothing is thrown,
// the marker text is returned, so a comparison with an expected message fails readably.
std::string MessageOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const EIniFileException& error) {
    return error.Message();
  }
  return "<no EIniFileException>";
}

TEST_F(SettingsFile, EmptyNamesAreRefusedBeforeTheFileIsTouched) {
  const std::string section = "Не указано название секции. Имя файла: " + path;
  const std::string key = "Не указано название переменной. Имя файла: " + path;
  FaultyProfile profile;
  TSafeIniFile file(path);
  TStringList list;
  // With both names empty the section is reported, so it is checked before the key.
  struct Case {
    std::function<void()> operation;
    std::string message;
  } cases[] = {
      {[&] { file.ReadString("", "K", ""); }, "TSafeIniFile.ReadString -> " + section},
      {[&] { file.ReadString("", "", ""); }, "TSafeIniFile.ReadString -> " + section},
      {[&] { file.ReadString("S", "", ""); }, "TSafeIniFile.ReadString -> " + key},
      {[&] { file.WriteString("", "K", "v"); }, "TSafeIniFile.WriteString -> " + section},
      {[&] { file.WriteString("S", "", "v"); }, "TSafeIniFile.WriteString -> " + key},
      {[&] { file.DeleteKey("", "K"); }, "TSafeIniFile.DeleteKey -> " + section},
      {[&] { file.DeleteKey("S", ""); }, "TSafeIniFile.DeleteKey -> " + key},
      {[&] { file.EraseSection(""); }, "TSafeIniFile.EraseSection -> " + section},
      {[&] { file.ReadSection("", list); }, "TSafeIniFile.ReadSection -> " + section},
      {[&] { file.ReadSectionValues("", list); }, "TSafeIniFile.ReadSectionValues -> " + section},
      // Inherited operations carry the context of the operation they are built on.
      {[&] { file.ReadInt("", "K", 0); }, "TSafeIniFile.ReadString -> " + section},
      {[&] { file.WriteInt("S", "", 1); }, "TSafeIniFile.WriteString -> " + key},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageOf(c.operation), c.message);
  // The counters show that the refusal comes before any call to the profile functions, not from an
  // error they return.
  EXPECT_EQ(profile.Attempts(Target::Reads), 0);
  EXPECT_EQ(profile.Attempts(Target::KeyWrites), 0);
  EXPECT_EQ(profile.Attempts(Target::SectionErases), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Names that the profile functions would write into lines reading back as something else.
struct UnstorableName {
  std::string section, key, reason;
};
// The reason quotes the name with line breaks and zero bytes escaped, as \n, \r and \0, while a
// tab or the end-of-file mark appears as the raw byte. The key " ;x" is refused in spite of its
// leading blank, because blanks before a line's first character do not keep it from being a
// comment.
const UnstorableName kUnstorableNames[] = {
    {"S", "a=b", "Название переменной не может содержать знак \"=\": \"a=b\""},
    {"S", "a\nb", "Название переменной не может содержать перевод строки: \"a\\nb\""},
    {"S", "a\r", "Название переменной не может содержать перевод строки: \"a\\r\""},
    {"S\r\nT", "K", "Название секции не может содержать перевод строки: \"S\\r\\nT\""},
    {" \t", "K", "Название секции не может состоять из пробелов: \" \t\""},
    {"S", "  ", "Название переменной не может состоять из пробелов: \"  \""},
    // The DOS end-of-file mark is a blank to the profile functions.
    {"S", "\x1A", "Название переменной не может состоять из пробелов: \"\x1A\""},
    {"S", "[x",
     "Название переменной не может начинаться со знака \"[\" (строка файла станет заголовком "
     "секции): \"[x\""},
    {"S", " ;x",
     "Название переменной не может начинаться со знака \";\" (строка файла станет "
     "комментарием): \" ;x\""},
    {"S", std::string("a\0b", 3), "Название переменной не может содержать нулевой байт: \"a\\0b\""},
};

TEST_F(SettingsFile, NamesTheFileCannotHoldAreRefusedWithTheReason) {
  // An existing key gives the file contents to compare, so a refused write that still changed
  // something would show.
  SetRawKey("S", "K", "before");
  const std::string before = FileText();
  FaultyProfile profile;
  TSafeIniFile file(path);
  for (const auto& name : kUnstorableNames) {
    EXPECT_EQ(MessageOf([&] { file.WriteString(name.section, name.key, "v"); }),
              "TSafeIniFile.WriteString -> " + name.reason + ". Имя файла: " + path);
  }
  EXPECT_EQ(profile.Attempts(Target::KeyWrites), 0);
  EXPECT_EQ(FileText(), before);
}

// Why they are refused: the profile functions alone write none that reads back as a key of its
// section (or, like our engine for a line break, refuse it with a bare "Invalid argument").
TEST_F(SettingsFile, RefusedNamesWouldNotReadBack) {
  for (const auto& name : kUnstorableNames) {
    // Windows crashes on a name that is empty once trimmed; a zero byte ends the name.
    if (name.reason.find("пробел") != std::string::npos ||
        name.reason.find("нулевой") != std::string::npos) {
      // The rows to skip are found by words in their Russian reasons, so rewording a reason can
      // change which names are tried. Four of the ten rows are skipped: three blank names and the
      // one with a zero byte.
      continue;
    }
    try {
      // A value with ']' in it turns a line that begins with '[' into a header.
      SetRawKey(name.section, name.key, "v]");
    } catch (const EIniFileException&) {
      // A refusal by the profile functions themselves also proves the point: the name was not
      // stored.
      continue;
    }
    // A lookup of the exact name may still find the line; the section's key list does not.
    TIniFile plain(path);
    // For "a=b" the line becomes "a=b=v]", which is listed as key "a", not "a=b". So a name counts
    // as stored only if its value reads back and the list shows it.
    TStringList keys;
    plain.ReadSection(name.section, keys);
    const bool listed = std::find(keys.begin(), keys.end(), name.key) != keys.end();
    EXPECT_FALSE(RawKey(name.section, name.key) == "v]" && listed) << name.reason;
    // The next row must start without a file, or lines left by this one could be taken for its
    // own.
    std::filesystem::remove(path);
  }
}

// Names near those refused that the profile functions store and give back as they are.
TEST_F(SettingsFile, UnusualNamesThatTheFileHoldsAreWrittenAndReadBack) {
  // A section name stands inside brackets, so ";s" or "=" does no harm there, though a key may not
  // begin with ';' or contain '='.
  TSafeIniFile file(path);
  const std::pair<std::string, std::string> names[] = {
      {"S", "#x"},  {"S", "x]"},   {"S", "]x"},   {"S", "a;b"}, {"S", "\"q\""},
      {"S", "'q'"}, {"S", "a\tb"}, {"S", "Ключ"}, {"S", "x["},  {"[a]", "K"},
      {"a]b", "K"}, {";s", "K"},   {"#s", "K"},   {"=", "K"},   {"s[", "K"},
  };
  // All pairs are written before any is read, and each value spells out its own pair, so two names
  // that fell together would show as a wrong value.
  for (const auto& [section, key] : names) {
    file.WriteString(section, key, section + "/" + key);
  }
  for (const auto& [section, key] : names) {
    EXPECT_EQ(file.ReadString(section, key, "<absent>"), section + "/" + key) << section << key;
  }
}

TEST_F(SettingsFile, RefusedSectionEraseIsReported) {
  SetRawKey("S", "K", "v");
  FaultyProfile profile;
  profile.FailNext(Target::SectionErases, codes::kAccessDenied);
  TSafeIniFile file(path);
  // The message runs from the outside in: the operation, the system's reason, then the file that
  // could not be written.
  EXPECT_EQ(MessageOf([&] { file.EraseSection("S"); }),
            "TSafeIniFile.EraseSection -> " + os::SystemErrorText(codes::kAccessDenied) +
                " -> Unable to write to " + path);
  EXPECT_EQ(RawKey("S", "K"), "v");
}

TEST_F(SettingsFile, ErrorsOfOtherClassesPassUnchanged) {
  // Reads throw something that is not derived from Exception. The write override merely reports
  // success, so it adds no failure of its own.
  class Broken : public os::ProfileStorage {
    std::uint32_t GetPrivateProfileStringA(const char*, const char*, const char*, char*,
                                           std::uint32_t, const char*) override {
      throw std::runtime_error("not an Exception");
    }
    bool WritePrivateProfileStringA(const char*, const char*, const char*,
                                    const char*) override {
      return true;
    }
  } broken;
  // Declared before the file object, so it is destroyed after it, and the object's destructor
  // still meets this storage.
  os::ScopedProfile installed(broken);
  TSafeIniFile file(path);
  try {
    file.ReadString("S", "K", "");
    FAIL();
  } catch (const std::runtime_error& error) {
    // The exact text matters: a handler that caught everything and added the operation's context
    // would fail here.
    EXPECT_STREQ(error.what(), "not an Exception");
  }
}

TEST_F(SettingsFile, ReadErrorsGainTheOperationsContext) {
  FaultyProfile profile;
  // With error code 0 the message carries no system text between the operation and "Unable to
  // read", unlike the refused erase above.
  profile.FailNext(Target::Reads, 0);
  TSafeIniFile file(path);
  try {
    file.ReadInt("ABD", "Recompute", 1);
    FAIL();
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "TSafeIniFile.ReadString -> Unable to read " + path);
  }
}

TEST_F(SettingsFile, MissingFileGivesDefaultsAndEmptyLists) {
  TSafeIniFile file(path);
  TStringList list;
  // The stale entry shows that the lists are cleared even when there is nothing to put in them,
  // not merely left alone.
  list.Add("stale");
  file.ReadSectionNames(list);
  EXPECT_EQ(list.Count(), 0u);
  list.Add("stale");
  file.ReadSection("S", list);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(file.ReadString("S", "K", "default"), "default");
  EXPECT_FALSE(file.ReadDenied()) << "a missing file is no file denied";
  // Removing what is not there is no error, and neither these calls nor the flush may create the
  // file.
  file.DeleteKey("S", "K");
  file.EraseSection("S");
  file.Flush();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SettingsFile, SectionValuesShowTheWholeValueAndItsCompanions) {
  // The value takes two chunks: 65531 letters under K itself, then the line break and the second
  // line under K__$Line2. The break is given as "\n" but reads back as "\r\n". K__$Count holds the
  // number of chunks, and K__$Hash is computed from the first chunk alone.
  const std::string longValue = std::string(65531, 'x') + "\nsecond line";
  WriteFileBytes(path, "[S]\r\nFirst=1\r\n" + StoredLines("K", longValue));
  TSafeIniFile file(path);
  TStringList lines;
  file.ReadSectionValues("S", lines);
  const std::vector<std::string> expected = {
      "First=1",
      "K=" + std::string(65531, 'x') + "\r\nsecond line",
      "K__$Count=2",
      "K__$Hash=" + std::to_string(TextHash(std::string(65531, 'x'))),
      "K__$Line2=\r\nsecond line",
  };
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), expected);

  TStringList keys;
  file.ReadSection("S", keys);
  // Unlike ReadValueNames, this lists the companions as well: First, K and the three that belong
  // to K.
  EXPECT_EQ(keys.Count(), 5u);
  // Companions are ordinary keys to HasKey, which ignores case. There is no third line, as the
  // value has two chunks.
  EXPECT_TRUE(file.HasKey("S", "K__$Line2"));
  EXPECT_TRUE(file.HasKey("S", "k__$line2"));
  EXPECT_FALSE(file.HasKey("S", "K__$Line3"));
}

// The value names leave out the companions of the long values the section holds, and only
// those: a key that merely looks like one, without its value key, is a value of its own.
TEST_F(SettingsFile, ValueNamesLeaveOutTheCompanionsOfLongValues) {
  const std::string longValue = std::string(70000, 'x') + "\nsecond line";
  // Lone__$Count has no key Lone beside it. big__$line02 does have the key Big, but its number is
  // written with a leading zero, so it is not the companion Big__$Line2 and stays in the list.
  WriteFileBytes(path, "[S]\r\nFirst=1\r\n" + StoredLines("Big", longValue) +
                           "Lone__$Count=3\r\nbig__$line02=x\r\n");
  TSafeIniFile file(path);
  TStringList names;
  names.Add("stale");
  file.ReadValueNames("S", names);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
            (std::vector<std::string>{"First", "Big", "Lone__$Count", "big__$line02"}));
  file.ReadValueNames("Missing", names);
  EXPECT_EQ(names.Count(), 0u);
  EXPECT_THROW(file.ReadValueNames("", names), EIniFileException);
}

TEST_F(SettingsFile, LongNameListsAreComplete) {
  std::string text = "[S]\r\n";
  // With a terminator after each, these names take 22,890 bytes, so a list cut off at a smaller
  // buffer would come out short.
  for (int i = 0; i < 3000; ++i) text += "key" + std::to_string(i) + "=v\r\n";
  WriteFileBytes(path, text);
  TSafeIniFile file(path);
  TStringList keys;
  file.ReadSection("S", keys);
  // An ASSERT, because the next line indexes the last element and must not run on a shorter list.
  ASSERT_EQ(keys.Count(), 3000u);
  EXPECT_EQ(keys[2999], "key2999");
}

// A flush without changes of this process would change nothing: the destructor then neither
// flushes nor waits for the lock, here held by another thread.
TEST_F(SettingsFile, DestructionWithNothingToFlushTakesNoLock) {
  SKIP_WHERE_KEYS_ARE_WRITTEN_ONE_BY_ONE();
  FaultyProfile profile;
  // The temporary object is destroyed at the end of this statement, so the count below covers its
  // destructor too.
  TSafeIniFile(path).WriteString("S", "K", "v");
  // Durable when it returned: nothing is left for the destructor to flush either.
  EXPECT_EQ(profile.Attempts(Target::Flushes), 0);
  // Held by pointer, so that the test chooses when, and on which thread, the destructor runs.
  auto reader = std::make_unique<TSafeIniFile>(path);
  EXPECT_EQ(reader->ReadString("S", "K", ""), "v");

  // `held` tells the test that the lock is taken, and `release` tells the holder to let it go.
  std::promise<void> held;
  std::promise<void> release;
  std::thread holder([&] {
    TSafeIniFile other(path);
    other.EnterLock();
    held.set_value();
    release.get_future().wait();
    other.LeaveLock();
  });
  // Without this wait the destructor could run before the lock is held, and the test would pass
  // without showing anything.
  held.get_future().wait();
  // On a thread of its own, a destructor that blocks can be noticed by the timeout instead of
  // hanging the test here.
  auto destroyed = std::async(std::launch::async, [&] { reader.reset(); });
  // An EXPECT, so that a failure still reaches the release and the join: returning early would
  // destroy a joinable std::thread, which ends the program.
  EXPECT_EQ(destroyed.wait_for(std::chrono::seconds(5)), std::future_status::ready)
      << "the destructor waited for the lock";
  // Must come before the join, as the holder waits for it, and so would a destructor that was
  // waiting for the lock.
  release.set_value();
  holder.join();
  destroyed.wait();
  EXPECT_EQ(profile.Attempts(Target::Flushes), 0);
}

TEST_F(SettingsFile, AutoFlushFollowsEveryChange) {
  FaultyProfile profile;
  TSafeIniFile file(path);
  file.SetAutoFlush(true);
  file.WriteString("S", "K", "v");
  file.DeleteKey("S", "K");
  file.EraseSection("S");
  // One flush for each of the three changes above.
  EXPECT_EQ(profile.Attempts(Target::Flushes), 3);
  // A refused flush is a failed change, after a delete or an erase too.
  profile.FailNext(Target::Flushes, EIO, -1);
  const std::string reason = " -> " + os::SystemErrorText(EIO) + " -> Unable to write to " + path;
  // Key and section are already gone by now, yet the error appears: a change that finds nothing to
  // remove is flushed as well. The message names the change that was asked for, not the flush.
  EXPECT_EQ(MessageOf([&] { file.DeleteKey("S", "K"); }), "TSafeIniFile.DeleteKey" + reason);
  EXPECT_EQ(MessageOf([&] { file.EraseSection("S"); }), "TSafeIniFile.EraseSection" + reason);
}

TEST_F(SettingsFile, ReadIntConversions) {
  // The default -99 is no row's real value, so getting it back means that the text was refused.
  // Hexadecimal may fill all 32 bits and wraps into the sign, so 0xFFFFFFFF is -1, while decimal
  // 2147483648 is out of range. The quotes in some rows keep the blanks from being trimmed: a
  // blank before the digits is accepted, one after them or after the sign is not.
  struct Case {
    std::string text;
    std::int32_t expected;
  } cases[] = {
      {"26", 26},         {"0x1A", 26},        {"0X1a", 26},
      {"$1A", 26},        {"x1A", 26},         {"-0x1A", -26},
      {"+7", 7},          {"007", 7},          {"-2147483648", INT32_MIN},
      {"2147483647", INT32_MAX}, {"0xFFFFFFFF", -1}, {"$80000000", INT32_MIN},
      {"\" 12\"", 12},    // blanks before the digits
      {"12abc", -99},     {"2147483648", -99}, {"-2147483649", -99},
      {"\"   \"", -99},   {"", -99},           {"0x", -99},
      {"0x123456789", -99}, {"1.5", -99},      {"\"1 \"", -99},
      {"- 1", -99},       {"0x-1", -99},       {"$", -99},
  };
  for (const Case& c : cases) {
    SetRawKey("S", "K", c.text);
    TSafeIniFile file(path);
    EXPECT_EQ(file.ReadInt("S", "K", -99), c.expected) << c.text;
  }
  // A key that is absent gives the caller's default, like a text that cannot be converted.
  TSafeIniFile file(path);
  EXPECT_EQ(file.ReadInt("S", "Absent", 5), 5);
}

// 64-bit integers read by the same rules, over their own range.
TEST_F(SettingsFile, ReadInt64Conversions) {
  // 4294967296 is 2 to the 32nd, which would read as 0 if it passed through 32 bits. The lowest
  // value is accepted although its digits without the minus sign are one too many, as the row
  // 9223372036854775808 shows. The last hexadecimal row has 17 digits, more than 64 bits hold.
  struct Case {
    std::string text;
    std::int64_t expected;
  } cases[] = {
      {"26", 26},
      {"-0x1A", -26},
      {"4294967296", 4294967296},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775807", INT64_MAX},
      {"0xFFFFFFFFFFFFFFFF", -1},
      {"$8000000000000000", INT64_MIN},
      {"9223372036854775808", -99},
      {"-9223372036854775809", -99},
      {"99999999999999999999", -99},
      {"0x123456789ABCDEF01", -99},
      {"1e3", -99},
  };
  for (const Case& c : cases) {
    SetRawKey("S", "K", c.text);
    TSafeIniFile file(path);
    EXPECT_EQ(file.ReadInt64("S", "K", -99), c.expected) << c.text;
  }
  TSafeIniFile file(path);
  file.WriteInt64("S", "Lowest", INT64_MIN);
  // The raw text is checked apart from the read, so a wrong form that reads back correctly would
  // still be caught.
  EXPECT_EQ(RawKey("S", "Lowest"), "-9223372036854775808");
  EXPECT_EQ(file.ReadInt64("S", "Lowest", 0), INT64_MIN);
}

TEST_F(SettingsFile, IntegersAndFlagsAreWrittenAsPlainDecimal) {
  TSafeIniFile file(path);
  file.WriteInt("S", "Negative", -42);
  file.WriteInt("S", "Lowest", INT32_MIN);
  file.WriteFlag("S", "On", true);
  file.WriteFlag("S", "Off", false);
  // Comparing the whole file also fixes the order: new keys follow the earlier ones in their
  // section.
  EXPECT_EQ(FileText(), "[S]\r\nNegative=-42\r\nLowest=-2147483648\r\nOn=1\r\nOff=0\r\n");
  // Any number other than 0 counts as set, here -42. For the two stored keys the default is the
  // opposite of the expected answer, so returning the default cannot pass for reading the key.
  EXPECT_TRUE(file.ReadFlag("S", "Negative", false));
  EXPECT_FALSE(file.ReadFlag("S", "Off", true));
  EXPECT_TRUE(file.ReadFlag("S", "Absent", true));
}

}  // namespace
