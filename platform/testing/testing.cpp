/*
 * Gives tests temporary state that undoes itself, plain file helpers, and ways to observe code
 * that might hang or use too much memory. The scoped classes save or create their state in the
 * constructor and undo it in the destructor, so nested ones unwind in reverse order. Set-up steps
 * such as making a folder or a pipe throw on failure, while the destructors ignore errors.
 */
#include "platform/testing.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace platform::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "castellan-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only entries behind; make them writable so removal succeeds.
  for (fs::recursive_directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_symlink())
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // The old value is copied before the change, since setenv may invalidate the pointer getenv
  // returned. An unset variable leaves old_ empty, so the destructor removes it again instead of
  // setting an empty text.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedCurrentDir::ScopedCurrentDir(const fs::path& folder) : old_(fs::current_path()) {
  fs::current_path(folder);
}

// Uses the error-code form, because an exception leaving a destructor would end the program.
ScopedCurrentDir::~ScopedCurrentDir() {
  std::error_code ec;
  fs::current_path(old_, ec);
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> TreeListing(const fs::path& folder,
                                               const std::set<std::string>& skipped) {
  std::map<std::string, std::string> listing;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path relative = it->path().lexically_relative(folder);
    // Depth 0 means directly inside the folder, so an entry of the same name further down is still
    // listed.
    if (it.depth() == 0 && skipped.count(relative.string())) {
      it.disable_recursion_pending();
      continue;
    }
    std::string& seen = listing[relative.string()];
    // Links are tested first: is_directory follows them and would report a link to a folder as a
    // folder.
    if (it->is_symlink()) {
      seen = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      seen = "<folder>";
    } else {
      seen = ReadBytes(it->path());
      // std::hash promises equal results only within one run of a program, so listings should be
      // compared there and not stored.
      if (seen.size() > 64) seen = "hash " + std::to_string(std::hash<std::string>{}(seen));
    }
  }
  return listing;
}

void MakeFifo(const fs::path& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make " + path.string());
}

void MakeSparseFile(const fs::path& path, std::uint64_t size) {
  WriteBytes(path, "");
  fs::resize_file(path, size);
}

// The result is fixed after the first minute; the loop below only frees a stuck worker so that it
// can be joined. An exception thrown by the work comes out of done.get().
bool EndsWithoutAWriter(const fs::path& fifo, const std::function<void()>& work) {
  std::packaged_task<void()> task(work);
  std::future<void> done = task.get_future();
  std::thread worker(std::move(task));
  bool ended = done.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
  // A reader stuck in open() wakes when a writer comes, and one stuck in read() when it goes.
  while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    // Without O_NONBLOCK this open could itself wait for a reader. With it, the open fails when
    // nobody reads, and the loop tries again after 10 ms.
    int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
  }
  worker.join();
  done.get();
  return ended;
}

namespace {

// Writes the lowest byte first, as the BMP format wants: 0x0102 in 2 bytes gives 02 01.
void Put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

}  // namespace

std::string MakeBmp(const BmpParts& parts) {
  // With the defaults this is 14 + 40 + 0 = 54. A given offset is written as it stands, even one
  // that points into the headers, so tests can build broken files.
  const std::uint32_t offset = parts.pixel_offset.value_or(
      static_cast<std::uint32_t>(14 + parts.info_size + parts.palette.size()));
  std::string out = "BM";
  Put(out, static_cast<std::uint32_t>(offset + parts.rows.size()), 4);
  Put(out, 0, 4);  // two reserved words
  Put(out, offset, 4);
  Put(out, parts.info_size, 4);
  Put(out, static_cast<std::uint32_t>(parts.width), 4);
  // The cast keeps the bits of a negative height: -1 is stored as FF FF FF FF.
  Put(out, static_cast<std::uint32_t>(parts.height), 4);
  Put(out, 1, 2);  // planes
  Put(out, parts.bits, 2);
  Put(out, parts.compression, 4);
  Put(out, static_cast<std::uint32_t>(parts.rows.size()), 4);
  Put(out, 2835, 4);  // 72 dots per inch, both ways
  Put(out, 2835, 4);
  Put(out, parts.colours_used, 4);
  Put(out, 0, 4);  // colours important
  if (parts.info_size > 40) out.append(parts.info_size - 40, '\0');
  out += parts.palette;
  if (out.size() < offset) out.resize(offset, '\0');  // a gap before the rows
  return out + parts.rows;
}

// The work runs in a forked copy, so whatever it changes in memory is lost to the caller; only the
// growth figure comes back, through the pipe.
std::int64_t PeakMemoryGrowthKiB(const std::function<void()>& work) {
  int channel[2];
  if (pipe(channel) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    close(channel[0]);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    work();
    // ru_maxrss is a peak, so memory that the work has already freed still counts.
    getrusage(RUSAGE_SELF, &after);
    const std::int64_t growth = after.ru_maxrss - before.ru_maxrss;  // KiB on Linux
    const bool sent = write(channel[1], &growth, sizeof growth) == sizeof growth;
    // _exit skips the exit handlers and buffered output that the child inherited from the test
    // program.
    _exit(sent ? 0 : 1);
  }
  // While the parent held this end open, the read below would never see the end of the pipe if the
  // child died without writing.
  close(channel[1]);
  std::int64_t growth = -1;
  if (read(channel[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? growth : -1;
}

namespace {
constexpr char kDesktopValidator[] = "/usr/bin/desktop-file-validate";
}  // namespace

bool HaveDesktopValidator() {
  return ::access(kDesktopValidator, X_OK) == 0;
}

std::string DesktopEntryProblems(const fs::path& entry) {
  // The tool takes only names ending in ".desktop"; the copy's folder name holds no character a
  // shell would read.
  TempDir dir;
  const fs::path copy = dir / "entry.desktop";
  std::error_code ec;
  fs::copy_file(entry, copy, ec);
  if (ec) return "cannot copy " + entry.string() + ": " + ec.message();
  // The redirection puts the tool's error output into the same report.
  const std::string command = std::string(kDesktopValidator) + " '" + copy.string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::string("cannot start ") + kDesktopValidator;
  std::string report;
  char buffer[512];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    report.append(buffer, n);
  const int status = ::pclose(pipe);
  // The exit status alone decides: after a zero exit, anything the tool printed is dropped.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::string();
  return report.empty() ? std::string(kDesktopValidator) + " failed" : report;
}

}  // namespace platform::testing
