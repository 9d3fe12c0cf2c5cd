// Start-up of the window: from the moment the process is started to the moment its window is
// on the screen (Qt's offscreen screen, so no display is needed), with and without a settings
// file to read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempDir.h"

extern char** environ;

namespace {

// The environment of this process with the screen and the Windows directory set for the probe.
std::vector<std::string> ProbeEnvironment(const std::string& windowsDirectory) {
  std::vector<std::string> variables = {"QT_QPA_PLATFORM=offscreen", "WINDIR=" + windowsDirectory};
  for (char** variable = environ; *variable; ++variable) {
    const std::string text = *variable;
    if (!text.starts_with("QT_QPA_PLATFORM=") && !text.starts_with("WINDIR=")) {
      variables.push_back(text);
    }
  }
  return variables;
}

// Starts the probe and returns the seconds until it reports its window shown.
double TimeOneStart(const std::vector<std::string>& environment) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
  std::vector<char*> envp;
  for (const std::string& variable : environment)
    envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  char reportFd[] = "3";
  char* argv[] = {const_cast<char*>(STARTUP_PROBE), reportFd, nullptr};

  const auto started = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, STARTUP_PROBE, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  char shown = 0;
  const ssize_t got = spawned == 0 ? read(pipeFds[0], &shown, 1) : -1;
  const auto elapsed = std::chrono::steady_clock::now() - started;
  close(pipeFds[0]);
  int status = 0;
  if (spawned == 0) waitpid(child, &status, 0);
  if (got != 1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the probe did not show its window and end cleanly");
  }
  return std::chrono::duration<double>(elapsed).count();
}

void StartToWindowShown(benchmark::State& state, const char* storedKey) {
  TempDir dir;
  if (storedKey)
    WriteFileBytes(dir.File("cnf.ini"), std::string("[ABD]\r\nRecompute=") + storedKey + "\r\n");
  const auto environment = ProbeEnvironment(dir.Path().string());
  for (auto _ : state) state.SetIterationTime(TimeOneStart(environment));
}

BENCHMARK_CAPTURE(StartToWindowShown, NoSettingsFile, nullptr)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK_CAPTURE(StartToWindowShown, SwitchedOff, "0")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
