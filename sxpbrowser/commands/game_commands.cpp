// The commands that reach the game around the browser: bonus and message blocks for the game's
// command hook, the end of the game process, and the replay of a recorded game.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/engine.h"
#include "messaging/debug_log.h"
#include "sxpbrowser/commands/control_commands.h"

namespace sxpbrowser {
namespace {

constexpr int kBlockBonus = 1;
constexpr int kBlockMessage = 0;
constexpr std::size_t kBonusDigits = 31;     // bytes of the amount that are read
constexpr std::size_t kMessageLimit = 1022;  // bytes of a message handed on
constexpr std::size_t kRecordNameLimit = 124;

// The text of an argument: up to its first NUL, at most its length and `limit` bytes.
std::size_t TextLength(const char* text, int length, std::size_t limit) {
  std::size_t bound = length < 0 ? 0 : static_cast<std::size_t>(length);
  if (bound > limit) bound = limit;
  return strnlen(text, bound);
}

// A record name goes to the game inside a command-list text, where a "|" would start a command
// of its own; names holding one are refused.
bool IsPlainRecordName(const char* name, std::size_t length) {
  return std::memchr(name, '|', length) == nullptr;
}

}  // namespace

void LwBonus(int argc, char** args, int* lens) {
  if (argc < 1) return;
  char digits[kBonusDigits + 1];
  std::size_t length = TextLength(args[0], lens[0], kBonusDigits);
  std::memcpy(digits, args[0], length);
  digits[length] = '\0';
  auto amount = static_cast<std::uint32_t>(DecimalArgument(digits));
  char block[5] = {kBlockBonus};
  for (int i = 0; i < 4; ++i) block[1 + i] = static_cast<char>(amount >> (8 * i));
  SetExComm(block, sizeof block);
}

void LwMessage(int argc, char** args, int* lens) {
  if (argc < 1) return;
  // The text is handed on as bytes; nothing ever reads it as a format.
  char block[kMessageLimit + 2];
  std::size_t length = TextLength(args[0], lens[0], kMessageLimit);
  block[0] = kBlockMessage;
  std::memcpy(block + 1, args[0], length);
  block[length + 1] = '\0';
  SetExComm(block, static_cast<int>(length + 2));
}

void LwAbort(int, char**, int*) {
  std::exit(0);
}

void LwShowrec(int argc, char** args, int* lens) {
  SetCurPtr(0);
  if (argc < 1) return;
  std::size_t length = TextLength(args[0], lens[0], kRecordNameLimit);
  if (!IsPlainRecordName(args[0], length)) {
    messaging::WriteLog("record refused, not a plain name: %.*s\n", static_cast<int>(length),
                        args[0]);
    return;
  }
  char text[kRecordNameLimit + 4];
  std::snprintf(text, sizeof text, "TW|%.*s", static_cast<int>(length), args[0]);
  try {
    PlayRecfile(text);
  } catch (...) {
    // A record the game cannot play ends the command, not the browser.
    return;
  }
  SetCurPtr(0);
}

}  // namespace sxpbrowser
