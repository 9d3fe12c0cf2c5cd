/* Objects used at once from several threads, as a program that links the library may use
 * them: each thread opens, writes, reads, locks and closes files of its own, more of them than
 * the library keeps open, and a file all of them share, while another thread forks children
 * that end at
 * once (a child of a program with threads may call only what is safe after fork). Built with
 * ThreadSanitizer, which reports any access of the library's shared state that is not
 * serialised. Exits 0 when every call did what it should.
 *
 *     threads DIRECTORY */
#include <pthread.h>
#include <safeini/safeini.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

enum { kThreads = 4, kFilesPerThread = 3, kRounds = 30 };

static const char* directory;

static int Check(safeini_status status, char* error, const char* what) {
  if (status == SAFEINI_OK) return 1;
  fprintf(stderr, "%s: status %d, %s\n", what, (int)status, error ? error : "(no message)");
  safeini_free(error);
  return 0;
}

/* One round on one file: a write and its read-back, a count raised under the lock, the key
 * list, a delete. Another thread may write the text between the write and the read-back of a
 * shared file, so only the count is checked there. */
static int UseFile(const char* path, int round) {
  safeini_file* file = NULL;
  char* error = NULL;
  if (!Check(safeini_open(path, &file, &error), error, "open")) return 0;
  char text[32];
  snprintf(text, sizeof text, "round %d", round);
  char* value = NULL;
  int32_t count = 0;
  char** names = NULL;
  const int done =
      Check(safeini_write_string(file, "S", "text", text, &error), error, "write") &&
      Check(safeini_read_string(file, "S", "text", "", &value, NULL, &error), error, "read") &&
      (strcmp(value, text) == 0 || strstr(path, "/shared.ini")) &&
      Check(safeini_enter_lock(file, &error), error, "enter") &&
      Check(safeini_read_int(file, "S", "count", 0, &count, &error), error, "read count") &&
      Check(safeini_write_int(file, "S", "count", count + 1, &error), error, "write count") &&
      Check(safeini_leave_lock(file, &error), error, "leave") &&
      Check(safeini_read_keys(file, "S", &names, NULL, &error), error, "keys") &&
      Check(safeini_delete_key(file, "S", "text", &error), error, "delete");
  safeini_free(value);
  safeini_free(names);
  safeini_close(file);
  return done;
}

static void* Work(void* argument) {
  const int thread = (int)(size_t)argument;
  char shared[4096];
  snprintf(shared, sizeof shared, "%s/shared.ini", directory);
  for (int round = 0; round < kRounds; ++round) {
    char path[4096];
    snprintf(path, sizeof path, "%s/thread%d-file%d.ini", directory, thread,
             round % kFilesPerThread);
    if (!UseFile(path, round) || !UseFile(shared, round)) return (void*)1;
  }
  return NULL;
}

/* The library's fork handlers run in the parent and the child while the others work. */
static void* Fork(void* argument) {
  (void)argument;
  for (int round = 0; round < kRounds; ++round) {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || status != 0) return (void*)1;
  }
  return NULL;
}

static int CountIs(const char* path, int32_t expected) {
  safeini_file* file = NULL;
  int32_t count = 0;
  const int right = safeini_open(path, &file, NULL) == SAFEINI_OK &&
                    safeini_read_int(file, "S", "count", 0, &count, NULL) == SAFEINI_OK &&
                    count == expected;
  if (!right) fprintf(stderr, "%s: count %d, not %d\n", path, (int)count, (int)expected);
  safeini_close(file);
  return right;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  directory = argv[1];
  pthread_t threads[kThreads + 1];
  for (int n = 0; n < kThreads; ++n) pthread_create(&threads[n], NULL, Work, (void*)(size_t)n);
  pthread_create(&threads[kThreads], NULL, Fork, NULL);
  int failed = 0;
  for (int n = 0; n <= kThreads; ++n) {
    void* result = NULL;
    pthread_join(threads[n], &result);
    failed |= result != NULL;
  }
  for (int thread = 0; thread < kThreads; ++thread) {
    for (int n = 0; n < kFilesPerThread; ++n) {
      char path[4096];
      snprintf(path, sizeof path, "%s/thread%d-file%d.ini", directory, thread, n);
      failed |= !CountIs(path, kRounds / kFilesPerThread);
    }
  }
  char shared[4096];
  snprintf(shared, sizeof shared, "%s/shared.ini", directory);
  failed |= !CountIs(shared, kThreads * kRounds);
  return failed;
}
