#ifndef SAFEINI_SAFEINI_H
#define SAFEINI_SAFEINI_H
/* The C interface of the settings-file unit, for programs in any language.
 *
 * A settings file is an INI file read and written key by key. Every call takes the file's
 * machine-wide lock, which all its users share (the safeini tool, the programs that link this
 * library, on Windows and on Linux), so a call never sees another's write half done. Values may
 * be of any length and hold line breaks; a value read back has its line breaks as CR LF.
 * Texts are bytes: UTF-8 on Linux, the ANSI code page on Windows.
 *
 * Failures. Every call but safeini_close and safeini_free returns a status; on SAFEINI_OK it
 * has filled its results. On any other status it has filled no result, changed nothing that a
 * failed write of the unit would not change (a value is written whole or not at all), and, when
 * `error` is not NULL, set *error to the failure's message: the same text the C++ interface
 * raises, naming each layer the failure passed ("TSafeIniFile.WriteString -> ..."). *error is
 * NULL on success, and may be NULL on SAFEINI_OUT_OF_MEMORY. Nothing is ever thrown out of a
 * call.
 *
 * Ownership. Every string and list a call hands out (*value, *names, *error) is allocated by
 * the library and belongs to the caller, who frees it with safeini_free, once; never with
 * free(). Strings the caller passes in stay the caller's and are not kept after the call.
 *
 * Threads. One object belongs to one thread: open it, use it and close it in the same thread,
 * as the lock a thread takes is that thread's own. Objects in different threads, of different
 * files or of one, may be used at the same time. A child of fork inherits no lock; it opens
 * the lock's file when it first takes the lock.
 *
 * Dates and times are numbers of days since 30 December 1899, the fraction being the time of
 * day, stored in the fixed forms dd.mm.yyyy, hh:nn:ss.zzz and "dd.mm.yyyy hh:nn:ss.zzz"; numbers
 * in the general form with 15 significant digits; whatever the regional settings. */

#include <stddef.h>
#include <stdint.h>

#include "safeini/Export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum safeini_status {
  SAFEINI_OK = 0,
  /* The unit refused the call: a bad section or key name, or a write the file refused. */
  SAFEINI_INI_ERROR = 1,
  /* A value that cannot be written in its text form (a date outside the years 1 to 9999). */
  SAFEINI_CONVERT_ERROR = 2,
  /* Any other failure the unit reports: the lock, the file system, a number read beyond the
     range of a double. */
  SAFEINI_ERROR = 3,
  /* No memory for the call or its results. */
  SAFEINI_OUT_OF_MEMORY = 4,
  /* A NULL object, name or result pointer, or a key group begun twice or ended unbegun. */
  SAFEINI_INVALID_ARGUMENT = 5,
  /* A read found nothing because the file exists but this account may not read it (a missing
     file is no failure: its reads give their defaults and its lists are empty). */
  SAFEINI_ACCESS_DENIED = 6,
  /* safeini_try_enter_lock: another holder kept the lock for all the time allowed. */
  SAFEINI_TIMEOUT = 7,
  /* safeini_leave_lock: the calling thread holds no entry of the lock that this object made;
     nothing was released. */
  SAFEINI_NOT_LOCKED = 8
} safeini_status;

/* A settings file opened by safeini_open. */
typedef struct safeini_file safeini_file;

/* Opens the settings file at `path` (which need not exist yet: the first write makes it) and
 * the lock its users share. On success *file is the object, to be closed with safeini_close. */
SAFEINI_C_API safeini_status safeini_open(const char* path, safeini_file** file, char** error);

/* Writes what waits for the disk, gives up the entries of the lock the object's thread has left
 * (see safeini_enter_lock), releases the object's hold on the lock and frees the object.
 * A failure to write at this point has nobody to tell; call safeini_flush first to learn of it.
 * NULL is allowed and does nothing. */
SAFEINI_C_API void safeini_close(safeini_file* file);

/* Makes this process's changes to the file reach the disk. */
SAFEINI_C_API safeini_status safeini_flush(safeini_file* file, char** error);

/* The key's value, or a copy of `default_text` when the key is missing. *value ends in a NUL;
 * *length (when `length` is not NULL) is its length without it. Like every read, it gives
 * SAFEINI_ACCESS_DENIED rather than the default when the file exists but this account may not
 * read it. */
SAFEINI_C_API safeini_status safeini_read_string(safeini_file* file, const char* section,
                                                 const char* key, const char* default_text,
                                                 char** value, size_t* length, char** error);

/* Writes the key's value, of any length, with its line breaks. */
SAFEINI_C_API safeini_status safeini_write_string(safeini_file* file, const char* section,
                                                  const char* key, const char* value, char** error);

/* Deletes the key with the keys that carry the rest of a long value. A missing key is no
 * failure; a key the file refuses to lose (this account may read the file but not write it) is
 * SAFEINI_INI_ERROR, after the retries of a refused write. */
SAFEINI_C_API safeini_status safeini_delete_key(safeini_file* file, const char* section,
                                                const char* key, char** error);

/* Deletes the section with all its keys. */
SAFEINI_C_API safeini_status safeini_erase_section(safeini_file* file, const char* section,
                                                   char** error);

/* Whether the section holds the key: *found is 1 or 0. */
SAFEINI_C_API safeini_status safeini_has_key(safeini_file* file, const char* section,
                                             const char* key, int* found, char** error);

/* The typed reads: the key's value, or `default_value` when the key is missing, empty or
 * holds no text of the type. Integers read in decimal, or in hexadecimal after "0x" or "$". */
SAFEINI_C_API safeini_status safeini_read_int(safeini_file* file, const char* section,
                                              const char* key, int32_t default_value,
                                              int32_t* value, char** error);
SAFEINI_C_API safeini_status safeini_read_int64(safeini_file* file, const char* section,
                                                const char* key, int64_t default_value,
                                                int64_t* value, char** error);
SAFEINI_C_API safeini_status safeini_read_date(safeini_file* file, const char* section,
                                               const char* key, double default_value, double* value,
                                               char** error);
SAFEINI_C_API safeini_status safeini_read_time(safeini_file* file, const char* section,
                                               const char* key, double default_value, double* value,
                                               char** error);
SAFEINI_C_API safeini_status safeini_read_datetime(safeini_file* file, const char* section,
                                                   const char* key, double default_value,
                                                   double* value, char** error);
SAFEINI_C_API safeini_status safeini_read_float(safeini_file* file, const char* section,
                                                const char* key, double default_value,
                                                double* value, char** error);

/* The typed writes, in the fixed text forms above. */
SAFEINI_C_API safeini_status safeini_write_int(safeini_file* file, const char* section,
                                               const char* key, int32_t value, char** error);
SAFEINI_C_API safeini_status safeini_write_int64(safeini_file* file, const char* section,
                                                 const char* key, int64_t value, char** error);
SAFEINI_C_API safeini_status safeini_write_date(safeini_file* file, const char* section,
                                                const char* key, double value, char** error);
SAFEINI_C_API safeini_status safeini_write_time(safeini_file* file, const char* section,
                                                const char* key, double value, char** error);
SAFEINI_C_API safeini_status safeini_write_datetime(safeini_file* file, const char* section,
                                                    const char* key, double value, char** error);
SAFEINI_C_API safeini_status safeini_write_float(safeini_file* file, const char* section,
                                                 const char* key, double value, char** error);

/* The file's section names, or the section's key names (without the companion keys that carry
 * the rest of long values, which the file holds too), in the file's order: *names is an array
 * of *count strings followed by a NULL, all in one allocation that one safeini_free releases.
 * `count` may be NULL. */
SAFEINI_C_API safeini_status safeini_read_sections(safeini_file* file, char*** names, size_t* count,
                                                   char** error);
SAFEINI_C_API safeini_status safeini_read_keys(safeini_file* file, const char* section,
                                               char*** names, size_t* count, char** error);
/* The section's keys, as safeini_read_keys lists them, and their whole values, all read from
 * one version of the file: (*keys)[i] holds (*values)[i]. Two lists of that form, each freed
 * with safeini_free. */
SAFEINI_C_API safeini_status safeini_read_values(safeini_file* file, const char* section,
                                                 char*** keys, char*** values, size_t* count,
                                                 char** error);

/* A key group: several writes and deletes of this object made in one step. After
 * safeini_begin_group the object holds the file's lock (as safeini_enter_lock takes it), its
 * writes and deletes wait in memory, where its reads see them, and safeini_commit_group puts
 * them into the file together; other users see all of them or none. safeini_cancel_group
 * drops them. Either ends the group and leaves its lock, and a commit that fails (status and
 * message as for a write) has written nothing. Closing the object drops an open group. Where
 * the system's own profile functions store the file (Windows), the keys are written one by one,
 * under the lock, and a cancel drops nothing. Groups do not nest: a second safeini_begin_group,
 * or an end without a begin, is SAFEINI_INVALID_ARGUMENT. */
SAFEINI_C_API safeini_status safeini_begin_group(safeini_file* file, char** error);
SAFEINI_C_API safeini_status safeini_commit_group(safeini_file* file, char** error);
SAFEINI_C_API safeini_status safeini_cancel_group(safeini_file* file, char** error);

/* Takes the file's lock, so that several calls of this object follow one another with no other
 * user's in between; every other user of the file waits meanwhile, as long as it takes. The
 * lock is re-entrant: each entry needs its safeini_leave_lock, in the same thread;
 * safeini_close gives up the entries the object has left. A process that ends holding it frees
 * it. SAFEINI_ERROR when no lock can be had (none could be made, with no descriptors left, say):
 * the calls that follow would not be serialised. */
SAFEINI_C_API safeini_status safeini_enter_lock(safeini_file* file, char** error);
/* safeini_enter_lock, waiting at most `timeout_ms` milliseconds (0: only a look):
 * SAFEINI_TIMEOUT when another holder kept the lock all that time. */
SAFEINI_C_API safeini_status safeini_try_enter_lock(safeini_file* file, uint32_t timeout_ms,
                                                    char** error);
/* Gives up one entry of the lock made through this object by the calling thread;
 * SAFEINI_NOT_LOCKED, releasing nothing, when it holds none. */
SAFEINI_C_API safeini_status safeini_leave_lock(safeini_file* file, char** error);

/* Frees what a call handed out. NULL is allowed and does nothing. */
SAFEINI_C_API void safeini_free(void* memory);

#ifdef __cplusplus
}
#endif

#endif
