/*
 * Picks are kept oldest first and compared byte for byte, so another spelling of the same path
 * does not match.
 */
#include "sxpbrowser/commands/picked_files.h"

#include <algorithm>
#include <string>
#include <vector>

namespace sxpbrowser {
namespace {

constexpr std::size_t kMaxPicked = 64;  // the oldest is forgotten past this many

std::vector<std::string>& Picked() {
  static std::vector<std::string> picked;
  return picked;
}

}  // namespace

void RememberPickedFile(std::string_view path) {
  std::vector<std::string>& picked = Picked();
  // A repeated pick keeps its old place: with 64 held, the 65th distinct path drops the first one
  // recorded.
  if (WasPicked(path)) return;
  if (picked.size() == kMaxPicked) picked.erase(picked.begin());
  picked.emplace_back(path);
}

bool WasPicked(std::string_view path) {
  const std::vector<std::string>& picked = Picked();
  return std::find(picked.begin(), picked.end(), path) != picked.end();
}

void ForgetPickedFiles() {
  Picked().clear();
}

}  // namespace sxpbrowser
