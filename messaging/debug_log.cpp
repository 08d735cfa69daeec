#include "messaging/debug_log.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace messaging {
namespace {

constexpr char kSwitchFile[] = "dolog.dat";
constexpr char kTooLong[] = "too long...";
constexpr char kSecretCommand[] = "LW_key";         // its arguments are access keys
constexpr char kVariableCommand[] = "LW_gvar";      // name, value pairs
constexpr char kAccountName[] = "%GV_VE_FTP_NAME";  // "login:password@host/folder"

// A copy of `list` with every secret masked: LW_key arguments, the password part of an
// FTP-name value set by LW_gvar, and each known secret wherever it appears.
void CopyMasked(const CommandList& list, const std::vector<std::string>& secrets,
                CommandList& masked) {
  std::memcpy(masked.server, list.server, sizeof masked.server);
  for (int i = 0; i < list.count; ++i) {
    const Command& command = list.commands[i];
    masked.AddCommand(command.name);
    const bool key = std::strcmp(command.name, kSecretCommand) == 0;
    const bool variables = std::strcmp(command.name, kVariableCommand) == 0;
    for (int a = 0; a < command.argc; ++a) {
      std::string argument(command.args[a], static_cast<std::size_t>(command.arglens[a]));
      if (key) {
        argument = kSecretMask;
      } else if (variables && a % 2 == 1 && std::strcmp(command.args[a - 1], kAccountName) == 0) {
        argument = MaskAccountPassword(argument);
      }
      MaskSecrets(argument, secrets);
      masked.AddArgument(argument.data(), static_cast<int>(argument.size()));
    }
  }
}

// Appends `line` to the log, rotating it first when the line would take it past its size: the
// log is renamed over the previous one in one step, so a kill leaves either the old pair or the
// new one, and only the text rotated out twice is ever gone.
void AppendRotating(const std::string& line) {
  const std::filesystem::path log = platform::paths::ToHostPath(kLogFileName);
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(log, error);
  if (!error && size + line.size() > kLogRotateBytes) {
    (void)platform::paths::RenameKnown(log, platform::paths::ToHostPath(kPreviousLogFileName));
  }
  // Owner-only: requests and answers may carry personal data.
  (void)platform::files::AppendFile(log, line);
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

std::vector<std::string> DebugLog::Secrets() const {
  // The source may itself read files whose failures are logged: those lines mask nothing more.
  static bool asking = false;
  if (secrets_ == nullptr || asking) return {};
  asking = true;
  std::vector<std::string> secrets = secrets_();
  asking = false;
  return secrets;
}

void DebugLog::CheckSwitch() {
  if (on()) return;
  // Opened as every file the libraries read: a pipe in its place never holds the game.
  if (platform::files::OpenRegularFile(platform::paths::ToHostPath(kSwitchFile)).ok())
    on_.store(true);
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
  MaskSecrets(line, Secrets());
  // The original line buffer holds kLogLineSize bytes with its NUL; a longer line is cut there
  // but keeps its line end, so the next line still starts on its own.
  constexpr size_t kMaxLine = kLogLineSize - 1;
  if (line.size() > kMaxLine) {
    bool ended = line.back() == '\n';
    line.resize(kMaxLine);
    if (ended) line.back() = '\n';
  }
  AppendRotating(line);
}

void DebugLog::WriteList(const char* format, const CommandList& list) {
  if (!on()) return;
  CommandList masked;
  CopyMasked(list, Secrets(), masked);
  std::string text(kLogLineSize, '\0');
  std::memcpy(text.data(), kTooLong, sizeof kTooLong);
  int needed = masked.WriteText(nullptr, 0);
  if (needed > 0 && needed <= kLogLineSize) masked.WriteText(text.data(), kLogLineSize);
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
