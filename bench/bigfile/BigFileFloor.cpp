// The helper of bigfile-bench.py: makes the files, runs the floors every settings reader or
// writer must pay (reading the file and scanning it once; writing it anew) and measures a
// command's peak memory. It links nothing but the C++ library, so that a floor costs no more
// start-up than the leanest program.
//
//   bigfile_floor make FILE KEYS                    KEYS keys, 100 to a section, CR LF lines
//   bigfile_floor read FILE                         read the file whole, count its lines
//   bigfile_floor rewrite FILE                      read it, write it beside, fsync, rename
//   bigfile_floor peak COMMAND [ARGUMENT...]        run it; print its peak resident size in KiB

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

constexpr int kKeysPerSection = 100;

[[noreturn]] void Fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

int MakeFile(const std::string& path, long keys) {
  std::string text;
  char line[64];
  for (long k = 0; k < keys; ++k) {
    if (k % kKeysPerSection == 0) {
      text.append("[S").append(std::to_string(k / kKeysPerSection)).append("]\r\n");
    }
    const int length =
        std::snprintf(line, sizeof line, "K%ld=value %08ld of the key\r\n", k % kKeysPerSection, k);
    text.append(line, static_cast<std::size_t>(length));
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!(out << text)) Fail("cannot write " + path);
  return 0;
}

std::string ReadWhole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open " + path);
  struct stat status {};
  if (::fstat(fd, &status) != 0) Fail("cannot stat " + path);
  std::string text(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t filled = 0;
  while (filled < text.size()) {
    const ssize_t got = ::read(fd, text.data() + filled, text.size() - filled);
    if (got <= 0) Fail("cannot read " + path);
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return text;
}

int ReadFloor(const std::string& path) {
  const std::string text = ReadWhole(path);
  long lines = 0;
  for (const char* at = text.data();
       (at = static_cast<const char*>(std::memchr(at, '\n', text.data() + text.size() - at)));
       ++at) {
    ++lines;
  }
  std::printf("%ld\n", lines);
  return 0;
}

int RewriteFloor(const std::string& path) {
  const std::string text = ReadWhole(path);
  const std::string beside = path + ".floor";
  const int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot create " + beside);
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    Fail("cannot write " + beside);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) Fail("cannot sync " + beside);
  if (::rename(beside.c_str(), path.c_str()) != 0) Fail("cannot rename " + beside);
  return 0;
}

int Peak(char** command) {
  const pid_t child = ::fork();
  if (child < 0) Fail("cannot fork");
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::execvp(command[0], command);
    std::perror(command[0]);
    std::_Exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) < 0) Fail("cannot wait");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", command[0]);
    return 1;
  }
  std::printf("%ld\n", usage.ru_maxrss);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: bigfile_floor make FILE KEYS | read FILE | rewrite FILE |\n"
               "       peak COMMAND [ARGUMENT...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  try {
    if (command == "make" && argc == 4) return MakeFile(argv[2], std::atol(argv[3]));
    if (command == "read" && argc == 3) return ReadFloor(argv[2]);
    if (command == "rewrite" && argc == 3) return RewriteFloor(argv[2]);
    if (command == "peak") return Peak(argv + 2);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bigfile_floor: %s\n", error.what());
    return 1;
  }
  return Usage();
}
