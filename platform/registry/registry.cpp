/*
 * Holds a hive as a sorted map from full key path to its values, parsed anew from the hive's file
 * on each call, so a read sees what other processes have saved. Reads take no lock and rely on the
 * file being replaced whole. Changes go through Modify, which locks, loads, applies the change and
 * saves. Keys form no tree: a parent is merely an entry whose path is a prefix, so creating and
 * deleting must look after parents and subkeys themselves.
 */
#include "platform/registry.h"

#include <strings.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/files.h"
#include "platform/lock.h"
#include "platform/paths.h"

namespace platform::registry {
namespace {

namespace fs = std::filesystem;

// Keys and value names compare without regard to ASCII case, as on Windows.
struct CaseInsensitiveLess {
  // Names that differ only in case are one map entry, and the spelling stored first stays: writing
  // "installdir" over "InstallDir" changes the text, not the name.
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};

using Values = std::map<std::string, std::string, CaseInsensitiveLess>;
using Keys = std::map<std::string, Values, CaseInsensitiveLess>;

// The file format, one line per key and per value:
//   K<TAB>key path
//   V<TAB>value name<TAB>text
// A value line belongs to the key line above it. Backslashes inside key paths are kept; tabs,
// line feeds, carriage returns and "%" in any field are written as %09, %0A, %0D and %25.
std::string Escape(std::string_view text) {
  // Load splits lines and fields at raw line feeds and tabs, so none may remain inside a field.
  // Escaping "%" too keeps a literal "%09" apart from a tab: it is stored as "%2509".
  std::string out;
  for (char c : text) {
    if (c == '\t')
      out += "%09";
    else if (c == '\n')
      out += "%0A";
    else if (c == '\r')
      out += "%0D";
    else if (c == '%')
      out += "%25";
    else
      out += c;
  }
  return out;
}

// Takes upper-case digits only, the form Escape writes; -1 for anything else.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%25" gives 2 * 16 + 5 = 37, a "%". Skipping both digits keeps the decoded character from being
// read again, so "%2509" becomes "%09" and not a tab. A "%" without two digits after it is kept as
// it stands.
std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    int high = i + 2 < text.size() && text[i] == '%' ? HexValue(text[i + 1]) : -1;
    int low = high >= 0 ? HexValue(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One spelling per path, apart from case: "/SOFTWARE//X/" becomes "SOFTWARE\X". Separators alone
// give an empty string, which the creating functions refuse.
std::string NormalizeKey(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '/') c = '\\';
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

fs::path StoreFolder() {
  return paths::FakeRoot() / "registry";
}

fs::path StoreFile(Hive hive) {
  return StoreFolder() / (hive == Hive::CurrentUser ? "HKCU.reg" : "HKLM.reg");
}

// Used only while the hive has no file. The first saved change writes these values out with it,
// and from then on the file alone counts, so a default that was deleted stays deleted.
Keys Defaults(Hive hive) {
  Keys keys;
  if (hive == Hive::LocalMachine)
    keys["SOFTWARE\\Microsoft\\Windows\\CurrentVersion"]["ProgramFilesDir"] = "C:\\Program Files";
  return keys;
}

Result<Keys> Load(Hive hive) {
  fs::path file = StoreFile(hive);
  std::error_code ec;
  if (!fs::exists(file, ec)) return Defaults(hive);
  auto bytes = files::ReadFile(file);
  if (!bytes) return Error{bytes.error()};
  Keys keys;
  // Points into the map; std::map leaves its entries in place as others are added. Value lines
  // before the first key line are skipped.
  Values* current = nullptr;
  size_t start = 0;
  const std::string& text = *bytes;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line.size() > 2 && line[0] == 'K' && line[1] == '\t') {
      current = &keys[Unescape(line.substr(2))];
    } else if (line.size() > 2 && line[0] == 'V' && line[1] == '\t' && current) {
      std::string_view rest = line.substr(2);
      // Tabs within the name are escaped, so the first raw tab is the separator.
      size_t tab = rest.find('\t');
      if (tab == std::string_view::npos) continue;
      (*current)[Unescape(rest.substr(0, tab))] = Unescape(rest.substr(tab + 1));
    }
  }
  return keys;
}

Status Save(Hive hive, const Keys& keys) {
  std::string text;
  for (const auto& [key, values] : keys) {
    // Written for keys without values too, or an empty key would vanish at the next load.
    text += "K\t" + Escape(key) + "\n";
    for (const auto& [name, value] : values)
      text += "V\t" + Escape(name) + "\t" + Escape(value) + "\n";
  }
  return files::WriteFileAtomic(StoreFile(hive), text);
}

// Removes what a writer of the hive's file killed before its rename left beside it (the
// temporary file of WriteFileAtomic): under the store's lock no other writer has one open.
void RemoveUnfinishedSaves(Hive hive) {
  // For example ".HKCU.reg." and six more characters, 16 in all. The lock file and the other
  // hive's files do not match. Failures are ignored, as the save does not depend on this.
  const std::string prefix = "." + StoreFile(hive).filename().string() + ".";
  std::error_code ec;
  for (fs::directory_iterator it(StoreFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

// Runs `change` on the hive's keys under the store's lock and saves the result when it
// reports success.
template <class Change>
Status Modify(Hive hive, Change change) {
  std::error_code ec;
  fs::create_directories(StoreFolder(), ec);
  if (ec) return Error{"cannot create the registry folder: " + ec.message()};
  auto lock = lock::FileLock::Acquire(StoreFolder() / ".lock", lock::Wait::Block);
  if (!lock) return Error{lock.error()};
  // Loaded only once the lock is held: with an earlier copy, Save would undo what another writer
  // stored in between. The lock is a local, so it lasts until Save has returned.
  auto keys = Load(hive);
  if (!keys) return Error{keys.error()};
  Status changed = change(*keys);
  if (!changed) return changed;
  RemoveUnfinishedSaves(hive);
  return Save(hive, *keys);
}

// For "A\B\C" adds "A", "A\B" and "A\B\C". Keys already there keep their values. The path must be
// normalized, since a leading "\" would add an empty key.
void AddKeyChain(Keys& keys, const std::string& key) {
  for (size_t pos = key.find('\\'); pos != std::string::npos; pos = key.find('\\', pos + 1))
    keys.try_emplace(key.substr(0, pos));
  keys.try_emplace(key);
}

// Below "A\B" lies "A\B\C", but neither "A\BX" nor "A\B" itself. The size is tested first, so the
// index is in range.
bool IsBelow(const std::string& candidate, const std::string& key) {
  return candidate.size() > key.size() && candidate[key.size()] == '\\' &&
         strncasecmp(candidate.c_str(), key.c_str(), key.size()) == 0;
}

}  // namespace

Result<std::string> ReadString(Hive hive, std::string_view key, std::string_view name) {
  auto keys = Load(hive);
  if (!keys) return Error{keys.error()};
  auto found = keys->find(NormalizeKey(key));
  if (found == keys->end()) return Error{"registry key not found: " + std::string(key)};
  auto value = found->second.find(std::string(name));
  if (value == found->second.end())
    return Error{"registry value not found: " + std::string(key) + "\\" + std::string(name)};
  return value->second;
}

bool KeyExists(Hive hive, std::string_view key) {
  auto keys = Load(hive);
  return keys && keys->count(NormalizeKey(key)) > 0;
}

Status CreateKey(Hive hive, std::string_view key) {
  std::string normalized = NormalizeKey(key);
  if (normalized.empty()) return Error{"empty registry key"};
  return Modify(hive, [&](Keys& keys) -> Status {
    AddKeyChain(keys, normalized);
    return Ok();
  });
}

Status WriteString(Hive hive, std::string_view key, std::string_view name, std::string_view text) {
  std::string normalized = NormalizeKey(key);
  if (normalized.empty()) return Error{"empty registry key"};
  return Modify(hive, [&](Keys& keys) -> Status {
    AddKeyChain(keys, normalized);
    keys[normalized][std::string(name)] = std::string(text);
    return Ok();
  });
}

Status DeleteValue(Hive hive, std::string_view key, std::string_view name) {
  std::string normalized = NormalizeKey(key);
  return Modify(hive, [&](Keys& keys) -> Status {
    auto found = keys.find(normalized);
    if (found == keys.end() || found->second.erase(std::string(name)) == 0)
      return Error{"registry value not found: " + normalized + "\\" + std::string(name)};
    return Ok();
  });
}

Status DeleteKey(Hive hive, std::string_view key) {
  std::string normalized = NormalizeKey(key);
  return Modify(hive, [&](Keys& keys) -> Status {
    if (keys.erase(normalized) == 0) return Error{"registry key not found: " + normalized};
    // Subkeys need not follow their key directly: "A-1" sorts between "A" and "A\B". Hence the
    // whole map is searched.
    std::erase_if(keys, [&](const auto& entry) { return IsBelow(entry.first, normalized); });
    return Ok();
  });
}

}  // namespace platform::registry
