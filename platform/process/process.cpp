#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

extern char** environ;

namespace platform::process {
namespace {

int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

std::optional<ProcessIdentity> IdentityOf(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  if (!file) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // "pid (name) state ppid ...": the name may hold blanks and parentheses, so the fields are
  // counted from the last ")". The state is the first of them, the start time the twentieth.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(text).substr(close + 1);
  std::uint64_t start = 0;
  for (int field = 0; field < 20; ++field) {
    const auto begin = rest.find_first_not_of(' ');
    if (begin == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(begin);
    const auto end = std::min(rest.find(' '), rest.size());
    const std::string_view word = rest.substr(0, end);
    if (field == 0 && (word == "Z" || word == "X")) return std::nullopt;  // ended, not reaped
    if (field == 19 &&
        std::from_chars(word.data(), word.data() + word.size(), start).ec != std::errc())
      return std::nullopt;
    rest.remove_prefix(end);
  }
  return ProcessIdentity{pid, start};
}

ProcessIdentity OwnIdentity() {
  return IdentityOf(::getpid()).value_or(ProcessIdentity{::getpid(), 0});
}

bool IsRunning(const ProcessIdentity& identity) {
  return IdentityOf(identity.pid) == identity;
}

// Found once: the program does not change while it runs, and callers ask for it per page they
// read. Kept as found at start, also when the file is later moved or removed (an uninstaller
// removing itself), where asking again would give a name with " (deleted)" at its end.
fs::path OwnProgramPath() {
  static const fs::path self = [] {
    std::error_code ec;
    fs::path found = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : found;
  }();
  return self;
}

fs::path OwnFolder() {
  static const fs::path folder = OwnProgramPath().parent_path();
  return folder;
}

int Child::Wait() {
  if (exit_code_) return *exit_code_;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  exit_code_ = DecodeStatus(status);
  return *exit_code_;
}

std::optional<int> Child::TryWait() {
  if (exit_code_) return exit_code_;
  int status = 0;
  pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done == pid_) exit_code_ = DecodeStatus(status);
  return exit_code_;
}

Result<Child> Start(const fs::path& program, const std::vector<std::string>& arguments,
                    const StartOptions& options) {
  std::vector<std::string> storage;
  storage.reserve(arguments.size() + 1);
  storage.push_back(options.argv0.empty() ? program.string() : options.argv0);
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  if (!options.working_folder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.working_folder.c_str());
  if (options.new_session) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

  // A relative program path must mean the caller's current folder, not the child's new one.
  std::error_code ec;
  fs::path resolved = program.is_absolute() ? program : fs::absolute(program, ec);
  pid_t pid = 0;
  int error = posix_spawn(&pid, resolved.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return Error{"cannot start " + program.string() + ": " + std::strerror(error)};
  return Child(pid);
}

}  // namespace platform::process
