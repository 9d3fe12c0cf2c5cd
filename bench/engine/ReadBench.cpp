// The cost of one key read once the file is known: against the stat() every call needs to
// see whether the file changed, and on a large file against a small one.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <memory>

#include "BenchFiles.h"
#include "os/ProfileStorage.h"
#include "settings/SafeIniFiles.h"

namespace {

void BM_ReadString_LiveObject(benchmark::State& state) {
  SettingsFile file("cnf.ini");
  TSafeIniFile ini(file.path);
  for (auto _ : state) benchmark::DoNotOptimize(ini.ReadString("S50", "K5", ""));
}
BENCHMARK(BM_ReadString_LiveObject);

void BM_Stat(benchmark::State& state) {
  TempDir directory;
  const std::string path = directory.File("cnf.ini");
  WriteSettled(path, SettingsText(100, 10));
  struct stat status {};
  for (auto _ : state) benchmark::DoNotOptimize(stat(path.c_str(), &status));
}
BENCHMARK(BM_Stat);

// One key from the middle of a file of one section with state.range(0) keys.
void BM_OneKeyRead(benchmark::State& state) {
  TempDir directory;
  const std::string path = directory.File("keys.ini");
  const int keys = static_cast<int>(state.range(0));
  WriteSettled(path, SettingsText(1, keys));
  const std::string key = std::string("K").append(std::to_string(keys / 2));
  auto buffer = std::make_unique<char[]>(ReadBufferLength);
  for (auto _ : state) {
    benchmark::DoNotOptimize(os::SystemProfile().GetPrivateProfileStringA(
        "S0", key.c_str(), "", buffer.get(), ReadBufferLength, path.c_str()));
  }
}
BENCHMARK(BM_OneKeyRead)->Arg(10)->Arg(10000);

}  // namespace
