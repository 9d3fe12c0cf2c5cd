/* A program of the C interface that defines, for purposes of its own, functions under the link
 * names a C++ program's own `double Now()`, `int32_t TextHash(std::string_view)` and
 * `Exception::WithMessage` would have: a clock that stands still, another hash, and a copy
 * that must never be asked for. The library must go on with its own.
 *
 *   host-names write FILE VALUE   writes VALUE as [Host] Key; prints the status it got
 *
 * Exits 0 when the write succeeded, 1 when it failed, 3 when the library used the program's
 * Exception. */
#include <safeini/safeini.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* A clock that stands still: a write retry bounded by it would never end. */
double program_now(void) __asm__("_Z3Nowv");
double program_now(void) { return 45000.0; }

/* A hash of its own: long values stored with it read back as their first chunk elsewhere. */
int32_t program_text_hash(size_t length, const char* text)
    __asm__("_Z8TextHashSt17basic_string_viewIcSt11char_traitsIcEE");
int32_t program_text_hash(size_t length, const char* text) {
  (void)text;
  return (int32_t)length;
}

/* An error class of its own named Exception, whose copy the library cannot use. */
void program_with_message(void* result, const void* self, void* message)
    __asm__("_ZNK9Exception11WithMessageENSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE");
void program_with_message(void* result, const void* self, void* message) {
  (void)result, (void)self, (void)message;
  fputs("the library called the program's own Exception::WithMessage\n", stderr);
  _exit(3);
}

int main(int argc, char** argv) {
  if (argc != 4 || strcmp(argv[1], "write") != 0) {
    fprintf(stderr, "usage: host-names write FILE VALUE\n");
    return 2;
  }
  char* error = NULL;
  safeini_file* file = NULL;
  safeini_status status = safeini_open(argv[2], &file, &error);
  if (status == SAFEINI_OK) status = safeini_write_string(file, "Host", "Key", argv[3], &error);
  printf("status %d: %s\n", (int)status, error ? error : "no message");
  safeini_free(error);
  safeini_close(file);
  return status == SAFEINI_OK ? 0 : 1;
}
