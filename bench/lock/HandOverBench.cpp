// How long a process waiting for the lock takes to enter it once the holder, another process,
// has released it.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "PrivateLocks.h"
#include "settings/FileLock.h"
#include "settings/SafeIniFiles.h"

namespace {

using Clock = std::chrono::steady_clock;  // one clock for every process of the machine

enum Phase : int { kIdle, kHeld, kWaiting, kQuit };

// What the two processes share.
struct Baton {
  std::atomic<int> phase{kIdle};
  std::atomic<Clock::rep> releasedAt{0};
  std::atomic<Clock::rep> enteredAt{0};
};

void AwaitPhase(const Baton& baton, int phase) {
  while (baton.phase.load() != phase) sched_yield();
}

// The waiting process: each time the holder has the lock, it waits for it, notes when it got it,
// and lets it go again.
[[noreturn]] void Waiter(Baton& baton, const std::string& lockName) {
  os::LockHandle lock = CreateFileLock(lockName);
  os::NamedLocks& locks = os::Locks();
  for (;;) {
    int phase;
    while ((phase = baton.phase.load()) != kHeld && phase != kQuit) sched_yield();
    if (phase == kQuit) _exit(0);
    baton.phase = kWaiting;
    locks.WaitForLock(lock);
    baton.enteredAt = Clock::now().time_since_epoch().count();
    locks.ReleaseLock(lock);
    baton.phase = kIdle;
  }
}

void HandOverBetweenProcesses(benchmark::State& state) {
  PrivateLocks scratch;
  const std::string lockName = "ini file lock mutex_bench_handover.ini";
  void* memory =
      mmap(nullptr, sizeof(Baton), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  Baton& baton = *new (memory) Baton;
  const pid_t waiter = fork();
  if (waiter == 0) Waiter(baton, lockName);

  os::LockHandle lock = CreateFileLock(lockName);
  os::NamedLocks& locks = os::Locks();
  std::vector<double> latencies;
  for (auto _ : state) {
    locks.WaitForLock(lock);
    baton.phase = kHeld;
    AwaitPhase(baton, kWaiting);
    // Long enough for the waiter to be asleep in its wait, as a waiter behind a real operation is.
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    baton.releasedAt = Clock::now().time_since_epoch().count();
    locks.ReleaseLock(lock);
    AwaitPhase(baton, kIdle);
    const double seconds = std::chrono::duration<double>(
                               Clock::duration(baton.enteredAt.load() - baton.releasedAt.load()))
                               .count();
    state.SetIterationTime(seconds);
    latencies.push_back(seconds * 1e6);
  }
  baton.phase = kQuit;
  waitpid(waiter, nullptr, 0);
  locks.CloseLock(lock);
  munmap(memory, sizeof(Baton));

  std::sort(latencies.begin(), latencies.end());
  auto percentile = [&](double p) {
    return latencies[static_cast<std::size_t>(p * (latencies.size() - 1))];
  };
  state.counters["p50_us"] = percentile(0.5);
  state.counters["p99_us"] = percentile(0.99);
  state.counters["max_us"] = latencies.back();
}
BENCHMARK(HandOverBetweenProcesses)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
