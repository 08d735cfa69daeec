#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace platform::process {
namespace {

int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

fs::path OwnProgramPath() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self;
}

fs::path OwnFolder() {
  return OwnProgramPath().parent_path();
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
