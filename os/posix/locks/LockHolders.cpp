#include "LockHolders.h"

#include <dirent.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>

#include "LockFiles.h"

namespace os::posix {

namespace {

// A socket descriptor that closes itself.
struct UniqueSocket {
  explicit UniqueSocket(int fd) : fd(fd) {}
  ~UniqueSocket() {
    if (fd >= 0) ::close(fd);
  }
  UniqueSocket(const UniqueSocket&) = delete;
  UniqueSocket& operator=(const UniqueSocket&) = delete;
  int fd;
};

// The account's name, or its number where it has none.
std::string AccountName(uid_t account) {
  char buffer[4096];
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(account, &entry, buffer, sizeof buffer, &found) == 0 && found) {
    return found->pw_name;
  }
  return std::to_string(account);
}

// "pid 123 (account, command)".
std::string DescribeProcess(const std::string& pid) {
  std::string account = "?";
  struct stat status {};
  if (::stat(("/proc/" + pid).c_str(), &status) == 0) account = AccountName(status.st_uid);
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

// The inode of the socket bound to the abstract name `name`, as the kernel's socket
// diagnostics give it; empty when nobody holds it. They give each name whole: /proc/net/unix
// prints names as they are, line breaks and all, and a name another account chose could pose
// there as a line about somebody else's socket.
std::string SocketInode(const std::string& name) {
  UniqueSocket diagnostics(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  struct {
    nlmsghdr header;
    unix_diag_req request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  ask.request.sdiag_family = AF_UNIX;
  ask.request.udiag_states = ~0u;
  ask.request.udiag_show = UDIAG_SHOW_NAME;
  if (diagnostics.fd < 0 || ::send(diagnostics.fd, &ask, sizeof ask, 0) < 0) return {};
  const std::string wanted = std::string(1, '\0') + name;  // an abstract name begins with 0
  std::string found;
  alignas(nlmsghdr) char buffer[32768];
  for (;;) {
    ssize_t got = ::recv(diagnostics.fd, buffer, sizeof buffer, 0);
    if (got <= 0) return found;
    for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(message, got);
         message = NLMSG_NEXT(message, got)) {
      if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) return found;
      const auto* socket = static_cast<const unix_diag_msg*>(NLMSG_DATA(message));
      int length = static_cast<int>(message->nlmsg_len - NLMSG_LENGTH(sizeof *socket));
      for (auto* attribute = reinterpret_cast<const rtattr*>(socket + 1); RTA_OK(attribute, length);
           attribute = RTA_NEXT(attribute, length)) {
        if (attribute->rta_type == UNIX_DIAG_NAME &&
            std::string_view(static_cast<const char*>(RTA_DATA(attribute)),
                             RTA_PAYLOAD(attribute)) == wanted) {
          found = std::to_string(socket->udiag_ino);
        }
      }
    }
  }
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
  for (std::uint32_t candidate = 0; candidate < kLockPlaces; ++candidate) {
    const std::string place = directory + "/" + LockCandidateName(fileName, candidate);
    struct stat status {};
    if (::lstat(place.c_str(), &status) != 0) break;
    if (S_ISREG(status.st_mode)) DescribeFlocks(place, status, lines);
    // Whatever stands in a lock file's place and cannot be one was put there by its owner,
    // and makes every user of the lock look further.
    if (!S_ISREG(status.st_mode) || (status.st_mode & 07777) != kLockFileMode) {
      lines.push_back(place + ": passed over, put there by " + AccountName(status.st_uid));
    }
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
