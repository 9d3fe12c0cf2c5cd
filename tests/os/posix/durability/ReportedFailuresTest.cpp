// What a write reports when the disk fails it: a sync that fails is a failed write, and what
// it left in doubt is written again, never only synced again; a read that fails fails the
// operation that needed it, which then changes nothing.
#include <gtest/gtest.h>

#include <cerrno>

#include "CrashStates.h"
#include "SystemCallFaults.h"
#include "TempDir.h"
#include "WritePaths.h"
#include "classlib/Exceptions.h"
#include "os/ProfileStorage.h"
#include "os/SystemErrors.h"
#include "settings/UnitSettings.h"

namespace {

const WritePath& Path(const std::string& name) {
  for (const WritePath& path : AllWritePaths()) {
    if (path.name == name) return path;
  }
  throw std::invalid_argument(name);
}

class ReportedFailures : public ::testing::Test {
 protected:
  void SetUp() override { WriteRetryWindowMs = 0; }
  void TearDown() override { WriteRetryWindowMs = window_; }

  // How often the content went to the disk: a sync alone proves nothing after a failed one.
  static std::ptrdiff_t WritesIn(const std::vector<DiskEvent>& events) {
    return std::count_if(events.begin(), events.end(), [](const DiskEvent& event) {
      return event.kind == DiskEvent::Kind::Write;
    });
  }

  static std::string MessageOf(const std::function<void()>& body) {
    try {
      body();
    } catch (const Exception& error) {
      return error.Message();
    }
    return "<no error>";
  }

  TempDir dir_;
  const std::int64_t window_ = WriteRetryWindowMs;
  const std::string file_ = dir_.File("cnf.ini");
};

// The directory's sync after the rename fails: the new content stands at the name, but only
// writing it again can tell it is on the disk. The write reports the failure; a flush (here at
// the object's end) writes the content again, and until then the file waits for one.
TEST_F(ReportedFailures, ASyncThatFailsAfterTheRenameFailsTheWriteAndIsWrittenAgain) {
  const WritePath& path = Path("ShortValue");
  Prepare(path, dir_);
  const CrashStates crash(dir_.Path().string());
  std::vector<DiskEvent> events;
  {
    SystemCallFaults faults(dir_.Path().string());
    faults.FailEvery("fsync(directory)", EIO);
    TSafeIniFile file(file_);
    EXPECT_EQ(MessageOf([&] { file.WriteInt("ABD", "Recompute", 0); }),
              "TSafeIniFile.WriteString -> " + os::SystemErrorText(EIO) +
                  " -> Unable to write to " + file_);
    EXPECT_EQ(MessageOf([&] { file.Flush(); }),
              os::SystemErrorText(EIO) + " -> Unable to write to " + file_);
    faults.StopFailing();
    file.Flush();
    events = faults.Events();
  }
  EXPECT_EQ(WritesIn(events), 3) << "the content written again, not only synced again";
  ExpectEveryCrashStateReads(crash, events, ReadFileBytes(file_));
  EXPECT_NE(ReadFileBytes(file_), path.before);
}

// A write with automatic flushing whose sync fails once is tried again: by writing again.
TEST_F(ReportedFailures, ARetriedWriteWritesTheContentAgain) {
  const WritePath& path = Path("ShortValue");
  Prepare(path, dir_);
  const CrashStates crash(dir_.Path().string());
  WriteRetryWindowMs = 200;
  std::vector<DiskEvent> events;
  {
    SystemCallFaults faults(dir_.Path().string());
    faults.FailEvery("fsync(directory)", EIO, 0, 1);
    TSafeIniFile file(file_);
    file.SetAutoFlush(true);
    file.WriteInt("ABD", "Recompute", 0);
    events = faults.Events();
  }
  EXPECT_EQ(WritesIn(events), 2);
  ExpectEveryCrashStateReads(crash, events, ReadFileBytes(file_));
}

// In place, the copy of the old content is removed once the new is durable; should the
// directory's sync after that fail, the copy might come back after a power cut and undo the
// write: it is emptied first, and the write is done.
TEST_F(ReportedFailures, ACopyWhoseRemovalCannotBeSyncedIsEmptiedAndTheWriteIsDone) {
  const WritePath& path = Path("InPlace");
  Prepare(path, dir_);
  const CrashStates crash(dir_.Path().string());
  std::vector<DiskEvent> events;
  {
    SystemCallFaults faults(dir_.Path().string());
    // The first names the copy; the second follows its removal.
    faults.FailEvery("fsync(directory)", EIO, 1);
    EXPECT_EQ(RunWritePath(path, dir_), "");
    events = faults.Events();
  }
  ExpectEveryCrashStateReads(crash, events, ReadFileBytes(file_));
  EXPECT_NE(ReadFileBytes(file_), path.before);
}

// A read that fails is no empty file: the write, delete or erase that needed it fails with the
// system's reason, and the file stays as it was.
TEST_F(ReportedFailures, FailedReadsFailTheOperationAndChangeNothing) {
  const WritePath& path = Path("LongValue");
  const struct {
    const char* name;
    std::function<void(TSafeIniFile&)> operation;
    const char* context;
  } cases[] = {
      {"write", [](TSafeIniFile& file) { file.WriteString("Log", "Long", "short now"); },
       "TSafeIniFile.WriteString"},
      {"delete", [](TSafeIniFile& file) { file.DeleteKey("Log", "Long"); },
       "TSafeIniFile.DeleteKey"},
      {"erase", [](TSafeIniFile& file) { file.EraseSection("Log"); }, "TSafeIniFile.EraseSection"},
      {"read", [](TSafeIniFile& file) { file.ReadString("Log", "Long", ""); },
       "TSafeIniFile.ReadString"},
  };
  for (const auto& c : cases) {
    Prepare(path, dir_);
    std::string message;
    {
      SystemCallFaults faults(dir_.Path().string());
      faults.FailEvery("read", EIO);
      TSafeIniFile file(file_);
      message = MessageOf([&] { c.operation(file); });
    }
    EXPECT_TRUE(message.starts_with(std::string(c.context) + " -> ")) << message;
    EXPECT_NE(message.find(os::SystemErrorText(EIO)), std::string::npos) << message;
    EXPECT_EQ(ReadFileBytes(file_), path.before) << c.name;
  }
}

// A long value put together once serves again while the text it came from is the file's, which
// its stamp tells; a file that cannot be read has no stamp, and nothing is served from memory.
TEST_F(ReportedFailures, AFileThatCannotBeReadHasNoContentStamp) {
  Prepare(Path("LongValue"), dir_);
  {
    SystemCallFaults faults(dir_.Path().string());
    faults.FailEvery("read", EIO);
    EXPECT_EQ(os::Profile().ContentStamp(file_.c_str()), 0u);
  }
  EXPECT_NE(os::Profile().ContentStamp(file_.c_str()), 0u);
}

}  // namespace
