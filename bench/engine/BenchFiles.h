#pragma once
// Scratch settings files for the engine's benchmarks.

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

// A fresh directory, removed with its files when the benchmark is done.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "engine-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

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
