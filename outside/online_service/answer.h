// What the loopback online service answers to one request's command list, from one folder:
//   open&NAME&GID&KEY                 -> LW_show (the bytes of NAME, GID)
//   get|dnfile&RES&NAME...&GID&KEY    -> LW_cfile (bytes of RES, NAME)... GID
//   file&NAME&TIME&GID&KEY            -> LW_cfile (bytes of NAME, NAME) GID
//   anything else                     -> nothing (an empty list when nothing else answers)
// Every name is resolved inside the folder; a name that would lead out of it, or a file that does
// not open, is left out of the answer. Thread-safe (reads files only); an AnswerInSteps belongs
// to one thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tw_server/message.h"

namespace online_service {

// The answer payload (binary command list) for one request payload; nullopt when the files it
// names hold more than `file_budget` bytes together (nothing is read past the budget).
std::optional<std::string> AnswerRequest(
    const std::filesystem::path& root, std::span<const char> request,
    std::uint64_t file_budget = std::numeric_limits<std::uint64_t>::max());

// The whole answer message (header and zlib stream) to one whole request message (`message`,
// header included, as `header` describes it). Empty when the request does not expand: such a
// request gets no answer and its client lets it expire. nullopt as for AnswerRequest.
std::optional<std::vector<char>> AnswerMessage(
    const std::filesystem::path& root, const tw_server::MessageHeader& header,
    std::span<const char> message,
    std::uint64_t file_budget = std::numeric_limits<std::uint64_t>::max());

// One answer made a step at a time, for requests whose files are too large to answer in one go
// while other clients wait: the request is expanded, its files read and its command list built
// at once, and the compression is spread over Continue calls.
class AnswerInSteps {
 public:
  // As AnswerMessage; files past `file_budget` together, or an answer past the message bound
  // that every client holds to, make an answer that is due to nobody.
  AnswerInSteps(const std::filesystem::path& root, const tw_server::MessageHeader& header,
                std::span<const char> message, std::uint64_t file_budget);
  AnswerInSteps(const AnswerInSteps&) = delete;
  AnswerInSteps& operator=(const AnswerInSteps&) = delete;

  // Compresses up to `budget` more bytes of the answer; true once TakeMessage holds it whole.
  bool Continue(std::size_t budget);
  // The whole answer message once Continue said so; empty when no answer is due.
  std::vector<char> TakeMessage() { return std::move(message_); }

 private:
  std::string payload_;
  // None once the message is whole, or when no answer is due.
  std::unique_ptr<tw_server::PayloadCompressor> compressor_;
  std::vector<char> message_;
};

}  // namespace online_service
