// How values are laid out over keys: line-break tokens, chunks, quotes, companion keys.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "SettingsFixture.h"
#include "Wine.h"
#include "os/ProfileStorage.h"
#include "os/SystemErrors.h"
#include "settings/StoredForm.h"
#include "settings/UnitSettings.h"

namespace {

const std::string kToken = "<@\\n@>";

// Counts the profile calls that reach the system's storage and logs the keys deleted. A call
// beyond `budget` raises, so a loop over keys that are not there fails at once instead of
// running for hours.
class ProfileCalls : public os::ProfileStorage {
 public:
  explicit ProfileCalls(int budget = 1000) : budget_(budget) {}

  std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                         const char* defaultText, char* buffer, std::uint32_t size,
                                         const char* fileName) override {
    Count();
    return os::SystemProfile().GetPrivateProfileStringA(section, key, defaultText, buffer, size,
                                                        fileName);
  }
  std::uint64_t ContentStamp(const char* fileName) override {
    return os::SystemProfile().ContentStamp(fileName);
  }
  bool WritePrivateProfileStringA(const char* section, const char* key, const char* text,
                                  const char* fileName) override {
    Count();
    if (section && key && !text) deleted.push_back(key);
    return os::SystemProfile().WritePrivateProfileStringA(section, key, text, fileName);
  }

  int calls = 0;
  std::vector<std::string> deleted;

 private:
  void Count() {
    if (++calls > budget_) throw std::length_error("more profile calls than keys in the file");
  }

  int budget_;
  os::ScopedProfile installed_{*this};
};

class StoredForm : public SettingsFixture {
 protected:
  std::string WriteAndRead(const std::string& value) { return WriteAndReadAs("K", value); }
  std::string WriteAndReadAs(const std::string& key, const std::string& value) {
    {
      TSafeIniFile file(path);
      file.WriteString("S", key, value);
    }
    TSafeIniFile file(path);
    return file.ReadString("S", key, "<default>");
  }
};

TEST(TextHash, KnownValues) {
  EXPECT_EQ(TextHash(""), 0);
  EXPECT_EQ(TextHash("abc"), 397824173);
  // Bytes count as unsigned: a Cyrillic letter must not hash like a negative number.
  EXPECT_NE(TextHash("\xD0\x96"), TextHash("\x50\x16"));
}

TEST_F(StoredForm, ShortTextWithLineBreaksIsOneTokenisedKey) {
  const std::string value = "one\r\ntwo\nthree";
  EXPECT_EQ(WriteAndRead(value), "one\r\ntwo\r\nthree");
  EXPECT_EQ(RawKey("S", "K"), "one" + kToken + "two" + kToken + "three");
  EXPECT_EQ(RawKey("S", "K__$Count"), "<absent>");
}

TEST_F(StoredForm, LineBreakHandling) {
  struct Case {
    std::string value, readBack;
  } cases[] = {
      {"a\nb", "a\r\nb"},          // a bare LF comes back as CR LF
      {"a\rb", "ab"},              // a bare CR is lost
      {"a\r\nb", "a\r\nb"},        // CR LF survives
      {"x" + kToken + "y", "x\r\ny"},  // the token's own text reads as a line break
      {"<" + kToken, "<\r\n"},     // a token found inside a partial one
      {"<@\\n@", "<@\\n@"},        // a partial token stays as it is
      {"\r\r", ""},                // nothing but CR is the empty value
      {"\n", "\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(WriteAndRead(c.value), c.readBack) << c.value;
}

TEST_F(StoredForm, SeventyThousandLettersSpreadOverTwoChunks) {
  SKIP_UNDER_WINE(kWineLongWrites);
  const std::string value(70000, 'x');
  EXPECT_EQ(WriteAndRead(value), value);
  EXPECT_EQ(RawKey("S", "K"), std::string(65532, 'x'));
  EXPECT_EQ(RawKey("S", "K__$Count"), "2");
  EXPECT_EQ(RawKey("S", "K__$Hash"), std::to_string(TextHash(std::string(65532, 'x'))));
  EXPECT_EQ(RawKey("S", "K__$Line2"), std::string(4468, 'x'));
  EXPECT_EQ(FileText().find("K__$Line3"), std::string::npos);
}

// A long value read again comes from what this process kept of it while the file is
// unchanged, and from the file once it has changed, even where only a later chunk did.
TEST_F(StoredForm, ALongValueReadAgainFollowsTheFile) {
  SKIP_UNDER_WINE(kWineLongWrites);
  std::string value(150000, 'x');
  EXPECT_EQ(WriteAndRead(value), value);
  EXPECT_EQ(TSafeIniFile(path).ReadString("S", "K", ""), value);
  value.back() = 'y';
  WriteFileBytes(path, "[S]\r\n" + StoredLines("K", value));
  EXPECT_EQ(TSafeIniFile(path).ReadString("S", "K", ""), value);
  TSafeIniFile(path).WriteString("S", "K", value + "z");
  EXPECT_EQ(TSafeIniFile(path).ReadString("S", "K", ""), value + "z");
}

// A long value read a second time from one text of the file is kept: a third read takes it
// from memory and reads its count key alone, until a write changes the file. (A file changed
// within the last clock tick of its times is read anew each time, a new text each time.)
TEST_F(StoredForm, ALongValueReadTwiceIsServedFromMemory) {
  SKIP_UNDER_WINE(kWineLongWrites);
  const std::string value(5 * 65532, 'x');
  ASSERT_EQ(WriteAndRead(value), value);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (os::SystemProfile().ContentStamp(path.c_str()) == 0) {
    GTEST_SKIP() << "this storage cannot tell one content of a file from another";
  }
  const auto readCalls = [&] {
    ProfileCalls calls;
    EXPECT_EQ(TSafeIniFile(path).ReadString("S", "K", ""), value);
    return calls.calls;
  };
  EXPECT_GT(readCalls(), 5);  // the first read of the settled text: every key of the value
  EXPECT_GT(readCalls(), 5);  // the second, which keeps it
  EXPECT_EQ(readCalls(), 2);  // its count key, and the flush as the object ends
  TSafeIniFile(path).WriteString("S", "Other", "changed");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_GT(readCalls(), 5);
}

TEST_F(StoredForm, ChunkBoundary) {
  SKIP_UNDER_WINE(kWineLongWrites);
  EXPECT_EQ(WriteAndRead(std::string(65532, 'x')), std::string(65532, 'x'));
  EXPECT_EQ(RawKey("S", "K__$Count"), "<absent>");

  EXPECT_EQ(WriteAndRead(std::string(65533, 'x')), std::string(65533, 'x'));
  EXPECT_EQ(RawKey("S", "K__$Count"), "2");
  EXPECT_EQ(RawKey("S", "K__$Line2"), "x");
}

TEST_F(StoredForm, TokenIsNeverSplitAtTheChunkLimit) {
  SKIP_UNDER_WINE(kWineLongWrites);
  const std::string value = std::string(65530, 'x') + "\nend";
  EXPECT_EQ(WriteAndRead(value), std::string(65530, 'x') + "\r\nend");
  EXPECT_EQ(RawKey("S", "K"), std::string(65530, 'x'));
  EXPECT_EQ(RawKey("S", "K__$Hash"), std::to_string(TextHash(std::string(65530, 'x'))));
  EXPECT_EQ(RawKey("S", "K__$Line2"), kToken + "end");
}

TEST_F(StoredForm, EdgeBytesAreKeptByQuotes) {
  struct Case {
    std::string value;
    std::string storedLine;  // the line in the file
  } cases[] = {
      {" lead", "K=\" lead\""},
      {"trail ", "K=\"trail \""},
      {"\tboth\t", "K=\"\tboth\t\""},
      {"\"quoted\"", "K=\"\"quoted\"\""},
      {"ends with \"", "K=\"ends with \"\""},
      {"\"starts", "K=\"\"starts\""},
      {"\xD0\x96\xD0\xB0\xD0\xB1\xD0\xB0", "K=\xD0\x96\xD0\xB0\xD0\xB1\xD0\xB0"},  // Cyrillic
      {"in side", "K=in side"},
      // The profile functions take single quotes off as well, so a pair of them gets doubles.
      {"'abc'", "K=\"'abc'\""},
      {"''", "K=\"''\""},
      {"'", "K='"},
      {"'a", "K='a"},
      {"a'", "K=a'"},
      {"'\"'", "K=\"'\"'\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteAndRead(c.value), c.value);
    EXPECT_NE(FileText().find(c.storedLine + "\r\n"), std::string::npos) << c.storedLine;
  }
}

TEST_F(StoredForm, EveryChunkReadsBackExactlyWhateverItsEdges) {
  SKIP_UNDER_WINE(kWineLongWrites);
  const std::string full(65532, 'x');
  const std::string first = std::string(65530, 'f');  // leaves two bytes for the edges
  const std::string middle = std::string(65530, 'm');
  const std::string values[] = {
      "'" + first + "'" + "tail",                      // first chunk in single quotes
      "'" + first + "\"" + "tail",                     // ... in mixed quotes
      "\"" + first + "\"" + "tail",                    // ... in double quotes
      " " + first + " " + "tail",                      // ... in blanks
      full + "'" + middle + "'" + "end",               // a middle chunk in single quotes
      full + "\"" + middle + "'" + "end",              // ... in mixed quotes
      full + " " + middle + "\t" + "end",              // ... in blanks
      full + "'last'",                                 // the last chunk in single quotes
      full + "''",                                     // ... nothing but them
      full + "'",                                      // ... one alone
      full + "\"last'",                                // ... mixed
      "'" + first + "'" + "'" + middle + "'" + "'z'",  // every chunk at once
  };
  for (const std::string& value : values) {
    EXPECT_EQ(WriteAndRead(value), value) << value.substr(0, 1) << "..." << value.substr(65530);
  }
}

TEST_F(StoredForm, SingleQuotesWrittenByAnEarlierVersionReadAsBefore) {
  // Such a file holds the text bare; the profile functions have always taken the quotes off.
  SetRawKey("S", "K", "'abc'");
  TSafeIniFile file(path);
  EXPECT_EQ(file.ReadString("S", "K", ""), "abc");
}

TEST_F(StoredForm, EachChunkIsQuotedOnItsOwn) {
  SKIP_UNDER_WINE(kWineLongWrites);
  const std::string value = std::string(65531, 'x') + "  tail ";
  EXPECT_EQ(WriteAndRead(value), value);
  EXPECT_NE(FileText().find("K__$Line2=\" tail \"\r\n"), std::string::npos);
  // The hash covers the first chunk as stored, without the quotes the writer added.
  EXPECT_EQ(RawKey("S", "K"), std::string(65531, 'x') + " ");
  EXPECT_EQ(RawKey("S", "K__$Hash"), std::to_string(TextHash(std::string(65531, 'x') + " ")));
}

TEST_F(StoredForm, EmptyValueLeavesAnEmptyKeyAndNoCompanions) {
  WriteFileBytes(path, "[S]\r\n" + StoredLines("K", std::string(70000, 'y')));
  for (const std::string empty : {"", "\r"}) {
    EXPECT_EQ(WriteAndRead(empty), "");
    EXPECT_NE(FileText().find("K=\r\n"), std::string::npos);
    EXPECT_EQ(FileText().find("K__$"), std::string::npos);
  }
}

TEST_F(StoredForm, ShorterValueRemovesEveryLineKeyOfALongerOne) {
  SKIP_UNDER_WINE(kWineLongWrites);
  WriteAndRead(std::string(4 * 65532 + 10, 'z'));
  EXPECT_EQ(RawKey("S", "K__$Count"), "5");
  EXPECT_EQ(WriteAndRead(std::string(65533, 'w')), std::string(65533, 'w'));
  EXPECT_EQ(RawKey("S", "K__$Count"), "2");
  for (const char* gone : {"K__$Line3", "K__$Line4", "K__$Line5"}) {
    EXPECT_EQ(FileText().find(gone), std::string::npos) << gone;
  }
  EXPECT_EQ(WriteAndRead("short"), "short");
  EXPECT_EQ(FileText().find("K__$"), std::string::npos);
}

TEST_F(StoredForm, CompanionsOfAForeignRewriteAreIgnored) {
  WriteFileBytes(path, "[S]\r\n" + StoredLines("K", std::string(70000, 'x')));
  SetRawKey("S", "K", "rewritten by another program");
  TSafeIniFile file(path);
  EXPECT_EQ(file.ReadString("S", "K", ""), "rewritten by another program");
}

TEST_F(StoredForm, HashKeyDecidesWhetherLineKeysCount) {
  UnitSettingsGuard restore;
  WriteFileBytes(path, "[S]\r\n" + StoredLines("K", std::string(70000, 'x')));
  struct Case {
    std::string hashText;
    bool verify;
    std::size_t expectedLength;
  } cases[] = {
      {"12345", true, 65532},   // a hash that does not match
      {"12345", false, 70000},  // any integer will do when hashes are not checked
      {"", false, 65532},       // but not an absent one
      {"abc", false, 65532},    // nor one that is no integer
  };
  for (const Case& c : cases) {
    VerifyHash = c.verify;
    SetRawKey("S", "K__$Hash", c.hashText);
    TSafeIniFile file(path);
    EXPECT_EQ(file.ReadString("S", "K", "").size(), c.expectedLength) << c.hashText;
  }
}

TEST_F(StoredForm, CountBeyondTheLineKeysPresentAddsNothing) {
  WriteFileBytes(path, "[S]\r\n" + StoredLines("K", std::string(70000, 'x')));
  SetRawKey("S", "K__$Count", "9");
  TSafeIniFile file(path);
  EXPECT_EQ(file.ReadString("S", "K", ""), std::string(70000, 'x'));
}

TEST_F(StoredForm, AbsentKeyGivesTheDecodedDefault) {
  TSafeIniFile file(path);
  EXPECT_EQ(file.ReadString("S", "K", "a" + kToken + "b"), "a\r\nb");
}

TEST_F(StoredForm, OverlongForeignKeyReadsAsItsFirst65534Bytes) {
  WriteFileBytes(path, "[S]\r\nK=" + std::string(70000, 'q') + "\r\n");
  TSafeIniFile file(path);
  EXPECT_EQ(file.ReadString("S", "K", ""), std::string(65534, 'q'));
}

TEST_F(StoredForm, DeleteRemovesTheValueWithItsCompanions) {
  WriteFileBytes(path, "[S]\r\n" + StoredLines("K", std::string(3 * 65532, 'x')));
  SetRawKey("S", "Other", "kept");
  {
    TSafeIniFile file(path);
    file.DeleteKey("S", "K");
  }
  EXPECT_EQ(FileText(), "[S]\r\nOther=kept\r\n");
}

TEST_F(StoredForm, HashGoesFirstAndTheCountLast) {
  // A writer killed half-way through the removal must leave no value cut short that still
  // reads as whole (the hash goes first), and must leave the count behind, so that the next
  // write finds and removes the rest.
  WriteFileBytes(path, "[S]\r\n" + StoredLines("K", std::string(2 * 65532 + 1, 'x')));
  ProfileCalls log;
  WriteAndRead("short");
  EXPECT_EQ(log.deleted,
            (std::vector<std::string>{"K__$Hash", "K__$Line3", "K__$Line2", "K__$Count"}));
}

TEST_F(StoredForm, RemovalCutShortLeavesTheValueKeyAloneAndTheRestToTheNextWrite) {
  const std::string value(2 * 65532 + 1, 'x');
  for (int removed = 1; removed <= 3; ++removed) {
    WriteFileBytes(path, "[S]\r\n" + StoredLines("K", value));
    {
      // The writer dies after `removed` deletions.
      TSafeIniFile file(path);
      const std::string order[] = {"K__$Hash", "K__$Line3", "K__$Line2"};
      for (int k = 0; k < removed; ++k) file.TIniFile::DeleteKey("S", order[k]);
      EXPECT_EQ(file.ReadString("S", "K", ""), value.substr(0, 65532)) << removed;
    }
    EXPECT_EQ(WriteAndRead("short"), "short");
    EXPECT_EQ(FileText(), "[S]\r\nK=short\r\n") << removed;
  }
}

// Long values whose line keys the key list spells otherwise than the caller, or shows beside
// a key without a name, read, delete and set again whole.
TEST_F(StoredForm, LongValuesWhateverTheirNeighboursAndTheEdgesOfTheirName) {
  const std::string value = std::string(70000, 'x');
  struct Case {
    std::string before;  // the section's lines before the value
    std::string key;
  } cases[] = {
      {"A=0\r\n=junk\r\n", "K"},  // a key without a name before the value
      {"=junk\r\n", "K"},         // ... as the section's first line
      {"=junk\r\nA=0\r\n", "K"},
      {"", " K"},  // blanks the profile functions take off the name
      {"", "\tK"},
      {"A=0\r\n", "\x0B\x0CK"},
  };
  for (const Case& c : cases) {
    const std::string head = "[S]\r\n" + c.before;
    WriteFileBytes(path, head + StoredLines(c.key, value));
    {
      TSafeIniFile file(path);
      EXPECT_EQ(file.ReadString("S", c.key, "").size(), value.size()) << c.before << c.key;
      file.DeleteKey("S", c.key);
    }
    EXPECT_EQ(FileText(), head) << c.before << c.key;

    WriteFileBytes(path, head + StoredLines(c.key, value));
    EXPECT_EQ(WriteAndReadAs(c.key, "short"), "short");
    EXPECT_EQ(FileText(), head + StoredLines(c.key, "short")) << c.before << c.key;
  }
}

// The profile functions list no key whose name begins with ';' (the file keeps it as a
// comment line), and Wine 8 lists no key at all when the section's first key line has no
// name; a lookup still finds them.
class KeyListHidden : public ProfileCalls {
 public:
  std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                         const char* defaultText, char* buffer, std::uint32_t size,
                                         const char* fileName) override {
    if (section && !key) {
      ProfileCalls::GetPrivateProfileStringA(section, key, defaultText, buffer, size, fileName);
      buffer[0] = '\0';
      return 0;
    }
    return ProfileCalls::GetPrivateProfileStringA(section, key, defaultText, buffer, size,
                                                  fileName);
  }
};

TEST_F(StoredForm, LineKeysTheKeyListHidesAreLookedUp) {
  const std::string value(3 * 65532, 'x');
  WriteFileBytes(path, "[S]\r\n" + StoredLines("K", value));
  {
    KeyListHidden hidden;
    TSafeIniFile file(path);
    EXPECT_EQ(file.ReadString("S", "K", ""), value);
    file.DeleteKey("S", "K");
  }
  EXPECT_EQ(FileText(), "[S]\r\n");

  // A count that lies costs one look past the line keys present.
  const std::string hash = std::to_string(TextHash("v"));
  WriteFileBytes(path, "[S]\r\nK=v\r\nK__$Count=2147483647\r\nK__$Hash=" + hash +
                           "\r\nK__$Line2=two\r\nK__$Line4=four\r\n");
  {
    KeyListHidden hidden;
    TSafeIniFile file(path);
    EXPECT_EQ(file.ReadString("S", "K", ""), "vtwo");
    EXPECT_LE(hidden.calls, 8);
  }
}

TEST_F(StoredForm, ACountKeyThatLiesCostsNoMoreThanTheKeysPresent) {
  // One stray line in a shared file must not make a read, a write or a delete walk two
  // billion absent line keys while every other process waits for the lock.
  const std::string hash = std::to_string(TextHash("v"));
  struct Case {
    std::string count;
    std::string readBack;
    std::string leftAfterDelete;
  } cases[] = {
      {"2147483647", "vtwoseven", ""},
      {"0x7FFFFFFF", "vtwoseven", ""},
      {"1000000", "vtwoseven", ""},
      {"7", "vtwoseven", ""},
      {"5", "vtwo", "K__$Line7=seven\r\n"},  // line keys above the count are not the value's
      {"-2147483648", "v", "K__$Line2=two\r\nK__$Line7=seven\r\n"},
      {"garbage", "v",
       "K__$Count=garbage\r\nK__$Hash=" + hash + "\r\nK__$Line2=two\r\nK__$Line7=seven\r\n"},
  };
  for (const Case& c : cases) {
    const std::string file = "[S]\r\nOther=kept\r\nK=v\r\nK__$Count=" + c.count +
                             "\r\nK__$Hash=" + hash + "\r\nK__$Line2=two\r\nK__$Line7=seven\r\n";
    WriteFileBytes(path, file);
    {
      ProfileCalls calls;
      TSafeIniFile settings(path);
      EXPECT_EQ(settings.ReadString("S", "K", ""), c.readBack) << c.count;
      EXPECT_LE(calls.calls, 6) << c.count;
    }
    {
      ProfileCalls calls;
      TSafeIniFile settings(path);
      settings.DeleteKey("S", "K");
      EXPECT_LE(calls.calls, 8) << c.count;
    }
    EXPECT_EQ(FileText(), "[S]\r\nOther=kept\r\n" + c.leftAfterDelete) << c.count;

    WriteFileBytes(path, file);
    {
      ProfileCalls calls;
      TSafeIniFile settings(path);
      settings.WriteString("S", "K", "new");
      EXPECT_LE(calls.calls, 9) << c.count;
    }
    TSafeIniFile settings(path);
    EXPECT_EQ(settings.ReadString("S", "K", ""), "new") << c.count;
  }
}

TEST_F(StoredForm, LineKeysAreFoundWhateverTheLetterCaseOfTheirNames) {
  WriteFileBytes(path, "[S]\r\nK=v\r\nk__$count=3\r\nK__$HASH=" + std::to_string(TextHash("v")) +
                           "\r\nk__$line3=three\r\nK__$LINE2=two\r\nK__$Line02=not a line key\r\n");
  {
    TSafeIniFile settings(path);
    EXPECT_EQ(settings.ReadString("S", "K", ""), "vtwothree");
    settings.DeleteKey("S", "K");
  }
  EXPECT_EQ(FileText(), "[S]\r\nK__$Line02=not a line key\r\n");
}

TEST_F(StoredForm, DeleteWithoutAReadableCountRemovesTheValueKeyAlone) {
  for (const std::string count : {"", "many"}) {
    SetRawKey("S", "K", "v");
    SetRawKey("S", "K__$Line2", "stale");
    if (!count.empty()) SetRawKey("S", "K__$Count", count);
    {
      TSafeIniFile file(path);
      file.DeleteKey("S", "K");
    }
    EXPECT_EQ(RawKey("S", "K"), "<absent>");
    EXPECT_EQ(RawKey("S", "K__$Line2"), "stale");
  }
}

TEST_F(StoredForm, PlainModeKeepsTheFirstChunkOnly) {
  SKIP_UNDER_WINE(kWineLongWrites);
  UnitSettingsGuard restore;
  WriteAndRead(std::string(70000, 'x'));  // segmented: leaves companions behind
  DefaultPlainMode = true;
  EXPECT_EQ(WriteAndRead(std::string(65532, 'p') + "lost"), std::string(65532, 'p'));
  // The companions of the earlier value stay, and a plain read and delete ignore them.
  EXPECT_EQ(RawKey("S", "K__$Count"), "2");
  {
    TSafeIniFile file(path);
    file.DeleteKey("S", "K");
  }
  EXPECT_EQ(RawKey("S", "K"), "<absent>");
  EXPECT_EQ(RawKey("S", "K__$Line2"), std::string(4468, 'x'));
}

TEST_F(StoredForm, PlainModeCutsBeforeATokenThatDoesNotFit) {
  SKIP_UNDER_WINE(kWineLongWrites);
  UnitSettingsGuard restore;
  DefaultPlainMode = true;
  EXPECT_EQ(WriteAndRead(std::string(65530, 'x') + "\nend"), std::string(65530, 'x'));
}

TEST_F(StoredForm, UnicodeFileTakesAValueWholeOrRefusesIt) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows' code page 1251 has a UTF-16 character for every byte";
#endif
  const std::string before("\xFF\xFE[\0S\0]\0\r\0\n\0K\0=\0v\0\r\0\n\0", 22);
  const std::string cyrillic = "\xD0\x96";
  struct Case {
    std::string value;
    bool refused;
  } cases[] = {
      {"a\xFF", true},
      // The first chunk would end inside a character.
      {std::string(65531, 'x') + cyrillic + "tail", true},
      {std::string(65530, 'x') + cyrillic + "tail", false},
  };
  for (const Case& c : cases) {
    WriteFileBytes(path, before);
    TSafeIniFile file(path);
    try {
      file.WriteString("S", "K", c.value);
      EXPECT_FALSE(c.refused) << c.value.size();
      EXPECT_EQ(file.ReadString("S", "K", ""), c.value);
    } catch (const EIniFileException& error) {
      EXPECT_TRUE(c.refused) << c.value.size();
      EXPECT_EQ(error.Message(), "TSafeIniFile.WriteString -> " + os::SystemErrorText(EILSEQ) +
                                     " -> Unable to write to " + path);
      EXPECT_EQ(FileText(), before);
      EXPECT_EQ(file.ReadString("S", "K", ""), "v");
    }
  }
}

TEST_F(StoredForm, ValueWithAZeroByteIsRefusedNotCut) {
  TSafeIniFile file(path);
  try {
    file.WriteString("S", "K", std::string("ab\0cd", 5));
    FAIL() << "no error";
  } catch (const EIniFileException& error) {
    EXPECT_EQ(error.Message(),
              "TSafeIniFile.WriteString -> Значение содержит нулевой байт и не может быть "
              "записано. Имя файла: " +
                  path);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
