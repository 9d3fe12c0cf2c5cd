// The C interface: each call runs the settings-file object's operation and turns whatever it
// raises into a status and the message's text, since no exception may reach a C caller.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "classlib/Exceptions.h"
#include "safeini/safeini.h"
#include "settings/ErrorContext.h"
#include "settings/KeyGroup.h"
#include "settings/LockEntry.h"
#include "settings/SafeIniFiles.h"

struct safeini_file {
  explicit safeini_file(const char* path) : ini(path) {}
  TSafeIniFile ini;
  // The key group the caller began, whose entry of the lock the object holds until the group
  // ends. Destroyed first, it drops what was not committed.
  std::optional<KeyGroup> group;
};

namespace {

// A copy of `text` in memory that safeini_free releases; null when there is none to be had.
char* CopyText(const std::string& text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// What the C interface tells apart where the C++ interface does not raise: a read that found
// nothing in a file this account may not read, a lock another holder kept, a lock left that was
// not held.
class StatusFailure : public std::runtime_error {
 public:
  StatusFailure(safeini_status status, const std::string& message)
      : std::runtime_error(message), status(status) {}
  const safeini_status status;
};

// Reads of a file this account may not read give what a missing file's give: a read that gave
// its default, or an empty list, asks which it was.
void CheckReadable(const safeini_file* file, bool foundNothing, const char* context) {
  if (foundNothing && file->ini.ReadDenied()) {
    throw StatusFailure(
        SAFEINI_ACCESS_DENIED,
        std::string(context) + " -> Permission denied -> Unable to read " + file->ini.FilePath);
  }
}

safeini_status Fail(safeini_status status, const std::string& message, char** error) {
  if (error) *error = CopyText(message);
  return status;
}

// Runs `operation` on behalf of a C caller: every pointer it names must be set, and what it
// raises becomes the status and message.
template <class Operation>
safeini_status Call(char** error, std::initializer_list<const void*> required,
                    Operation operation) noexcept {
  if (error) *error = nullptr;
  for (const void* pointer : required) {
    if (!pointer) return Fail(SAFEINI_INVALID_ARGUMENT, "A required argument is NULL", error);
  }
  try {
    operation();
    return SAFEINI_OK;
  } catch (const StatusFailure& failure) {
    return Fail(failure.status, failure.what(), error);
  } catch (const EIniFileException& failure) {
    return Fail(SAFEINI_INI_ERROR, failure.Message(), error);
  } catch (const EConvertError& failure) {
    return Fail(SAFEINI_CONVERT_ERROR, failure.Message(), error);
  } catch (const std::bad_alloc&) {
    return SAFEINI_OUT_OF_MEMORY;  // a message would need memory too
  } catch (const std::exception& failure) {
    return Fail(SAFEINI_ERROR, failure.what(), error);
  } catch (...) {
    return Fail(SAFEINI_ERROR, "Unknown error", error);
  }
}

// The names as one allocation: the array of pointers, its closing null, then the texts.
char** CopyNames(const TStrings& names) {
  std::size_t size = (names.Count() + 1) * sizeof(char*);
  for (const std::string& name : names) size += name.size() + 1;
  auto** array = static_cast<char**>(std::malloc(size));
  if (!array) throw std::bad_alloc();
  char* text = reinterpret_cast<char*>(array + names.Count() + 1);
  std::size_t index = 0;
  for (const std::string& name : names) {
    std::memcpy(text, name.c_str(), name.size() + 1);
    array[index++] = text;
    text += name.size() + 1;
  }
  array[index] = nullptr;
  return array;
}

// Ends the key group the caller began, committing its changes first when `commit`. The group
// and its lock end whatever the commit's outcome: a commit that fails has written nothing.
void EndGroup(safeini_file* file, bool commit) {
  const char* const context =
      commit ? "TSafeIniFile.CommitKeyGroup" : "TSafeIniFile.CancelKeyGroup";
  if (!file->group) {
    throw StatusFailure(SAFEINI_INVALID_ARGUMENT, std::string(context) + " -> No key group of " +
                                                      file->ini.FilePath + " is open");
  }
  struct Ending {
    safeini_file* file;
    ~Ending() {
      file->group.reset();
      file->ini.TryLeaveLock();
    }
  } ending{file};
  if (commit) WithContext(context, [&] { file->group->Commit(); });
}

void ReturnNames(const TStrings& names, char*** result, std::size_t* count) {
  *result = CopyNames(names);
  if (count) *count = names.Count();
}

}  // namespace

extern "C" {

safeini_status safeini_open(const char* path, safeini_file** file, char** error) {
  return Call(error, {path, file}, [&] { *file = new safeini_file(path); });
}

void safeini_close(safeini_file* file) {
  delete file;  // the object's destructor catches what its last flush raises
}

safeini_status safeini_flush(safeini_file* file, char** error) {
  return Call(error, {file}, [&] { file->ini.Flush(); });
}

safeini_status safeini_read_string(safeini_file* file, const char* section, const char* key,
                                   const char* default_text, char** value, size_t* length,
                                   char** error) {
  return Call(error, {file, section, key, default_text, value}, [&] {
    const std::string text = file->ini.ReadString(section, key, default_text);
    CheckReadable(file, text == default_text, "TSafeIniFile.ReadString");
    char* copy = CopyText(text);
    if (!copy) throw std::bad_alloc();
    *value = copy;
    if (length) *length = text.size();
  });
}

safeini_status safeini_write_string(safeini_file* file, const char* section, const char* key,
                                    const char* value, char** error) {
  return Call(error, {file, section, key, value},
              [&] { file->ini.WriteString(section, key, value); });
}

safeini_status safeini_delete_key(safeini_file* file, const char* section, const char* key,
                                  char** error) {
  return Call(error, {file, section, key}, [&] { file->ini.DeleteKeyReporting(section, key); });
}

safeini_status safeini_erase_section(safeini_file* file, const char* section, char** error) {
  return Call(error, {file, section}, [&] { file->ini.EraseSection(section); });
}

// The typed reads and writes differ only in the member they call and the value's type.
#define SAFEINI_TYPED_CALLS(name, Name, Type)                                                      \
  safeini_status safeini_read_##name(safeini_file* file, const char* section, const char* key,     \
                                     Type default_value, Type* value, char** error) {              \
    return Call(error, {file, section, key, value}, [&] {                                          \
      const Type read = file->ini.Read##Name(section, key, default_value);                         \
      CheckReadable(file, read == default_value, "TSafeIniFile.Read" #Name);                       \
      *value = read;                                                                               \
    });                                                                                            \
  }                                                                                                \
  safeini_status safeini_write_##name(safeini_file* file, const char* section, const char* key,    \
                                      Type value, char** error) {                                  \
    return Call(error, {file, section, key}, [&] { file->ini.Write##Name(section, key, value); }); \
  }
SAFEINI_TYPED_CALLS(int, Int, int32_t)
SAFEINI_TYPED_CALLS(int64, Int64, int64_t)
SAFEINI_TYPED_CALLS(date, Date, double)
SAFEINI_TYPED_CALLS(time, Time, double)
SAFEINI_TYPED_CALLS(datetime, DateTime, double)
SAFEINI_TYPED_CALLS(float, Float, double)
#undef SAFEINI_TYPED_CALLS

safeini_status safeini_has_key(safeini_file* file, const char* section, const char* key, int* found,
                               char** error) {
  return Call(error, {file, section, key, found}, [&] {
    const bool has = file->ini.HasKey(section, key);
    CheckReadable(file, !has, "TSafeIniFile.HasKey");
    *found = has;
  });
}

safeini_status safeini_read_sections(safeini_file* file, char*** names, size_t* count,
                                     char** error) {
  return Call(error, {file, names}, [&] {
    TStringList sections;
    file->ini.ReadSectionNames(sections);
    CheckReadable(file, sections.Count() == 0, "TSafeIniFile.ReadSectionNames");
    ReturnNames(sections, names, count);
  });
}

safeini_status safeini_read_keys(safeini_file* file, const char* section, char*** names,
                                 size_t* count, char** error) {
  return Call(error, {file, section, names}, [&] {
    TStringList keys;
    file->ini.ReadValueNames(section, keys);
    CheckReadable(file, keys.Count() == 0, "TSafeIniFile.ReadValueNames");
    ReturnNames(keys, names, count);
  });
}

safeini_status safeini_read_values(safeini_file* file, const char* section, char*** keys,
                                   char*** values, size_t* count, char** error) {
  return Call(error, {file, section, keys, values}, [&] {
    TStringList names, texts;
    {
      LockEntry lock(file->ini);
      KeyGroup version(file->ini.FilePath);  // every value from one version of the file
      file->ini.ReadValueNames(section, names);
      for (const std::string& name : names) texts.Add(file->ini.ReadString(section, name, ""));
    }
    CheckReadable(file, names.Count() == 0, "TSafeIniFile.ReadValueNames");
    std::unique_ptr<char*, decltype(&std::free)> keyArray(CopyNames(names), &std::free);
    *values = CopyNames(texts);
    *keys = keyArray.release();
    if (count) *count = names.Count();
  });
}

safeini_status safeini_begin_group(safeini_file* file, char** error) {
  return Call(error, {file}, [&] {
    if (file->group) {
      throw StatusFailure(SAFEINI_INVALID_ARGUMENT,
                          "TSafeIniFile.BeginKeyGroup -> A key group of " + file->ini.FilePath +
                              " is open already");
    }
    file->ini.TryEnterLock(kWaitWithoutLimit);
    try {
      file->group.emplace(file->ini.FilePath);
    } catch (...) {
      file->ini.TryLeaveLock();
      throw;
    }
  });
}

safeini_status safeini_commit_group(safeini_file* file, char** error) {
  return Call(error, {file}, [&] { EndGroup(file, true); });
}

safeini_status safeini_cancel_group(safeini_file* file, char** error) {
  return Call(error, {file}, [&] { EndGroup(file, false); });
}

safeini_status safeini_enter_lock(safeini_file* file, char** error) {
  return Call(error, {file}, [&] { file->ini.TryEnterLock(kWaitWithoutLimit); });
}

safeini_status safeini_try_enter_lock(safeini_file* file, uint32_t timeout_ms, char** error) {
  return Call(error, {file}, [&] {
    if (timeout_ms == kWaitWithoutLimit) --timeout_ms;  // a bound, however long
    if (!file->ini.TryEnterLock(timeout_ms)) {
      throw StatusFailure(SAFEINI_TIMEOUT, "TSafeIniFile.EnterLock -> The lock of " +
                                               file->ini.FilePath + " stayed held by another for " +
                                               std::to_string(timeout_ms) + " ms");
    }
  });
}

safeini_status safeini_leave_lock(safeini_file* file, char** error) {
  return Call(error, {file}, [&] {
    if (!file->ini.TryLeaveLock()) {
      throw StatusFailure(SAFEINI_NOT_LOCKED,
                          "TSafeIniFile.LeaveLock -> This thread holds no "
                          "entry of the lock of " +
                              file->ini.FilePath + " made through this object");
    }
  });
}

void safeini_free(void* memory) {
  std::free(memory);
}

}  // extern "C"
