/*
 * Runs a program with its three standard streams tied to files and hands back its status and
 * output. RunProgram writes the input file, calls the platform's Run, which returns only after the
 * program has ended, and then reads the two output files. Files are used instead of pipes, so a
 * program that writes a lot cannot block on a full pipe while nobody reads. Each platform has its
 * own Quote to carry arguments through unchanged.
 */
#include "RunProgram.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "TempDir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace {

#ifdef _WIN32

// One argument as the C runtime splits a command line: quoted, with the backslashes before a
// quote (and before the closing quote) doubled and the quote escaped.
std::string Quote(const std::string& arg) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character shows whether they need doubling. For
    // a\"b, one is pending at the quote, so 2 * 1 + 1 = 3 are written before it; for a\b the
    // single one is written as it is.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  return quoted.append(2 * backslashes, '\\') + "\"";
}

HANDLE OpenInherited(const std::string& path, bool forWriting) {
  // The TRUE makes the handle inheritable; without it the child could not use the stream.
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE file = CreateFileA(path.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                            forWriting ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return file;
}

int Run(const std::string& program, const std::vector<std::string>& args, const std::string& in,
        const std::string& out, const std::string& err) {
  std::string commandLine = Quote(program);
  for (const std::string& arg : args) commandLine += " " + Quote(arg);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = OpenInherited(in, false);
  startup.hStdOutput = OpenInherited(out, true);
  startup.hStdError = OpenInherited(err, true);
  PROCESS_INFORMATION process{};
  // Handle inheritance must be on here as well, or the stream handles in `startup` mean nothing to
  // the child.
  const BOOL started = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      0, nullptr, nullptr, &startup, &process);
  // The child has its own copies by now. Closing these before the check on `started` releases them
  // on failure too.
  for (HANDLE stream : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    CloseHandle(stream);
  }
  if (!started) throw std::runtime_error("cannot start " + program);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

#else

// The shell takes everything between single quotes literally except the quote itself, so that one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty
// argument becomes '' and is not lost.
std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

int Run(const std::string& program, const std::vector<std::string>& args, const std::string& in,
        const std::string& out, const std::string& err) {
  std::string command = Quote(program);
  for (const std::string& arg : args) command += " " + Quote(arg);
  command += " <" + Quote(in) + " >" + Quote(out) + " 2>" + Quote(err);
  const int status = std::system(command.c_str());
  // A signal gives the same number whether it ended the shell or a program the shell waited for,
  // as shells report 128 + the signal themselves: 139 for signal 11.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

#endif

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input, const std::string& scratch) {
  const std::filesystem::path dir(scratch);
  // The names are fixed, so a later run in the same `scratch` overwrites these files, and runs at
  // the same time need directories of their own.
  const std::string in = (dir / "stdin").string(), out = (dir / "stdout").string(),
                    err = (dir / "stderr").string();
  WriteFileBytes(in, input);
  const int status = Run(program, args, in, out, err);
  return {status, ReadFileBytes(out), ReadFileBytes(err)};
}
