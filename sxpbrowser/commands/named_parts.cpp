#include "sxpbrowser/commands/named_parts.h"

#include <climits>
#include <cstring>

#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

// FNV-1a: spreads names that differ only in their last digits, as generated names do.
std::uint32_t Hash(const char* name) {
  std::uint32_t hash = 2166136261u;
  for (; *name != '\0'; ++name) hash = (hash ^ static_cast<unsigned char>(*name)) * 16777619u;
  return hash;
}

}  // namespace

void NamedParts::Build(ZepPage* page, Kind kind) {
  parts_.clear();
  for (int b = 0; b < page->boxCount; ++b) {
    PageBox* box = page->boxes[b];
    if (kind == Kind::Boxes) {
      // Every widget the box holds when the part is applied.
      parts_.push_back(Part{box, 0, INT_MAX, box->name, -1});
      continue;
    }
    for (int e = 0; e < box->placedCount; ++e) {
      const PlacedElement& element = box->placed[e];
      // An unnamed element is named by no command.
      if (element.name[0] != '\0')
        parts_.push_back(Part{box, element.firstWidget, element.endWidget, element.name, -1});
    }
  }
  Index();
}

void NamedParts::Index() {
  std::size_t size = 16;
  while (size < 2 * parts_.size()) size *= 2;
  slots_.assign(size, 0);
  applied_.assign(size, 0);
  const std::size_t mask = size - 1;
  // From the last part to the first, so each name lists its parts in page order.
  for (int k = static_cast<int>(parts_.size()) - 1; k >= 0; --k) {
    const std::uint32_t hash = Hash(parts_[k].name);
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const std::uint64_t held = slots_[slot];
      if (held != 0) {
        const int head = Head(static_cast<int>(slot));
        if (static_cast<std::uint32_t>(held >> 32) != hash ||
            std::strcmp(parts_[head].name, parts_[k].name) != 0)
          continue;
        parts_[k].next = head;
      }
      slots_[slot] = std::uint64_t{hash} << 32 | static_cast<std::uint32_t>(k + 1);
      break;
    }
  }
}

int NamedParts::Slot(const char* name) const {
  const std::uint32_t hash = Hash(name);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint64_t held = slots_[slot];
    if (held == 0) return -1;
    if (static_cast<std::uint32_t>(held >> 32) == hash &&
        std::strcmp(parts_[Head(static_cast<int>(slot))].name, name) == 0)
      return static_cast<int>(slot);
  }
}

}  // namespace sxpbrowser
