#include "qd_server/request_table.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/ravelin2.h"
#include "platform/clock.h"
#include "platform/files.h"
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

// The largest answer the binary form can carry: its size is an int.
constexpr std::uint64_t kLargestAnswer = INT_MAX;
// What an argument costs in the binary form besides its bytes: its 32-bit length.
constexpr int kArgumentHead = 4;

// A name from a request as one line of the log: control bytes shown as '?', long names cut.
std::string Printable(const char* name) {
  std::string text(name, strnlen(name, 200));
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

void LogRefused(const char* name, const std::string& why) {
  std::fprintf(stderr, "qd_server: refused %s: %s\n", Printable(name).c_str(), why.c_str());
}

// Appends the file `name` (from the request) inside `folder` (Windows form, relative to the
// host's current folder; empty for that folder itself) whole as the last argument of the reply's
// last command, read straight into it. False, with a log line and nothing appended, when the
// name would lead out of the folder (also through a link), when the file is not a regular file
// or does not open, or when it would not leave room in the answer for `after` more bytes.
bool AppendContained(const char* folder, const char* name, std::uint64_t after,
                     CommandList& reply) {
  std::error_code ec;
  std::filesystem::path current = std::filesystem::current_path(ec);
  if (ec) return false;
  // Opened beneath the current folder, no link followed on the way: a part swapped for a link
  // after the check leads nowhere.
  const platform::paths::InsidePath here(current, current);
  auto base = *folder ? platform::paths::ResolveInside(here, folder) : std::optional(here);
  auto path = base ? platform::paths::ResolveInside(*base, name) : std::nullopt;
  if (!path) {
    LogRefused(name, std::string("outside ") + (*folder ? folder : "the current folder"));
    return false;
  }
  // A missing file is no refusal: it is left out without a word, as ever.
  if (std::filesystem::symlink_status(*path, ec).type() == std::filesystem::file_type::not_found)
    return false;
  auto file = platform::files::OpenCheckedFile(*path);
  if (!file) {
    LogRefused(name, file.error());
    return false;
  }
  // Measured before anything is allocated: a file the answer cannot carry is never read.
  int used = reply.WriteBinary(nullptr, 0);  // -1 when the answer is already too large
  std::uint64_t needed = used < 0 ? kLargestAnswer : used + kArgumentHead + after;
  std::uint64_t room = kLargestAnswer - std::min(kLargestAnswer, needed);
  if (file->size() > room) {
    LogRefused(name, "larger than the " + std::to_string(room) + " bytes an answer has room for");
    return false;
  }
  int size = static_cast<int>(file->size());
  char* space = reply.AddArgumentSpace(size);
  auto read = space ? file->Read(space, static_cast<std::size_t>(size))
                    : platform::Result<std::size_t>(platform::Error{"no room"});
  if (!read || *read != static_cast<std::size_t>(size)) {
    if (space) reply.RemoveLastArgument();
    LogRefused(name, read ? "it changed while it was read" : read.error());
    return false;
  }
  return true;
}

// What a text argument costs in the answer.
std::uint64_t TextCost(const char* text) {
  return kArgumentHead + std::strlen(text);
}

void RunCommand(const Command& command, CommandList& reply) {
  const char* name = command.name;
  if (std::strcmp(name, "open") == 0 && command.argc > 1) {
    const char* gid = command.args[1];
    reply.AddCommand("LW_show");
    if (!AppendContained("", command.args[0], TextCost(gid), reply)) {
      reply.RemoveCommand(reply.count - 1);  // nothing is answered
      return;
    }
    AddText(reply, gid);
  } else if ((std::strcmp(name, "get") == 0 || std::strcmp(name, "dnfile") == 0) &&
             command.argc > 1) {
    const char* gid = command.args[command.argc - 2];
    reply.AddCommand("LW_cfile");
    for (int k = 0; k < (command.argc - 2) / 2; ++k) {
      const char* stored_as = command.args[2 * k + 1];  // the name the browser stores it under
      if (!AppendContained(kResourceFolder, command.args[2 * k],
                           TextCost(stored_as) + TextCost(gid), reply))
        continue;  // left out
      AddText(reply, stored_as);
    }
    AddText(reply, gid);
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
      // The answer no longer changes: the files in it are held once, in the encoded block.
      record->reply.Clear();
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
