/* The floor of a command that prints one value of a settings file under a lock between
 * processes: a process that starts, takes a lock file's lock, reads the file whole, finds the
 * line and prints it. Usage: get-floor FILE LOCKFILE KEY= */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  int lock = open(argv[2], O_RDONLY | O_CREAT | O_CLOEXEC, 0444);
  int file = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (lock < 0 || file < 0 || flock(lock, LOCK_EX) != 0) return 1;
  static char text[1 << 20];
  ssize_t length = read(file, text, sizeof text - 1);
  flock(lock, LOCK_UN);
  if (length < 0) return 1;
  text[length] = '\0';
  const char* line = strstr(text, argv[3]);
  if (line) printf("%.*s\n", (int)strcspn(line + strlen(argv[3]), "\r\n"), line + strlen(argv[3]));
  return 0;
}
