// Long values through the settings object: writing and reading back a value of 1 MB and of
// 10 MB (16 and 160 chunks) among 1,000 other keys, side by side with QSettings writing the
// same value and syncing.
// A value's chunks reach the file in one replacement, so the cost grows with the value's
// size, not with its size times its number of chunks.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "BenchFiles.h"
#include "settings/SafeIniFiles.h"

#ifdef ENGINE_BENCH_WITH_QT
#include <QSettings>
#endif

namespace {

// Letters with a line break now and then, so the stored form has tokens to write and read.
std::string LongValue(std::size_t megabytes) {
  std::string value(megabytes * 1024 * 1024, 'v');
  for (std::size_t i = 0; i < value.size(); i += 997) value[i] = static_cast<char>('a' + i % 26);
  for (std::size_t i = 500; i < value.size(); i += 4001) value[i] = '\n';
  return value;
}

void BM_LongValueWrite_TSafeIniFile(benchmark::State& state) {
  SettingsFile file("long.ini");
  std::string value = LongValue(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    value[0] = value[0] == 'x' ? 'y' : 'x';  // each write changes the value
    TSafeIniFile ini(file.path);
    ini.WriteString("Long", "Value", value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * value.size()));
}
BENCHMARK(BM_LongValueWrite_TSafeIniFile)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Writes the value once, then reads it back with a fresh object each iteration, after
// `beforeEach`.
template <class BeforeEach>
void ReadBack(benchmark::State& state, const std::string& path, BeforeEach beforeEach) {
  const std::string value = LongValue(static_cast<std::size_t>(state.range(0)));
  TSafeIniFile(path).WriteString("Long", "Value", value);
  bool intact = true;
  for (auto _ : state) {
    beforeEach();
    TSafeIniFile ini(path);
    // The value reads back with CR LF for each line break.
    intact &= ini.ReadString("Long", "Value", "").size() > value.size();
  }
  if (!intact) state.SkipWithError("the value did not read back");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * value.size()));
}

void BM_LongValueRead_TSafeIniFile(benchmark::State& state) {
  SettingsFile file("long.ini");
  ReadBack(state, file.path, [] {});
}
BENCHMARK(BM_LongValueRead_TSafeIniFile)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// A first read: the file's times change before each (to distinct times long past, so that the
// engine reads the file again rather than wait for it to settle).
void BM_LongValueFirstRead_TSafeIniFile(benchmark::State& state) {
  SettingsFile file("long.ini");
  timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
  ReadBack(state, file.path, [&] {
    ++times[1].tv_sec;
    utimensat(AT_FDCWD, file.path.c_str(), times, 0);
  });
}
BENCHMARK(BM_LongValueFirstRead_TSafeIniFile)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The floor of a first read: the whole file read into memory, as the engine reads it.
void BM_LongValueFileReadFloor(benchmark::State& state) {
  SettingsFile file("long.ini");
  TSafeIniFile(file.path).WriteString("Long", "Value",
                                      LongValue(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    std::ifstream in(file.path, std::ios::binary);
    std::string text(std::filesystem::file_size(file.path), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_LongValueFileReadFloor)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The floor of a read that returns a string of its own: one copy of the value.
void BM_LongValueCopy(benchmark::State& state) {
  const std::string value = LongValue(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string copy = value;
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * value.size()));
}
BENCHMARK(BM_LongValueCopy)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

#ifdef ENGINE_BENCH_WITH_QT
// QSettings keeps what it parsed and hands out a shared string of it: a read again of an
// unchanged file.
void BM_LongValueRead_QSettings(benchmark::State& state) {
  SettingsFile file("long.ini");
  const QString path = QString::fromStdString(file.path);
  const std::string value = LongValue(static_cast<std::size_t>(state.range(0)));
  {
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue("Long/Value", QString::fromStdString(value));
  }
  for (auto _ : state) {
    QSettings settings(path, QSettings::IniFormat);
    benchmark::DoNotOptimize(settings.value("Long/Value").toString().size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * value.size()));
}
BENCHMARK(BM_LongValueRead_QSettings)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_LongValueWrite_QSettings(benchmark::State& state) {
  SettingsFile file("long.ini");
  const QString path = QString::fromStdString(file.path);
  std::string value = LongValue(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    value[0] = value[0] == 'x' ? 'y' : 'x';
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue("Long/Value", QString::fromStdString(value));
    settings.sync();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * value.size()));
}
BENCHMARK(BM_LongValueWrite_QSettings)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
