// safeini's commands on a disk whose reads fail: a failed read is reported with the system's
// reason, never taken for a missing key or section, and nothing is changed.
#include <gtest/gtest.h>

#include <cerrno>

#include "RunCommand.h"
#include "SettingsFixture.h"
#include "SystemCallFaults.h"
#include "classlib/Exceptions.h"
#include "os/SystemErrors.h"

namespace {

class FailingDisk : public SettingsFixture {
 protected:
  // The message of the command run while every read fails; "<done>" when it succeeds.
  std::string FailureWhileReadsFail(const std::string& command,
                                    const std::vector<std::string>& args,
                                    const std::string& input = "",
                                    const std::set<std::string>& options = {}) {
    SystemCallFaults faults(dir.Path().string());
    faults.FailEvery("read", EIO);
    try {
      RunCommand(command, args, input, options);
    } catch (const Exception& error) {
      return error.Message();
    }
    return "<done>";
  }
};

TEST_F(FailingDisk, FailedReadsAreReportedAndChangeNothing) {
  WriteFileBytes(path, "[Log]\r\nShort=kept\r\n");
  const std::string before = FileText();
  const std::string reason = os::SystemErrorText(EIO) + " -> Unable to read " + path;
  EXPECT_EQ(FailureWhileReadsFail("delete", {path, "Log", "Short"}),
            "TSafeIniFile.ReadSection -> " + reason);
  EXPECT_EQ(FailureWhileReadsFail("merge", {path, "Log"}, "Short=changed\n", {"--existing"}),
            reason);
  EXPECT_EQ(FailureWhileReadsFail("get", {path, "Log", "Short"}),
            "TSafeIniFile.ReadString -> " + reason);
  EXPECT_EQ(FileText(), before);
}

}  // namespace
