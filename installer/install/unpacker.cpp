#include "installer/install/unpacker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "installer/system/message_boxes.h"
#include "platform/codepage.h"
#include "platform/paths.h"

namespace installer::install {

namespace {

namespace fs = std::filesystem;

UnpackSession* g_session = nullptr;  // the unpack under way (see the header)

constexpr std::size_t kCommentBufferSize = 0x4000;

// An entry name as the installed-files list holds it: ANSI, "\" between folders.
std::string RecordedName(std::string_view utf8_name) {
  std::string name = platform::codepage::FileNameToAnsi(utf8_name);
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

void ReportUnpackError(int code, std::string_view name) {
  ReportError(u"Unpack error. Code: %d (File:%S). Installation will not proceed", code, name);
}

}  // namespace

void ReportKeepError(std::string_view why) {
  ReportError(u"Cannot keep a file the installation replaces: %S. Installation will not proceed",
              why);
}

namespace {

// An entry written over a file of the user's whose name differs only in case takes the user's
// spelling (`spelled`, Windows form), as Windows would have kept it.
void KeepSpelling(const fs::path& written, const std::string& spelled) {
  const auto cut = spelled.find_last_of('\\');
  const fs::path target =
      written.parent_path() / platform::codepage::AnsiToFileName(spelled.substr(cut + 1));
  if (target != written) platform::paths::RenameKnown(written, target);
}

}  // namespace

float UnpackSession::Fraction() const {
  const std::uint64_t all = total.load();
  if (all == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(done.load()) / static_cast<double>(all));
}

void WaitWhilePaused(const std::atomic<bool>& paused) {
  while (paused.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int UnpackProgress(unsigned char* /*block*/, int size) {
  UnpackSession* session = g_session;
  if (session == nullptr) return 1;
  if (session->paused) WaitWhilePaused(*session->paused);
  if (session->cancel_requested && session->cancel_requested->load()) return 0;
  if (size > 0) session->done += static_cast<std::uint64_t>(size);
  if (session->set_fraction) session->set_fraction(session->Fraction());
  return 1;
}

bool UnpackArchive(UnpackSession& session, std::string_view archive, std::string_view destination) {
  const auto cancelled = [&] {
    return session.cancel_requested && session.cancel_requested->load();
  };
  const std::string archive_name(archive);
  std::vector<char> comment(kCommentBufferSize);
  RAROpenArchiveData open{};
  open.ArcName = archive_name.c_str();
  open.OpenMode = RAR_OM_EXTRACT;
  open.CmtBuf = comment.data();
  open.CmtBufSize = static_cast<unsigned int>(comment.size());
  void* handle = session.api.open(&open);
  if (handle == nullptr) {
    ReportError(u"Cannot process package: %S", archive_name);
    return false;
  }
  g_session = &session;
  session.api.set_process_data_proc(handle, UnpackProgress);

  std::string folder(destination);
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  if (session.record) session.record(folder);
  // The library takes the destination in this platform's file-name encoding.
  std::string target = platform::codepage::AnsiToFileName(destination);

  bool result = true;
  for (;;) {
    RARHeaderData header{};
    const int read = session.api.read_header(handle, &header);
    if (read == ERAR_END_ARCHIVE) break;
    if (read != ERAR_SUCCESS) {
      // An archive that cannot be read on is a failure, never its end.
      ReportUnpackError(read, RecordedName(header.FileName[0] ? header.FileName : archive_name));
      result = false;
      break;
    }
    const std::string name = RecordedName(header.FileName);
    // A name that fills the header was cut to fit: recorded so, it would name another file.
    const bool cut = std::strlen(header.FileName) + 1 >= sizeof header.FileName;
    if (cut || !platform::paths::IsContainedName(header.FileName)) {
      ReportUnpackError(ERAR_BAD_NAME, name);
      result = false;
      break;
    }
    std::string spelled = folder + name;
    if (session.journal) {
      auto kept = session.journal->BeforeWrite(folder + name);
      if (!kept) {
        std::fprintf(stderr, "Setup: %s\n", kept.error().c_str());
        ReportKeepError(kept.error());
        result = false;
        break;
      }
      spelled = *kept;
    }
    // The library's creations reach this process's kept folder listings too, so the next name
    // is looked up without listing the folder again.
    const fs::path written = platform::paths::AnsiToHostPath(folder + name);
    int code = ERAR_SUCCESS;
    platform::paths::CreateKnown(written, [&] {
      code = session.api.process_file(handle, RAR_EXTRACT, target.data(), nullptr);
      return code == ERAR_SUCCESS;
    });
    if (code == ERAR_SUCCESS && spelled != folder + name) KeepSpelling(written, spelled);
    if (code == ERAR_SUCCESS && session.record) session.record(name);
    if (cancelled()) break;
    if (code != ERAR_SUCCESS) {
      ReportUnpackError(code, name);
      result = false;
      break;
    }
  }
  if (!result && session.cancel_requested) *session.cancel_requested = true;
  session.api.set_process_data_proc(handle, nullptr);
  session.api.close(handle);
  g_session = nullptr;
  return result;
}

}  // namespace installer::install
