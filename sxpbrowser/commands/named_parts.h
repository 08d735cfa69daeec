// The parts of a page that the lock, visibility and enable commands name: its boxes, or the
// placed elements of every box, found by name. The page is walked once into a table of its
// distinct names, and each listed name is then looked up in one step, so a command costs its
// names plus the page, never the two multiplied. Several parts may share a name; every one
// counts, and a name listed again costs only its lookup.
//
// An index points into the page, whose layout must not change while it serves (see
// PageLayoutChanges).
// Host thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace sxpbrowser {

struct PageBox;
struct ZepPage;

class NamedParts {
 public:
  struct Part {
    PageBox* box;
    int firstWidget;  // the part's widgets are [firstWidget, endWidget) of the box
    int endWidget;
    const char* name;
    int next;  // the next part of the same name, or -1
  };

  enum class Kind { Boxes, Elements };
  // Indexes the page anew, keeping the memory of the index before: a long list of commands on
  // pages of thousands of elements asks the system for none.
  void Build(ZepPage* page, Kind kind);

  // Calls `apply` with each part named `name` (exactly, "%" included), the first time the name
  // is asked for with this `command` (a number new for each command that uses the index); later
  // calls for the same name and command do nothing.
  template <class Apply>
  void ApplyOnce(const char* name, std::uint64_t command, Apply&& apply) {
    const int slot = Slot(name);
    if (slot < 0 || applied_[slot] == command) return;
    applied_[slot] = command;
    for (int k = Head(slot); k >= 0; k = parts_[k].next) apply(parts_[k]);
  }

 private:
  void Index();
  int Slot(const char* name) const;  // the slot of `name`, or -1
  int Head(int slot) const {
    return static_cast<int>(static_cast<std::uint32_t>(slots_[slot])) - 1;
  }

  std::vector<Part> parts_;
  // One slot per distinct name: its hash in the high half and 1 + its first part in the low half;
  // 0 is an empty slot. At least twice as many slots as parts, a power of two.
  std::vector<std::uint64_t> slots_;
  std::vector<std::uint64_t> applied_;  // by slot: the last command that applied the name
};

}  // namespace sxpbrowser
