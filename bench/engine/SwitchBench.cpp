// The utility's two events, a read of the switch and a write of it, each with a fresh
// settings object, side by side with QSettings doing the same on the same file.

#include <benchmark/benchmark.h>

#include "BenchFiles.h"
#include "settings/SafeIniFiles.h"

#ifdef ENGINE_BENCH_WITH_QT
#include <QSettings>
#endif

namespace {

void BM_SwitchRead_TSafeIniFile(benchmark::State& state) {
  SettingsFile file("cnf.ini");
  for (auto _ : state) {
    TSafeIniFile ini(file.path);
    benchmark::DoNotOptimize(ini.ReadInt("ABD", "Recompute", 1));
  }
}
BENCHMARK(BM_SwitchRead_TSafeIniFile);

void BM_SwitchWrite_TSafeIniFile(benchmark::State& state) {
  SettingsFile file("cnf.ini");
  int value = 0;
  for (auto _ : state) {
    TSafeIniFile ini(file.path);
    ini.WriteInt("ABD", "Recompute", value ^= 1);
  }
}
BENCHMARK(BM_SwitchWrite_TSafeIniFile);

#ifdef ENGINE_BENCH_WITH_QT
void BM_SwitchRead_QSettings(benchmark::State& state) {
  SettingsFile file("cnf.ini");
  const QString path = QString::fromStdString(file.path);
  for (auto _ : state) {
    QSettings settings(path, QSettings::IniFormat);
    benchmark::DoNotOptimize(settings.value("ABD/Recompute", 1).toInt());
  }
}
BENCHMARK(BM_SwitchRead_QSettings);

void BM_SwitchWrite_QSettings(benchmark::State& state) {
  SettingsFile file("cnf.ini");
  const QString path = QString::fromStdString(file.path);
  int value = 0;
  for (auto _ : state) {
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue("ABD/Recompute", value ^= 1);
    settings.sync();
  }
}
BENCHMARK(BM_SwitchWrite_QSettings);
#endif

}  // namespace
