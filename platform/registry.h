// The registry: string values under keys of two hives, kept in files under the fake root
// (<root>/registry/HKCU.reg and HKLM.reg) so that several processes see one store.
//
// Key paths use "\" and, as on Windows, keys and value names match without regard to case.
// Every change is a locked read-modify-write that replaces the file atomically, so concurrent
// writers in different processes never lose each other's values.
//
// The store starts with the values that Windows itself provides and the system reads
// (ProgramFilesDir). Thread-safe and process-safe.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform::registry {

enum class Hive {
  CurrentUser,   // HKCU
  LocalMachine,  // HKLM
};

// The value's text; an error when the key or the value does not exist.
Result<std::string> ReadString(Hive hive, std::string_view key, std::string_view name);

// True when the key exists (it may hold no values).
bool KeyExists(Hive hive, std::string_view key);

// Creates the key when missing (and every key above it).
Status CreateKey(Hive hive, std::string_view key);

// Writes the value, creating the key when missing.
Status WriteString(Hive hive, std::string_view key, std::string_view name, std::string_view text);

// Removes one value; an error when it did not exist.
Status DeleteValue(Hive hive, std::string_view key, std::string_view name);

// Removes the key with its values and every key below it; an error when it did not exist.
Status DeleteKey(Hive hive, std::string_view key);

}  // namespace platform::registry
