/*
 * Finds the entries that overlap a band by sorting them on their top edge and skipping whole runs
 * whose greatest bottom lies above it. Build replaces the entries and the tree together; the
 * public Collect turns the band's last row into a count of candidates and starts the recursive one
 * at the root, node 1.
 */
#include "sxpbrowser/pages/reach_index.h"

#include <algorithm>
#include <limits>

namespace sxpbrowser {

using I = std::int64_t;

void ReachIndex::Build(std::vector<Entry> entries) {
  entries_ = std::move(entries);
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.top != b.top ? a.top < b.top : a.id < b.id;
  });
  leaves_ = 1;
  while (leaves_ < static_cast<int>(entries_.size())) leaves_ *= 2;
  // Leaves without an entry keep the minimum, so they never raise a parent: three entries take
  // nodes 4 to 6 and node 7 stays at it.
  maxBottom_.assign(static_cast<std::size_t>(2 * leaves_), std::numeric_limits<I>::min());
  for (std::size_t e = 0; e < entries_.size(); ++e) maxBottom_[leaves_ + e] = entries_[e].bottom;
  for (int node = leaves_ - 1; node >= 1; --node) {
    maxBottom_[node] = std::max(maxBottom_[2 * node], maxBottom_[2 * node + 1]);
  }
}

void ReachIndex::Collect(I low, I high, I left, I right, std::vector<int>* out) const {
  if (entries_.empty()) return;
  const int limit = static_cast<int>(
      std::upper_bound(entries_.begin(), entries_.end(), high,
                       [](I value, const Entry& entry) { return value < entry.top; }) -
      entries_.begin());
  Collect(1, 0, leaves_, Band{limit, low, left, right}, out);
}

void ReachIndex::Collect(int node, int begin, int end, const Band& band,
                         std::vector<int>* out) const {
  if (begin >= band.limit || maxBottom_[node] < band.low) return;
  if (end - begin == 1) {
    const Entry& entry = entries_[begin];
    if (entry.right >= band.left && entry.left <= band.right) out->push_back(entry.id);
    return;
  }
  const int middle = begin + (end - begin) / 2;
  // Left before right, so ids come out by top, then id.
  Collect(2 * node, begin, middle, band, out);
  Collect(2 * node + 1, middle, end, band, out);
}

}  // namespace sxpbrowser
