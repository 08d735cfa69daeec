#include "qd_server/request_table.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/ravelin2.h"
#include "platform/clock.h"
#include "platform/paths.h"

namespace qd_server {
namespace {

using messaging::Command;
using messaging::CommandList;

constexpr char kResourceFolder[] = "Internet\\Res";

// Appends a text argument by its length, without a NUL (the reader adds one).
void AddText(CommandList& list, const char* text) {
  list.AddArgument(text, static_cast<int>(std::strlen(text)));
}

// A whole file read into a host-heap block.
struct FileBytes {
  FileBytes() = default;
  ~FileBytes() { _ExFree(data); }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  char* data = nullptr;
  int size = 0;
};

// Reads the file `name` (from the request) inside `folder` (Windows form, relative to the host's
// current folder; empty for that folder itself) whole. False when the name would lead out of
// the folder, also through a link, or when the file does not open or cannot be read whole.
bool ReadContained(const char* folder, const char* name, FileBytes& bytes) {
  std::error_code ec;
  std::filesystem::path current = std::filesystem::current_path(ec);
  if (ec) return false;
  std::filesystem::path base = *folder ? current / platform::paths::ToHostPath(folder) : current;
  auto path = platform::paths::ResolveInside(base, name);
  if (!path) return false;
  // The host opens paths relative to its current folder; the checked one is handed over so.
  RFile file = RReset(path->lexically_relative(current).generic_string().c_str());
  if (file == kBadRFile) return false;
  int size = RFileSize(file);
  if (size >= 0) {
    bytes.data = static_cast<char*>(_ExMalloc(size));
    bytes.size = RBlockRead(file, bytes.data, size);
  }
  RClose(file);
  return size >= 0 && bytes.size == size;
}

void RunCommand(const Command& command, CommandList& reply) {
  const char* name = command.name;
  if (std::strcmp(name, "open") == 0 && command.argc > 1) {
    FileBytes page;
    if (!ReadContained("", command.args[0], page)) return;  // nothing is answered
    reply.AddCommand("LW_show");
    reply.AddArgument(page.data, page.size);
    AddText(reply, command.args[1]);  // the GID
  } else if ((std::strcmp(name, "get") == 0 || std::strcmp(name, "dnfile") == 0) &&
             command.argc > 1) {
    reply.AddCommand("LW_cfile");
    for (int k = 0; k < (command.argc - 2) / 2; ++k) {
      FileBytes file;
      if (!ReadContained(kResourceFolder, command.args[2 * k], file)) continue;  // left out
      reply.AddArgument(file.data, file.size);
      AddText(reply, command.args[2 * k + 1]);  // the name the browser stores it under
    }
    AddText(reply, command.args[command.argc - 2]);  // the GID
  }
}

// One pass step for one record: runs its next command, if any.
void Step(RequestRecord& record) {
  if (record.next < record.request.count) {
    RunCommand(record.request.commands[record.next], record.reply);
    ++record.next;
  }
  if (record.next >= record.request.count) record.done = true;
}

}  // namespace

RequestRecord::~RequestRecord() {
  _ExFree(encoded);
}

RequestTable::RequestTable() : next_id_((platform::clock::GetTickCount() & 0x7FFF) + 1) {}

std::uint32_t RequestTable::TakeId() {
  std::uint32_t id = next_id_++;
  if (next_id_ == 0) next_id_ = 1;  // 0 means "refused" to the caller
  return id;
}

unsigned long RequestTable::SendRequest(const char* data, int length) {
  auto record = std::make_unique<RequestRecord>();
  record->id = TakeId();
  if (data && length > 0) record->request.ReadBinary(data, length);
  unsigned long id = record->id;
  auto free_slot = std::find(slots_.begin(), slots_.end(), nullptr);
  if (free_slot != slots_.end())
    *free_slot = std::move(record);
  else
    slots_.push_back(std::move(record));
  Process();
  return id;
}

void RequestTable::Process() {
  for (auto& record : slots_)
    if (record) Step(*record);
}

unsigned long RequestTable::GetRequestResult(unsigned long id, char** data, int* length) {
  for (auto& record : slots_) {
    if (!record || record->id != id || !record->done) continue;
    if (!record->encoded) {
      int size = record->reply.WriteBinary(nullptr, 0);
      if (size < 0) {
        // Files too large for one answer: the answer says nothing rather than something cut.
        record->reply.Clear();
        size = record->reply.WriteBinary(nullptr, 0);
      }
      record->encoded = static_cast<char*>(_ExMalloc(size));
      record->encodedSize = record->reply.WriteBinary(record->encoded, size);
    }
    *data = record->encoded;
    *length = record->encodedSize;
    return messaging::REQUEST_READY;
  }
  return 0;
}

void RequestTable::CloseRequest(unsigned long id) {
  for (auto& record : slots_)
    if (record && record->id == id) record.reset();
}

void RequestTable::CloseAll() {
  for (auto& record : slots_) record.reset();
}

}  // namespace qd_server
