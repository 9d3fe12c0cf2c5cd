#include "LockTable.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "LockFiles.h"
#include "os/posix/SystemCalls.h"

namespace os::posix {

namespace {

std::string KeyOf(const std::string& directory, const std::string& fileName) {
  return directory + "/" + fileName;
}

void LetGo(ProcessLock& entry) {
  if (entry.guard >= 0) close(std::exchange(entry.guard, -1));
  Sys().flock(entry.fd, LOCK_UN);
  entry.owner = {};
  entry.entries = 0;
  entry.released.notify_one();
}

// The locks a thread owns. They are kept apart from the thread's C++ objects, whose destructors
// may still use settings files after the thread's other thread_local objects have gone; the
// key's destructor gives them up once the thread has ended. A process that ends needs nothing
// of the kind: the kernel drops its flocks.
struct OwnedLocks {
  std::vector<std::shared_ptr<ProcessLock>> entries;
};

thread_local OwnedLocks* ownedLocks = nullptr;

void GiveUpOwnedLocks(void* owned) {
  auto* locks = static_cast<OwnedLocks*>(owned);
  const auto self = std::this_thread::get_id();
  for (const auto& entry : locks->entries) {
    std::lock_guard guard(entry->mutex);
    if (entry->owner == self) LetGo(*entry);
  }
  ownedLocks = nullptr;
  delete locks;
}

OwnedLocks& Owned() {
  static const pthread_key_t key = [] {
    pthread_key_t made;
    pthread_key_create(&made, &GiveUpOwnedLocks);
    return made;
  }();
  if (!ownedLocks) {
    ownedLocks = new OwnedLocks;
    pthread_setspecific(key, ownedLocks);
  }
  return *ownedLocks;
}

class LockTable {
 public:
  LockTable() { pthread_atfork(&BeforeFork, &AfterForkInParent, &AfterForkInChild); }

  std::shared_ptr<ProcessLock> Open(const std::string& directory, const std::string& name,
                                    mode_t mode) {
    std::vector<std::shared_ptr<ProcessLock>> dropped;  // let go of after the mutex below
    std::lock_guard guard(mutex_);
    // A lock opened again by the name it was opened by needs no file name derived and looked
    // up: a settings file opens its lock for every operation of the window.
    for (const auto& kept : recent_) {
      if (kept->name == name && kept->directory == directory) {
        std::shared_ptr<ProcessLock> entry = kept;  // KeepOpen moves it within recent_
        KeepOpen(entry, dropped);
        return entry;
      }
    }
    std::string fileName = LockFileName(name);
    const std::string key = KeyOf(directory, fileName);
    std::weak_ptr<ProcessLock>& slot = entries_[key];
    if (auto entry = slot.lock()) {
      KeepOpen(entry, dropped);
      return entry;
    }
    std::string chosen;
    FileId opened;
    const int fd = OpenLockFile(directory, fileName, mode, chosen, opened);
    if (fd < 0) {
      const int error = errno;
      entries_.erase(key);
      errno = error;
      return nullptr;
    }
    auto entry = std::make_shared<ProcessLock>(directory, name, std::move(fileName), mode,
                                               std::move(chosen), opened, fd);
    slot = entry;
    KeepOpen(entry, dropped);
    return entry;
  }

  // Drops the slot of an entry that has gone, unless a new entry for the file has taken it.
  void Forget(const std::string& key) {
    std::lock_guard guard(mutex_);
    auto slot = entries_.find(key);
    if (slot != entries_.end() && slot->second.expired()) entries_.erase(slot);
  }

 private:
  static void BeforeFork();
  static void AfterForkInParent();
  static void AfterForkInChild();

  // Keeps the last few locks open after their last handle has gone: a settings file opens
  // its lock for every operation of the window, and opening the lock file costs more than
  // the rest of a short read.
  void KeepOpen(const std::shared_ptr<ProcessLock>& entry,
                std::vector<std::shared_ptr<ProcessLock>>& dropped) {
    if (!recent_.empty() && recent_.front() == entry) return;
    std::erase(recent_, entry);
    recent_.push_front(entry);
    if (recent_.size() > kKeptOpen) {
      dropped.push_back(std::move(recent_.back()));
      recent_.pop_back();
    }
  }

  static constexpr std::size_t kKeptOpen = 8;
  std::mutex mutex_;
  std::unordered_map<std::string, std::weak_ptr<ProcessLock>> entries_;
  std::deque<std::shared_ptr<ProcessLock>> recent_;  // most recently opened first
};

// Never destroyed: settings files may still close their locks while the process exits.
LockTable& Table() {
  static LockTable* const table = new LockTable;
  return *table;
}

// A child of fork shares the parent's open file descriptions and so its flocks: left alone, the
// two would not exclude each other. The child lets go of the inherited descriptors, owns
// nothing, and starts with fresh mutexes, since the copied ones may be in any state the
// parent's other threads left them in. Closing an inherited descriptor leaves the parent's
// flock in place. A description of its own waits until the child takes the lock: many
// children only exec or end, and must not open, let alone create, a lock file each.
void Disown(ProcessLock& entry) {
  new (&entry.mutex) std::mutex;
  new (&entry.released) std::condition_variable;
  entry.owner = {};
  entry.entries = 0;
  if (entry.guard >= 0) close(std::exchange(entry.guard, -1));  // the parent's, which it keeps
  if (entry.fd >= 0) close(std::exchange(entry.fd, -1));
}

// Gives an entry that a child of fork disowned a description of its own.
int OpenOwnDescription(ProcessLock& entry) {
  const int fd =
      OpenLockFile(entry.directory, entry.fileName, entry.mode, entry.chosen, entry.opened);
  if (fd < 0) return errno;
  entry.fd = fd;
  entry.fresh = true;
  return 0;
}

// Points the entry's descriptor at the lock file newcomers now use, keeping its number.
int Reopen(ProcessLock& entry) {
  std::string chosen;
  FileId opened;
  const int fd = OpenLockFile(entry.directory, entry.fileName, entry.mode, chosen, opened);
  if (fd < 0) return errno;
  const int error = dup3(fd, entry.fd, O_CLOEXEC) < 0 ? errno : 0;
  close(fd);
  if (error == 0) {
    entry.chosen = std::move(chosen);
    entry.opened = opened;
    entry.fresh = true;
  }
  return error;
}

void LockTable::BeforeFork() {
  Table().mutex_.lock();
}

void LockTable::AfterForkInParent() {
  Table().mutex_.unlock();
}

void LockTable::AfterForkInChild() {
  LockTable& table = Table();
  new (&table.mutex_) std::mutex;
  std::vector<std::shared_ptr<ProcessLock>> alive;
  for (const auto& [key, slot] : table.entries_) {
    if (auto entry = slot.lock()) alive.push_back(std::move(entry));
  }
  for (const auto& entry : alive) Disown(*entry);
  Owned().entries.clear();
}

int FlockWaiting(int fd) {
  int result;
  while ((result = Sys().flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  return result == 0 ? 0 : errno;
}

// An flock has no time-out: it is tried again, at growing intervals, until the deadline.
int FlockBefore(int fd, Deadline deadline) {
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (Sys().flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return ETIMEDOUT;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace

ProcessLock::ProcessLock(std::string directory, std::string name, std::string fileName, mode_t mode,
                         std::string chosen, FileId opened, int fd)
    : directory(std::move(directory)),
      name(std::move(name)),
      fileName(std::move(fileName)),
      mode(mode),
      chosen(std::move(chosen)),
      opened(opened),
      fd(fd) {}

ProcessLock::~ProcessLock() {
  if (fd >= 0) close(fd);
  Table().Forget(KeyOf(directory, fileName));
}

std::shared_ptr<ProcessLock> OpenProcessLock(const std::string& directory, const std::string& name,
                                             mode_t mode) {
  return Table().Open(directory, name, mode);
}

int TakeProcessLock(ProcessLock& entry, std::optional<Deadline> deadline) {
  if (entry.fd < 0) {
    entry.firm = false;
    if (int error = OpenOwnDescription(entry)) return error;
  }
  Standing standing;
  for (;;) {
    if (int error = deadline ? FlockBefore(entry.fd, *deadline) : FlockWaiting(entry.fd)) {
      return error;
    }
    // A firm place is looked at through the descriptor, which costs no walk of the path; the
    // path is looked at again only when the descriptor shows a change.
    standing = entry.firm && StillFirm(entry.fd, entry.mode)
                   ? Standing::kFirm
                   : StandingOf(entry.opened, entry.directory, entry.fileName, entry.chosen,
                                entry.mode);
    entry.firm = standing == Standing::kFirm;
    if (standing != Standing::kMoved) break;
    Sys().flock(entry.fd, LOCK_UN);
    if (int error = Reopen(entry)) return error;
  }
  // Whoever could be on another place than this process takes the guard too: a holder of a
  // fragile place, or one that has just come to its place and may have found it while another
  // was still busy at the place it replaced. A firm place, once taken, cannot be replaced.
  if (entry.fresh || standing == Standing::kFragile) {
    entry.guard = HoldGuard(entry.directory, entry.fileName);
    // Without the guard the lock might not keep out a holder of another place.
    if (entry.guard < 0) {
      const int error = errno;
      Sys().flock(entry.fd, LOCK_UN);
      return error;
    }
  }
  entry.fresh = false;
  return 0;
}

void BecomeOwner(const std::shared_ptr<ProcessLock>& entry) {
  Owned().entries.push_back(entry);
}

std::shared_ptr<ProcessLock> StopOwning(ProcessLock& entry) {
  LetGo(entry);
  auto& owned = Owned().entries;
  auto mine = std::find_if(owned.begin(), owned.end(),
                           [&](const auto& candidate) { return candidate.get() == &entry; });
  std::shared_ptr<ProcessLock> reference = std::move(*mine);
  owned.erase(mine);
  return reference;
}

}  // namespace os::posix
