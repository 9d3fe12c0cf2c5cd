#include "LockHolders.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "LockFiles.h"

namespace os::posix {

namespace {

// "pid 123 (account, command)".
std::string DescribeProcess(const std::string& pid) {
  std::string account = "?";
  struct stat status {};
  if (::stat(("/proc/" + pid).c_str(), &status) == 0) {
    account = std::to_string(status.st_uid);
    char buffer[4096];
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(status.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found) {
      account = found->pw_name;
    }
  }
  std::string command;
  std::getline(std::ifstream("/proc/" + pid + "/comm"), command);
  return "pid " + pid + " (" + account + ", " + command + ")";
}

// The flocks of /proc/locks on the file `status` describes. A line reads
// "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF", a waiter's with "->" after the number.
void DescribeFlocks(const std::string& place, const struct stat& status,
                    std::vector<std::string>& lines) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string number, kind, advisory, access, pid, file;
    words >> number >> kind;
    const bool waiting = kind == "->";
    if (waiting) words >> kind;
    words >> advisory >> access >> pid >> file;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (kind != "FLOCK" || std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3 ||
        makedev(major, minor) != status.st_dev || inode != status.st_ino) {
      continue;
    }
    lines.push_back(place + ": " + (waiting ? "waited for by " : "held by ") +
                    DescribeProcess(pid));
  }
}

// The inode of the socket bound to the abstract name `name`, from the lines of /proc/net/unix
// ("0000...: 00000002 00000000 00000000 0002 01 12345 @name"); empty when nobody holds it.
std::string SocketInode(const std::string& name) {
  std::ifstream sockets("/proc/net/unix");
  for (std::string line; std::getline(sockets, line);) {
    std::istringstream words(line);
    std::string slot, references, protocol, flags, type, state, inode, path;
    words >> slot >> references >> protocol >> flags >> type >> state >> inode >> path;
    if (path == "@" + name) return inode;
  }
  return {};
}

// The processes with a descriptor of the socket `inode` open.
void DescribeSocketHolders(const std::string& guard, const std::string& inode,
                           std::vector<std::string>& lines) {
  const std::string socket = "socket:[" + inode + "]";
  std::unique_ptr<DIR, int (*)(DIR*)> processes(::opendir("/proc"), &::closedir);
  if (!processes) return;
  while (const dirent* process = ::readdir(processes.get())) {
    const std::string pid = process->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string fds = "/proc/" + pid + "/fd";
    std::unique_ptr<DIR, int (*)(DIR*)> descriptors(::opendir(fds.c_str()), &::closedir);
    if (!descriptors) continue;
    while (const dirent* descriptor = ::readdir(descriptors.get())) {
      char target[64];
      const ssize_t length =
          ::readlinkat(::dirfd(descriptors.get()), descriptor->d_name, target, sizeof target);
      if (length > 0 && std::string(target, static_cast<std::size_t>(length)) == socket) {
        lines.push_back(guard + ": held by " + DescribeProcess(pid));
        break;
      }
    }
  }
}

}  // namespace

std::vector<std::string> DescribeLockHolders(const std::string& directory,
                                             const std::string& fileName) {
  std::vector<std::string> lines;
  for (std::uint32_t candidate = 0;; ++candidate) {
    const std::string place = directory + "/" + LockCandidateName(fileName, candidate);
    struct stat status {};
    if (::lstat(place.c_str(), &status) != 0) break;
    if (S_ISREG(status.st_mode)) DescribeFlocks(place, status, lines);
  }
  const std::string guard = GuardName(directory, fileName);
  const std::string inode = SocketInode(guard);
  if (!inode.empty()) {
    const std::size_t before = lines.size();
    DescribeSocketHolders("guard @" + guard, inode, lines);
    if (lines.size() == before)
      lines.push_back("guard @" + guard + ": held by a process not shown");
  }
  return lines;
}

}  // namespace os::posix
