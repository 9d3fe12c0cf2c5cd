// safeini.exe writing to a console: its messages and Cyrillic values read as text, whatever
// code page the console itself uses.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "TempDir.h"

namespace {

// The system's message for an error code, as the console should show it.
std::wstring SystemText(DWORD code) {
  wchar_t text[512] = {};
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                 512, nullptr);
  std::wstring trimmed(text);
  while (!trimmed.empty() && (trimmed.back() <= L' ' || trimmed.back() == L'.')) trimmed.pop_back();
  return trimmed;
}

class SafeIniOnAConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    // A console of this test's own, whatever the test was started from.
    FreeConsole();
    AllocConsole();
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    console_ =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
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

  // What the console shows up to the cursor: its rows, a line break after each row that the
  // text did not fill.
  std::wstring Screen() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(console_, &info);
    std::wstring text;
    for (SHORT y = 0; y < info.dwCursorPosition.Y; ++y) {
      std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
      DWORD read = 0;
      ReadConsoleOutputCharacterW(console_, row.data(), info.dwSize.X, COORD{0, y}, &read);
      const std::size_t end = row.find_last_not_of(L' ') + 1;
      text += end < row.size() ? row.substr(0, end) + L"\n" : row;
    }
    return text;
  }

  HANDLE console_ = INVALID_HANDLE_VALUE;
  TempDir dir;
};

TEST_F(SafeIniOnAConsole, MessagesAndValuesReadAsText) {
  const std::string ini = dir.File("cnf.ini");
  ASSERT_EQ(Run("set \"" + ini + "\" Раздел Ключ \"Доступ запрещён\""), 0u);
  EXPECT_EQ(Run("get \"" + ini + "\" Раздел Ключ"), 0u);
  EXPECT_EQ(Run("set \"" + ini + "\" Раздел a=b 1"), 1u);
  // A folder where the file should be: the system's own text for a denied access.
  const std::string folder = dir.File("folder.ini");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  EXPECT_EQ(Run("set \"" + folder + "\" Раздел Ключ 1"), 1u);
  const std::wstring screen = Screen();
  // Shown in the test's log in UTF-8, as a record of what the console showed.
  std::string shown(screen.size() * 3, '\0');
  shown.resize(static_cast<std::size_t>(
      WideCharToMultiByte(CP_UTF8, 0, screen.data(), static_cast<int>(screen.size()), shown.data(),
                          static_cast<int>(shown.size()), nullptr, nullptr)));
  std::printf("The console shows:\n%s", shown.c_str());
  EXPECT_EQ(screen,
            L"Доступ запрещён\n"
            L"TSafeIniFile.WriteString -> Название переменной не может содержать знак "
            L"\"=\": \"a=b\". Имя файла: " +
                std::wstring(ini.begin(), ini.end()) + L"\n" + L"TSafeIniFile.WriteString -> " +
                SystemText(ERROR_ACCESS_DENIED) + L" -> Unable to write to " +
                std::wstring(folder.begin(), folder.end()) + L"\n");
}

}  // namespace
