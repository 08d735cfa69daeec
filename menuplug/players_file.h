// players.txt: the names chosen on the player-name screen, newest first, one per CR LF line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/qelt.h"

namespace menuplug {

inline constexpr const char* kPlayersFile = "players.txt";
inline constexpr size_t kMaxPlayers = 12;
inline constexpr size_t kMaxNameBytes = 127;  // the rest of a longer line is skipped

// The names of an open players.txt, read through the host: up to kMaxPlayers lines, ending at
// the first empty line. A line's carriage return is not part of the name.
std::vector<std::string> ReadPlayerNames(GFILE* file);

// The file's bytes: `current` first, then the listed names that differ from it, at most
// kMaxPlayers lines in all.
std::string FormatPlayerNames(std::string_view current, const std::vector<std::string>& listed);

}  // namespace menuplug
