/* What `safeini get FILE SECTION KEY DEFAULT` does, done with GLib's key files: the peer a
 * script would otherwise call. Prints the value, or the default when it is missing. */
#include <glib.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: gkeyfile-get FILE SECTION KEY DEFAULT\n");
    return 2;
  }
  GKeyFile* file = g_key_file_new();
  GError* error = NULL;
  gchar* value = NULL;
  if (g_key_file_load_from_file(file, argv[1], G_KEY_FILE_NONE, &error)) {
    value = g_key_file_get_value(file, argv[2], argv[3], NULL);
  } else {
    g_clear_error(&error);
  }
  puts(value ? value : argv[4]);
  g_free(value);
  g_key_file_free(file);
  return 0;
}
