/*
 * Two maps are kept in step: entries_ by path, and by_use_ from a rising use number to the path's
 * key, so by_use_ runs from oldest to newest.
 */
#include "sxpbrowser/pages/cache_index.h"

namespace sxpbrowser {

void CacheIndex::Put(const std::string& path, std::uint64_t footprint) {
  auto [at, added] = entries_.try_emplace(path, Entry{0, 0});
  if (!added) by_use_.erase(at->second.use);
  // A new entry starts with footprint 0, so one formula serves both cases: replacing 100 with 40
  // in a total of 500 gives 440.
  bytes_ = bytes_ - at->second.footprint + footprint;
  at->second = Entry{footprint, next_use_};
  by_use_.emplace(next_use_++, &at->first);
}

void CacheIndex::Touch(const std::string& path) {
  auto at = entries_.find(path);
  if (at == entries_.end()) return;
  by_use_.erase(at->second.use);
  at->second.use = next_use_;
  by_use_.emplace(next_use_++, &at->first);
}

std::uint64_t CacheIndex::Remove(const std::string& path) {
  auto at = entries_.find(path);
  if (at == entries_.end()) return 0;
  const std::uint64_t footprint = at->second.footprint;
  // Goes first, since by_use_ points at the key that the entry owns.
  by_use_.erase(at->second.use);
  entries_.erase(at);
  bytes_ -= footprint;
  return footprint;
}

std::uint64_t CacheIndex::FootprintOf(const std::string& path) const {
  auto at = entries_.find(path);
  return at == entries_.end() ? 0 : at->second.footprint;
}

std::optional<std::string> CacheIndex::LeastRecent(
    const std::function<bool(const std::string&)>& keep) const {
  for (const auto& [use, path] : by_use_) {
    if (!keep(*path)) return *path;
  }
  return std::nullopt;
}

}  // namespace sxpbrowser
