// What the loopback online service answers to one request's command list, from one folder:
//   open&NAME&GID&KEY                 -> LW_show (the bytes of NAME, GID)
//   get|dnfile&RES&NAME...&GID&KEY    -> LW_cfile (bytes of RES, NAME)... GID
//   file&NAME&TIME&GID&KEY            -> LW_cfile (bytes of NAME, NAME) GID
//   anything else                     -> nothing (an empty list when nothing else answers)
// Every name is resolved inside the folder; a name that would lead out of it, or a file that does
// not open, is left out of the answer. Thread-safe (reads files only).
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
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

}  // namespace online_service
