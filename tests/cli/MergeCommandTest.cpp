// safeini's writing commands run in-process under a failing storage: merge, whose fragment of
// many keys reaches the file whole or not at all, and delete, which must not report a key gone
// that is still there.
#include <gtest/gtest.h>

#include "FaultyProfile.h"
#include "RunCommand.h"
#include "SettingsFixture.h"
#include "SystemCodes.h"
#include "Wine.h"
#include "classlib/Exceptions.h"
#include "os/SystemErrors.h"

namespace {

using Target = FaultyProfile::Target;

class Merge : public SettingsFixture {
 protected:
  // Runs merge on the fixture's file and returns the error's message, or "<no failure>" when the
  // command succeeds, so that an unexpected success shows up in the comparison. A section is
  // passed as an argument only when one is given, since an empty argument would not be the same as
  // none.
  std::string Failure(const std::string& input, const std::set<std::string>& options = {},
                      const std::string& section = "") {
    std::vector<std::string> args{path};
    if (!section.empty()) args.push_back(section);
    try {
      RunCommand("merge", args, input, options);
    } catch (const Exception& error) {
      return error.Message();
    }
    return "<no failure>";
  }

  // Reads through a fresh TSafeIniFile, which gives the decoded value; the default "<absent>"
  // tells a missing key from one with an empty value.
  std::string Get(const std::string& section, const std::string& key) {
    return TSafeIniFile(path).ReadString(section, key, "<absent>");
  }
};

TEST_F(Merge, WritesEveryKeyOfTheFragment) {
  SetRawKey("Old", "Kept", "yes");
  // The fragment mixes CRLF and LF line ends and returns to [First], where the later a replaces
  // a=1. Blanks around names and bare values are dropped, while quotes keep those inside them.
  RunCommand("merge", {path, "First"},
             "; keys before any header go to the section named on the command line\r\n"
             "a=1\r\n"
             "\n"
             "[Second]\n"
             "  b = two words  \n"
             "# a comment\n"
             "c=\" quoted \"\n"
             "[First]\n"
             "a=overwritten\n"
             "empty=\n");
  EXPECT_EQ(Get("First", "a"), "overwritten");
  EXPECT_EQ(Get("First", "empty"), "");
  EXPECT_EQ(Get("Second", "b"), "two words");
  EXPECT_EQ(Get("Second", "c"), " quoted ");
  EXPECT_EQ(Get("Old", "Kept"), "yes");
}

TEST_F(Merge, LongValuesKeepTheirStoredForm) {
  SKIP_UNDER_WINE(kWineLongWrites);
  const std::string longValue = std::string(70000, 'x') + "<@\\n@>end";
  RunCommand("merge", {path, "S"}, "long=" + longValue + "\n");
  // The value is stored in two parts, counted under long__$Count. Reading joins them and turns the
  // mark <@\n@> back into a CRLF.
  EXPECT_EQ(RawKey("S", "long__$Count"), "2");
  EXPECT_EQ(Get("S", "long"), std::string(70000, 'x') + "\r\nend");
}

TEST_F(Merge, AFailureAtAnyStepLeavesTheFileAsItWas) {
  // Where keys are written one by one, those before the failing key would already be in the file.
  SKIP_WHERE_KEYS_ARE_WRITTEN_ONE_BY_ONE();
  SetRawKey("S", "a", "old");
  SetRawKey("S", "b", "old");
  const std::string before = FileText();
  const std::string fragment = "[S]\na=new\nb=new\n[T]\nc=new\n";
  struct Case {
    Target target;
    int passing;
  } cases[] = {
      {Target::KeyWrites, 2},  // the last key
      {Target::KeyWrites, 0},  // the first
      {Target::Commits, 0},    // the one replacement of the file
  };
  // The fragment has three keys, so with 2 writes passing the third one fails, and with 0 the
  // first does. In the Commits case the key writes go through and the replacement of the file
  // fails. Each round builds its own FaultyProfile, which is gone before the next one starts.
  for (const Case& c : cases) {
    FaultyProfile profile;
    profile.FailNext(c.target, codes::kDiskFull, -1, c.passing);
    EXPECT_NE(Failure(fragment).find("Unable to write to " + path), std::string::npos);
    EXPECT_EQ(FileText(), before) << c.passing;
  }
  // The same fragment now succeeds, which shows that the failures came from the injected faults
  // and not from its contents.
  RunCommand("merge", {path}, fragment);
  EXPECT_EQ(Get("T", "c"), "new");
}

TEST_F(Merge, ExistingWritesNothingUnlessEverySectionAndKeyIsThere) {
  SetRawKey("S", "a", "old");
  SetRawKey("T", "b", "old");
  const std::string before = FileText();
  // The keys a and b exist and come before the missing c, yet they must stay old: the check has to
  // cover the whole fragment before the first write.
  EXPECT_EQ(Failure("a=new\n[T]\nb=new\nc=new\n", {"--existing"}, "S"),
            "Standard input, line 4: --existing: no key \"c\" in section \"T\" of " + path);
  EXPECT_EQ(Failure("[s]\nA=new\n[U]\nb=new\n", {"--existing"}),
            "Standard input, line 4: --existing: no section \"U\" in " + path);
  EXPECT_EQ(FileText(), before);
  // Names match regardless of letter case, as the profile functions look them up.
  RunCommand("merge", {path}, "[s]\nA=new\n[T]\nb=new\n", {"--existing"});
  EXPECT_EQ(Get("S", "a"), "new");
  EXPECT_EQ(Get("T", "b"), "new");
}

TEST_F(Merge, AFragmentThatDoesNotReadWritesNothing) {
  SetRawKey("S", "a", "old");
  const std::string before = FileText();
  // In several cases a valid a=1 comes before the bad line, so writing while reading would change
  // the file. A line that starts with [ is taken as a header even if it holds an equals sign, as
  // [x=2 does. A carriage return inside a name is an error and is shown escaped, unlike one that
  // belongs to the line end.
  const struct {
    std::string input, message;
  } cases[] = {
      {"a=1\n", "Standard input, line 1: a key before any [SECTION], and no SECTION given"},
      {"[S]\na=1\njust words\n", "Standard input, line 3: neither [SECTION] nor KEY=VALUE"},
      {"[S\n", "Standard input, line 1: a section header must end with ']'"},
      {"[S]\n[ ]\n", "Standard input, line 2: the section name is empty"},
      {"[S]\na=1\n=2\n",
       "Standard input, line 3 -> Не указано название переменной. Имя файла: " + path},
      {"[S]\na=1\n[x=2\n", "Standard input, line 3: a section header must end with ']'"},
      {"[S]\na=1\n[T]\n b\rc = 2\n",
       "Standard input, line 4 -> Название переменной не может содержать перевод строки: "
       "\"b\\rc\". Имя файла: " +
           path},
  };
  for (const auto& c : cases) EXPECT_EQ(Failure(c.input), c.message) << c.input;
  EXPECT_EQ(FileText(), before);
}

class Delete : public SettingsFixture {};

TEST_F(Delete, ADeletionThatLeavesTheKeyFails) {
  if (kKeysWrittenOneByOne)
    GTEST_SKIP() << "The fault injector lets the system's deletions through";
  SetRawKey("S", "K", "v");
  const std::string before = FileText();
  FaultyProfile profile;
  profile.FailNext(Target::Commits, codes::kAccessDenied, -1);
  try {
    RunCommand("delete", {path, "S", "K"});
    // ADD_FAILURE does not leave the test, so the file is still compared below.
    ADD_FAILURE() << "the key is still there";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "TSafeIniFile.DeleteKey -> " +
                                   os::SystemErrorText(codes::kAccessDenied) +
                                   " -> Unable to write to " + path);
  }
  EXPECT_EQ(FileText(), before);
}

// The profile functions delete the first copy of a key that a section holds twice; the
// command deletes every copy, and is done.
TEST_F(Delete, EveryCopyOfTheKeyGoes) {
  // The bytes are written directly because setting K twice through the profile functions would
  // replace the first copy, not add a second.
  WriteFileBytes(path, "[S]\r\nK=1\r\nother=x\r\nK=2\r\n");
  RunCommand("delete", {path, "S", "K"});
  EXPECT_EQ(FileText(), "[S]\r\nother=x\r\n");
}

}  // namespace
