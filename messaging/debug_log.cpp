#include "messaging/debug_log.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <type_traits>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace messaging {
namespace {

constexpr char kSwitchFile[] = "dolog.dat";
constexpr char kLogFile[] = "s.log";
constexpr char kTooLong[] = "too long...";
constexpr char kSecretCommand[] = "LW_key";  // its arguments are access keys

bool HasSecrets(const CommandList& list) {
  for (int i = 0; i < list.count; ++i)
    if (std::strcmp(list.commands[i].name, kSecretCommand) == 0 && list.commands[i].argc > 0)
      return true;
  return false;
}

// A copy of `list` whose LW_key arguments read "***".
void CopyMasked(const CommandList& list, CommandList& masked) {
  std::memcpy(masked.server, list.server, sizeof masked.server);
  for (int i = 0; i < list.count; ++i) {
    const Command& command = list.commands[i];
    masked.AddCommand(command.name);
    bool secret = std::strcmp(command.name, kSecretCommand) == 0;
    for (int a = 0; a < command.argc; ++a) {
      if (secret)
        masked.AddArgument("***", 3);
      else
        masked.AddArgument(command.args[a], command.arglens[a]);
    }
  }
}

// "<minute>:<second> <millisecond>ms" of the current UTC time, padded to the time columns.
std::string TimeField() {
  std::int64_t now = platform::clock::WallTimeMilliseconds();
  std::int64_t seconds = now / 1000;
  char field[64];
  std::snprintf(field, sizeof field, "%d:%d %dms", static_cast<int>(seconds / 60 % 60),
                static_cast<int>(seconds % 60), static_cast<int>(now % 1000));
  std::string text(field);
  if (text.size() < static_cast<size_t>(kLogTimeColumns)) text.resize(kLogTimeColumns, ' ');
  return text;
}

}  // namespace

void DebugLog::CheckSwitch() {
  if (on()) return;
  std::ifstream probe(platform::paths::ToHostPath(kSwitchFile));
  if (probe.is_open()) on_.store(true);
}

void DebugLog::Write(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteV(format, args);
  va_end(args);
}

void DebugLog::WriteV(const char* format, va_list args) {
  if (!on()) return;
  std::string line = TimeField();
  va_list measure;
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) return;
  size_t start = line.size();
  line.resize(start + static_cast<size_t>(length) + 1);
  std::vsnprintf(line.data() + start, static_cast<size_t>(length) + 1, format, args);
  line.pop_back();  // the NUL
  // The original line buffer holds kLogLineSize bytes with its NUL; a longer line is cut there
  // but keeps its line end, so the next line still starts on its own.
  constexpr size_t kMaxLine = kLogLineSize - 1;
  if (line.size() > kMaxLine) {
    bool ended = line.back() == '\n';
    line.resize(kMaxLine);
    if (ended) line.back() = '\n';
  }
  // Owner-only: requests and answers may carry personal data.
  (void)platform::files::AppendFile(platform::paths::ToHostPath(kLogFile), line);
}

void DebugLog::WriteList(const char* format, const CommandList& list) {
  if (!on()) return;
  const CommandList* shown = &list;
  CommandList masked;
  if (HasSecrets(list)) {
    CopyMasked(list, masked);
    shown = &masked;
  }
  std::string text(kLogLineSize, '\0');
  std::memcpy(text.data(), kTooLong, sizeof kTooLong);
  int needed = shown->WriteText(nullptr, 0);
  if (needed > 0 && needed <= kLogLineSize) shown->WriteText(text.data(), kLogLineSize);
  Write(format, text.c_str());
}

DebugLog& GlobalLog() {
  // Trivially destructible, so it stays usable while the process ends, and a library that is
  // unloaded takes it along instead of leaving a block behind.
  static_assert(std::is_trivially_destructible_v<DebugLog>);
  static DebugLog log;
  return log;
}

void WriteLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  GlobalLog().WriteV(format, args);
  va_end(args);
}

}  // namespace messaging
