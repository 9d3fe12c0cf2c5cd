/* Writes a settings file through the C interface of safeini and reads it back.
 *
 *   example-c write FILE   writes section "C example": a long text with line breaks, then a
 *                          number and a date in one step; reads them back, lists the
 *                          section's keys
 *   example-c hold FILE    holds the file's lock until a line (or the end) comes on standard
 *                          input; says "holding" once it has it */
#include <safeini/safeini.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* const kSection = "C example";

/* Reports a failed call with the library's message and ends the program. Without memory
 * left there is no message. */
static void check(safeini_status status, char* error, const char* what) {
  if (status == SAFEINI_OK) return;
  fprintf(stderr, "%s failed (status %d): %s\n", what, (int)status,
          error ? error : "no message (out of memory)");
  safeini_free(error);
  exit(1);
}

/* 1700 numbered lines, CR LF after each: more than one chunk of 65532 bytes. */
static char* long_text(void) {
  const size_t lines = 1700;
  char* text = malloc(lines * 64 + 1);
  if (!text) exit(1);
  size_t length = 0;
  for (size_t line = 1; line <= lines; ++line) {
    length += (size_t)sprintf(text + length, "line %04zu of a long value written from C\r\n", line);
  }
  return text;
}

static int write_and_read(const char* path) {
  char* error = NULL;
  safeini_file* file = NULL;
  check(safeini_open(path, &file, &error), error, "safeini_open");

  char* text = long_text();
  check(safeini_write_string(file, kSection, "Text", text, &error), error, "write Text");
  /* A key group: both keys reach the file together, or neither does. */
  check(safeini_begin_group(file, &error), error, "safeini_begin_group");
  check(safeini_write_int(file, kSection, "Count", 42, &error), error, "write Count");
  check(safeini_write_date(file, kSection, "Day", 45356.0, &error), error, "write Day");
  check(safeini_commit_group(file, &error), error, "safeini_commit_group");

  char* value = NULL;
  size_t length = 0;
  check(safeini_read_string(file, kSection, "Text", "", &value, &length, &error), error,
        "read Text");
  int32_t count = 0;
  check(safeini_read_int(file, kSection, "Count", -1, &count, &error), error, "read Count");
  double missing = 0;
  check(safeini_read_float(file, kSection, "Missing", 2.5, &missing, &error), error,
        "read Missing");
  const int same = length == strlen(text) && strcmp(value, text) == 0;
  printf("Text: %zu bytes, %s\nCount: %d\nMissing: %g\n", length, same ? "the same" : "DIFFERENT",
         count, missing);
  safeini_free(value);
  free(text);

  char** keys = NULL;
  size_t key_count = 0;
  check(safeini_read_keys(file, kSection, &keys, &key_count, &error), error, "read keys");
  printf("%zu keys:", key_count);
  for (char** key = keys; *key; ++key) printf(" %s", *key);
  printf("\n");
  safeini_free(keys);

  /* A failure comes back as a status and the unit's message. */
  const safeini_status status = safeini_write_string(file, "", "Key", "value", &error);
  printf("empty section: status %d, %s\n", (int)status, error ? error : "no message");
  safeini_free(error);

  check(safeini_flush(file, &error), error, "safeini_flush");
  safeini_close(file);
  return same && count == 42 && missing == 2.5 && status == SAFEINI_INI_ERROR ? 0 : 1;
}

static int hold(const char* path) {
  char* error = NULL;
  safeini_file* file = NULL;
  check(safeini_open(path, &file, &error), error, "safeini_open");
  check(safeini_enter_lock(file, &error), error, "safeini_enter_lock");
  printf("holding\n");
  fflush(stdout);
  char line[16];
  if (!fgets(line, sizeof line, stdin)) line[0] = 0;
  check(safeini_leave_lock(file, &error), error, "safeini_leave_lock");
  safeini_close(file);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "write") == 0) return write_and_read(argv[2]);
  if (argc == 3 && strcmp(argv[1], "hold") == 0) return hold(argv[2]);
  fprintf(stderr, "usage: example-c write|hold FILE\n");
  return 2;
}
