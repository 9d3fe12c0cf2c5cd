// The utility's two events, a read of the switch and a write of it, each with a fresh
// settings object, side by side with QSettings doing the same on the same file.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The floor of a read under a lock between processes with the text kept: the lock taken on a
// descriptor kept open, the file's status looked at, the lock given up.
void BM_SwitchReadFloor(benchmark::State& state) {
  SettingsFile file("cnf.ini");
  const int lock = open((file.path + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0444);
  for (auto _ : state) {
    flock(lock, LOCK_EX);
    struct stat status {};
    benchmark::DoNotOptimize(lstat(file.path.c_str(), &status));
    flock(lock, LOCK_UN);
  }
  close(lock);
}
BENCHMARK(BM_SwitchReadFloor);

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
