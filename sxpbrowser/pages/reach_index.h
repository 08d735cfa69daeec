// ReachIndex: rectangles (where something may draw) by vertical position, to find those that
// reach into a band of rows and columns at a cost that follows what is found, not how many
// there are: sorted by top, with a tree of the lowest bottom over each run of them. Used for a
// box's widgets (box_view.h) and for a page's boxes (page_view.h). Host thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace sxpbrowser {

// Rows and columns beyond the screen whose widgets a frame still shows: drawing may reach a
// little past a widget's rectangle (a larger font under the mouse, glyphs below their cell).
inline constexpr int kReachMargin = 64;

class ReachIndex {
 public:
  struct Entry {
    std::int64_t top, bottom, left, right;  // inclusive
    int id;
  };

  // Takes `entries` (in any order) as the index.
  void Build(std::vector<Entry> entries);
  // Appends the ids of the entries that reach into rows [low, high] and columns [left, right].
  void Collect(std::int64_t low, std::int64_t high, std::int64_t left, std::int64_t right,
               std::vector<int>* out) const;
  bool empty() const { return entries_.empty(); }

 private:
  struct Band {
    int limit;  // entries_ below it start above the band's bottom
    std::int64_t low, left, right;
  };
  void Collect(int node, int begin, int end, const Band& band, std::vector<int>* out) const;

  std::vector<Entry> entries_;           // by top, then id
  std::vector<std::int64_t> maxBottom_;  // segment tree over entries_: lowest bottom reach
  int leaves_ = 0;
};

}  // namespace sxpbrowser
