// safeini.exe writing to a console: its messages and Cyrillic values read as text, whatever
// code page the console itself uses.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TempDir.h"

namespace {

class SafeIniOnAConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    // A console of this test's own, whatever the test was started from.
    FreeConsole();
    AllocConsole();
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    console_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                           nullptr);
    DWORD mode = 0;
    if (!GetConsoleMode(console_, &mode)) {
      GTEST_SKIP() << "Wine gives a working console only on a display; "
                      "the test cli_console_under_wine runs it on one";
    }
    // The code page of a Russian console, whose letters lie elsewhere than in 1251.
    SetConsoleOutputCP(866);
  }

  void TearDown() override {
    if (console_ != INVALID_HANDLE_VALUE) CloseHandle(console_);
    FreeConsole();
  }

  // Runs safeini with its standard output and error on the console; the exit status.
  DWORD Run(const std::string& arguments) {
    std::string commandLine = "\"" SAFEINI_PATH "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = console_;
    startup.hStdError = console_;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
      ADD_FAILURE() << "cannot start safeini";
      return ~0u;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
  }

  // The console's lines up to the cursor, as the console shows them.
  std::vector<std::wstring> Screen() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(console_, &info);
    std::vector<std::wstring> lines;
    for (SHORT y = 0; y < info.dwCursorPosition.Y; ++y) {
      std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
      DWORD read = 0;
      ReadConsoleOutputCharacterW(console_, line.data(), info.dwSize.X, COORD{0, y}, &read);
      line.resize(line.find_last_not_of(L' ') + 1);
      lines.push_back(line);
    }
    return lines;
  }

  HANDLE console_ = INVALID_HANDLE_VALUE;
  TempDir dir;
};

TEST_F(SafeIniOnAConsole, MessagesAndValuesReadAsText) {
  const std::string ini = dir.File("cnf.ini");
  ASSERT_EQ(Run("set \"" + ini + "\" Раздел Ключ \"Доступ запрещён\""), 0u);
  EXPECT_EQ(Run("get \"" + ini + "\" Раздел Ключ"), 0u);
  EXPECT_EQ(Run("set \"" + ini + "\" Раздел a=b 1"), 1u);
  const std::vector<std::wstring> screen = Screen();
  // Shown on the test's own output, as a record of what the console showed.
  for (const std::wstring& line : screen) std::printf("console: %ls\n", line.c_str());
  ASSERT_GE(screen.size(), 2u);
  EXPECT_EQ(screen[0], L"Доступ запрещён");
  EXPECT_EQ(screen[1].rfind(L"TSafeIniFile.WriteString -> Название переменной не может "
                            L"содержать знак \"=\": \"a=b\". Имя файла: ",
                            0),
            0u);
}

}  // namespace
