#include "outside/online_service/answer.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messaging/command_list.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace online_service {
namespace {

namespace fs = std::filesystem;
using messaging::Command;
using messaging::CommandList;

// An argument as a name: the browser sends some names with a NUL after them.
std::string_view Name(const Command& command, int index) {
  std::string_view bytes(command.args[index], static_cast<size_t>(command.arglens[index]));
  return bytes.substr(0, bytes.find('\0'));
}

// Reads the files of one answer, charging their sizes to a budget; once a file would overrun it
// the answer is abandoned (a caller hands such requests to a worker).
class FileReader {
 public:
  FileReader(const fs::path& root, std::uint64_t budget) : root_(root), budget_(budget) {}

  bool over_budget() const { return over_budget_; }

  std::optional<std::string> Read(std::string_view name) {
    if (over_budget_) return std::nullopt;
    auto path = platform::paths::ResolveInside(root_, name);
    std::error_code error;
    if (!path || !fs::is_regular_file(*path, error)) return std::nullopt;
    std::uint64_t size = fs::file_size(*path, error);
    if (error) return std::nullopt;
    if (size > budget_) {
      over_budget_ = true;
      return std::nullopt;
    }
    budget_ -= size;
    auto bytes = platform::files::ReadFile(*path);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
  }

 private:
  const fs::path& root_;
  std::uint64_t budget_;
  bool over_budget_ = false;
};

void AddArgument(CommandList& list, std::string_view bytes) {
  list.AddArgument(bytes.data(), static_cast<int>(bytes.size()));
}

void AddFile(CommandList& reply, FileReader& files, std::string_view resource,
             std::string_view cache_name) {
  if (auto bytes = files.Read(resource)) {
    AddArgument(reply, *bytes);
    AddArgument(reply, cache_name);
  }
}

// The command's GID: the first of the two arguments that the browser appends.
std::string_view Gid(const Command& command) {
  return {command.args[command.argc - 2], static_cast<size_t>(command.arglens[command.argc - 2])};
}

void AddTableRows(CommandList& reply, std::string_view table, std::string_view text,
                  std::string_view gid) {
  std::vector<std::string_view> cells;
  int rows = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    ++rows;
    for (std::size_t cell = 0;;) {
      std::size_t tab = line.find('\t', cell);
      cells.push_back(line.substr(cell, tab == std::string_view::npos ? tab : tab - cell));
      if (tab == std::string_view::npos) break;
      cell = tab + 1;
    }
  }
  if (rows == 0) return;
  reply.AddCommand("LW_tbl");
  AddArgument(reply, table);
  AddArgument(reply, std::to_string(rows));
  for (std::string_view cell : cells) AddArgument(reply, cell);
  AddArgument(reply, gid);
}

// The request's payload; nullopt when it does not expand (such a request gets no answer, and its
// client lets it expire).
std::optional<std::string> ExpandRequest(const tw_server::MessageHeader& header,
                                         std::span<const char> message) {
  std::string request(header.payloadLength, '\0');
  if (!tw_server::ExpandPayload(header, message.subspan(tw_server::kHeaderSize), request.data()))
    return std::nullopt;
  return request;
}

}  // namespace

std::optional<std::string> AnswerRequest(const fs::path& root, std::span<const char> request,
                                         std::uint64_t file_budget) {
  FileReader files(root, file_budget);
  CommandList commands;
  commands.ReadBinary(request.data(), static_cast<int>(request.size()));
  CommandList reply;
  for (int i = 0; i < commands.count && !files.over_budget(); ++i) {
    const Command& command = commands.commands[i];
    std::string_view name = command.name;
    if (command.argc < 2) continue;
    if (name == "open") {
      if (auto page = files.Read(Name(command, 0))) {
        reply.AddCommand("LW_show");
        AddArgument(reply, *page);
        AddArgument(reply, {command.args[1], static_cast<size_t>(command.arglens[1])});
      }
    } else if (name == "get" || name == "dnfile") {
      reply.AddCommand("LW_cfile");
      for (int k = 0; k < (command.argc - 2) / 2; ++k)
        AddFile(reply, files, Name(command, 2 * k), Name(command, 2 * k + 1));
      AddArgument(reply, Gid(command));
    } else if (name == "GETTBL" && command.argc >= 4 && Name(command, 1) == "0") {
      // A table the browser holds no rows of yet: its rows come from "<table>.tbl", one row a
      // line, cells separated by tabs. The sample tables never change, so later asks (with
      // rows) get nothing.
      if (auto rows = files.Read(std::string(Name(command, 0)) + ".tbl")) {
        AddTableRows(reply, Name(command, 0), *rows, Gid(command));
      }
    } else if (name == "file" && command.argc >= 3) {
      // A page's file element asks for one cache file by its name (and the time of the copy it
      // has, which this service does not compare).
      reply.AddCommand("LW_cfile");
      AddFile(reply, files, Name(command, 0), Name(command, 0));
      AddArgument(reply, Gid(command));
    }
  }
  if (files.over_budget()) return std::nullopt;
  int size = reply.WriteBinary(nullptr, 0);
  std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
  reply.WriteBinary(bytes.data(), size);
  return bytes;
}

std::optional<std::vector<char>> AnswerMessage(const fs::path& root,
                                               const tw_server::MessageHeader& header,
                                               std::span<const char> message,
                                               std::uint64_t file_budget) {
  auto request = ExpandRequest(header, message);
  if (!request) return std::vector<char>();
  auto answer = AnswerRequest(root, *request, file_budget);
  if (!answer) return std::nullopt;
  auto framed = tw_server::BuildMessage(header, *answer);
  return framed ? std::move(*framed) : std::vector<char>();
}

AnswerInSteps::AnswerInSteps(const fs::path& root, const tw_server::MessageHeader& header,
                             std::span<const char> message, std::uint64_t file_budget) {
  auto request = ExpandRequest(header, message);
  if (!request) return;
  auto answer = AnswerRequest(root, *request, file_budget);
  if (!answer || answer->size() > tw_server::kMaxMessageLength) return;
  payload_ = std::move(*answer);
  compressor_ = std::make_unique<tw_server::PayloadCompressor>(header, payload_);
}

bool AnswerInSteps::Continue(std::size_t budget) {
  if (!compressor_) return true;
  switch (compressor_->Continue(&budget)) {
    case tw_server::PayloadCompressor::Progress::More:
      return false;
    case tw_server::PayloadCompressor::Progress::Done:
      message_ = compressor_->TakeMessage();
      break;
    case tw_server::PayloadCompressor::Progress::Failed:
      break;
  }
  compressor_.reset();
  std::string().swap(payload_);
  return true;
}

}  // namespace online_service
