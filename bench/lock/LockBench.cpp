// What the lock costs a settings file in one process: entering and leaving, opening and closing,
// and its share of the switch's read cycle.
#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>

#include "PrivateLocks.h"
#include "settings/FileLock.h"
#include "settings/SafeIniFiles.h"

namespace {

constexpr const char* kLockName = "ini file lock mutex_bench_cnf.ini";

os::LockHandle OpenLock(const std::string& name) {
  os::LockHandle lock = CreateFileLock(name);
  if (!lock) throw std::runtime_error("no lock");
  return lock;
}

// An entry by the thread that holds the lock already: what the nested entries of one operation
// cost.
void NestedEnterLeave(benchmark::State& state) {
  PrivateLocks scratch;
  os::NamedLocks& locks = scratch.Locks();
  os::LockHandle lock = OpenLock(kLockName);
  locks.WaitForLock(lock);
  for (auto _ : state) {
    locks.WaitForLock(lock);
    locks.ReleaseLock(lock);
  }
  locks.ReleaseLock(lock);
  locks.CloseLock(lock);
}
BENCHMARK(NestedEnterLeave);

// The outermost entry and leave of an operation, when nobody else wants the lock.
void OutermostEnterLeave(benchmark::State& state) {
  PrivateLocks scratch;
  os::NamedLocks& locks = scratch.Locks();
  os::LockHandle lock = OpenLock(kLockName);
  for (auto _ : state) {
    locks.WaitForLock(lock);
    locks.ReleaseLock(lock);
  }
  locks.CloseLock(lock);
}
BENCHMARK(OutermostEnterLeave);

// What construction and destruction of a settings file spend on the lock: the name, the lock
// opened (its file exists already) and closed.
void OpenCloseLock(benchmark::State& state) {
  PrivateLocks scratch;
  for (auto _ : state) {
    os::LockHandle lock = OpenLock(BuildLockName("ini file lock mutex", "C:\\WINDOWS\\cnf.ini"));
    scratch.Locks().CloseLock(lock);
  }
}
BENCHMARK(OpenCloseLock);

// The lock's whole share of the read cycle: construct (name, open), ReadInt (one entry), destroy
// (an entry with the flush's nested one, close).
void LockShareOfReadCycle(benchmark::State& state) {
  PrivateLocks scratch;
  os::NamedLocks& locks = scratch.Locks();
  for (auto _ : state) {
    os::LockHandle lock = OpenLock(BuildLockName("ini file lock mutex", "C:\\WINDOWS\\cnf.ini"));
    locks.WaitForLock(lock);
    locks.ReleaseLock(lock);
    locks.WaitForLock(lock);
    locks.WaitForLock(lock);
    locks.ReleaseLock(lock);
    locks.ReleaseLock(lock);
    locks.CloseLock(lock);
  }
}
BENCHMARK(LockShareOfReadCycle);

// Locks that are never there, at no cost: settings files work without a lock object.
class NoLocks : public os::NamedLocks {
 public:
  std::unique_ptr<os::LockSecurity> InitializeLockSecurity() override {
    return std::make_unique<os::LockSecurity>();
  }
  bool AllowWaitAndReleaseOnly(os::LockSecurity&) override { return true; }
  os::LockHandle CreateNamedLock(const std::string&, const os::LockSecurity&) override {
    return nullptr;
  }
  bool WaitForLock(os::LockHandle) override { return false; }
  Wait WaitForLockWithin(os::LockHandle, std::uint32_t) override { return Wait::kFailed; }
  bool ReleaseLock(os::LockHandle) override { return false; }
  bool CloseLock(os::LockHandle) override { return false; }
};

// The switch's read cycle (construct, ReadInt, destroy) on a file of 100 sections of 10 keys,
// with the lock and with no lock object (the lock steps do nothing).
void ReadCycle(benchmark::State& state) {
  PrivateLocks scratch;
  TempDir files;
  const std::string path = files.File("cnf.ini");
  {
    std::ofstream file(path, std::ios::binary);
    for (int s = 0; s < 100; ++s) {
      file << "[Section" << s << "]\r\n";
      for (int k = 0; k < 10; ++k) file << "Key" << k << "=" << s * k << "\r\n";
    }
    file << "[ABD]\r\nRecompute=1\r\n";
  }
  NoLocks nowhere;
  std::optional<os::ScopedLocks> withoutLock;
  if (state.range(0) == 0) withoutLock.emplace(nowhere);
  for (auto _ : state) {
    TSafeIniFile file(path);
    benchmark::DoNotOptimize(file.ReadInt("ABD", "Recompute", 1));
  }
  state.SetLabel(state.range(0) ? "with lock" : "without lock");
}
BENCHMARK(ReadCycle)->Arg(1)->Arg(0);

}  // namespace
