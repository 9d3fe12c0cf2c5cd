// A 10 MB value written through the settings object (about 160 key writes of 64 KB each)
// and read back. Runs as a program of its own, so its peak resident size is its own.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "BenchFiles.h"
#include "settings/SafeIniFiles.h"

namespace {

constexpr std::size_t kValueBytes = 10 * 1024 * 1024;

double PeakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss counts kilobytes
}

void BM_TenMegabyteValue(benchmark::State& state) {
  SettingsFile file("big.ini");
  const std::string& path = file.path;
  std::string value(kValueBytes, 'v');
  for (std::size_t i = 0; i < value.size(); i += 1000) value[i] = static_cast<char>('a' + i % 26);
  const double before = PeakResidentMegabytes();
  bool intact = true;
  for (auto _ : state) {
    TSafeIniFile ini(path);
    ini.WriteString("Big", "Value", value);
    intact &= ini.ReadString("Big", "Value", "") == value;
  }
  if (!intact) state.SkipWithError("the value did not read back");
  state.counters["peak_rss_MB"] = PeakResidentMegabytes();
  state.counters["rss_before_MB"] = before;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kValueBytes));
}
BENCHMARK(BM_TenMegabyteValue)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
