#pragma once
// Scratch settings files for the engine's benchmarks.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "TempDir.h"
#include "os/posix/locks/FileLocks.h"
#include "os/posix/locks/LockFiles.h"
#include "settings/FileLock.h"
#include "settings/SafeIniFiles.h"

// `sections` sections of `keysEach` keys ("[S7]", "K3=value 7.3"), then the switch.
inline std::string SettingsText(int sections, int keysEach) {
  std::string text;
  for (int s = 0; s < sections; ++s) {
    const std::string section = std::to_string(s);
    text.append("[S").append(section).append("]\r\n");
    for (int k = 0; k < keysEach; ++k) {
      const std::string key = std::to_string(k);
      text.append("K").append(key).append("=value ").append(section).append(".").append(key);
      text.append("\r\n");
    }
  }
  return text.append("[ABD]\r\nRecompute=1\r\n");
}

// Writes the file and waits until its time stamps lie far enough back for the engine to
// trust its memory of it, so the measurement sees the steady state.
inline void WriteSettled(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// A settings file of 100 sections of 10 keys and the switch, settled, in a directory of its own.
struct SettingsFile {
  explicit SettingsFile(const char* name) : path(directory.File(name)) {
    WriteSettled(path, SettingsText(100, 10));
  }
  // The lock file its users made goes with it: a run leaves nothing in the machine's lock
  // directory, whose lock files the measurements use as the window does.
  ~SettingsFile() {
    const std::string lockName = BuildLockName(LockNamePrefix, path);
    std::filesystem::remove(std::string(os::posix::kLockDirectory) + "/" +
                            os::posix::LockFileName(lockName));
  }
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  TempDir directory;
  std::string path;
};
