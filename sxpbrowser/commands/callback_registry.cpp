// The two registries and the commands that reach them, LW_proc and LW_mem.
#include "sxpbrowser/commands/callback_registry.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "sxpbrowser/commands/control_commands.h"

namespace sxpbrowser {
namespace {

// Pairs a function with the number that page commands use for it, so a page never supplies an
// address.
struct CallbackEntry {
  std::uint32_t identifier;
  BrowserCallback function;
};

struct ByteCell {
  std::uint32_t identifier;
  std::uint8_t* cell;
};

std::vector<CallbackEntry>& Callbacks() {
  // Built on first use, so code that registers during static initialisation finds a ready list.
  static std::vector<CallbackEntry> callbacks;
  return callbacks;
}

std::vector<ByteCell>& ByteCellTable() {
  static std::vector<ByteCell> cells;
  return cells;
}

// An unsigned number written with digits of `base` only (at most 32 bits); false for anything
// else, so "12x", "-1" or an empty text never name an entry.
bool ReadIdentifier(const char* text, int base, std::uint32_t* value) {
  // strtoull would skip a leading blank and accept a sign, turning "-1" into a huge number, so
  // these are refused beforehand.
  if (text[0] == '\0' || text[0] == '+' || text[0] == '-' || text[0] == ' ') return false;
  char* end = nullptr;
  // Cleared first because strtoull sets errno on overflow but does not reset it on success.
  errno = 0;
  unsigned long long number = std::strtoull(text, &end, base);
  // Leftover characters fail the first test; hexadecimal "100000000" is one above UINT32_MAX and
  // fails the last.
  if (*end != '\0' || errno == ERANGE || number > UINT32_MAX) return false;
  *value = static_cast<std::uint32_t>(number);
  return true;
}

// A signed decimal value with at least one digit.
bool ReadValue(const char* text, long long* value) {
  char* end = nullptr;
  *value = std::strtoll(text, &end, 10);
  // With no digits, end stays at text. Characters after the digits are accepted, so "12x" reads as
  // 12.
  return end != text;
}

}  // namespace

std::uint32_t RegisterCallback(BrowserCallback function) {
  for (const CallbackEntry& entry : Callbacks()) {
    if (entry.function == function) return entry.identifier;
  }
  // Entries are not removed, so size plus one is unused; the third function gets 3.
  auto identifier = static_cast<std::uint32_t>(Callbacks().size() + 1);
  Callbacks().push_back({identifier, function});
  return identifier;
}

BrowserCallback FindCallback(std::uint32_t identifier) {
  for (const CallbackEntry& entry : Callbacks()) {
    if (entry.identifier == identifier) return entry.function;
  }
  return nullptr;
}

void RegisterByteCell(std::uint32_t identifier, std::uint8_t* cell) {
  if (identifier == 0) return;
  for (ByteCell& entry : ByteCellTable()) {
    if (entry.identifier == identifier) {
      entry.cell = cell;
      return;
    }
  }
  ByteCellTable().push_back({identifier, cell});
}

std::uint8_t* FindByteCell(std::uint32_t identifier) {
  for (const ByteCell& entry : ByteCellTable()) {
    if (entry.identifier == identifier) return entry.cell;
  }
  return nullptr;
}

void LwProc(int argc, char** args, int*) {
  if (argc < 1) return;
  std::uint32_t identifier = 0;
  if (!ReadIdentifier(args[0], 10, &identifier)) return;
  // The identifier is stripped, so the callback sees its own first argument at index 0.
  if (BrowserCallback callback = FindCallback(identifier)) callback(args + 1, argc - 1);
}

void LwMem(int argc, char** args, int*) {
  if (argc < 2) return;
  std::uint32_t identifier = 0;
  long long value = 0;
  // The identifier is hexadecimal but the value is decimal: "10" names cell 16 as the first
  // argument and means ten as the second.
  if (!ReadIdentifier(args[0], 16, &identifier) || !ReadValue(args[1], &value)) return;
  if (identifier == 0) return;
  // Only the low eight bits are stored: 300 writes 44 and -1 writes 255.
  if (std::uint8_t* cell = FindByteCell(identifier)) *cell = static_cast<std::uint8_t>(value);
}

}  // namespace sxpbrowser
