// A form's names and the controls each stands for, hashed and compared without regard to ASCII
// case. Open addressing over one array of small slots that keep each name's hash: a look-up
// among tens of thousands of names touches a cache line or two rather than a chain of nodes,
// and growing the table never reads the names again.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::forms {

class Control;

class NameIndex {
 public:
  // Everything one name stands for.
  struct Named {
    std::string name;
    Control* single = nullptr;        // the control without an index
    std::map<int, Control*> members;  // the array's members by index
  };

  // nullptr when no control has that name.
  const Named* Find(std::string_view name) const;
  Named* Find(std::string_view name);
  // The entry of `name`, made empty when there is none. Valid until the name is erased.
  Named& Obtain(std::string_view name);
  // Forgets `name`'s entry (once no control has the name).
  void Erase(std::string_view name);

 private:
  static constexpr std::uint32_t kEmpty = 0;
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t entry = kEmpty;  // index into entries_ plus one
  };
  std::size_t Home(std::uint32_t hash) const;
  // The slot holding `name`, else the empty slot where it would go.
  std::size_t FindSlot(std::string_view name, std::uint32_t hash) const;
  void Grow();

  std::vector<Slot> slots_;  // 2^bits_ long, never more than half used
  int bits_ = 0;
  std::size_t used_ = 0;
  std::deque<Named> entries_;  // never moved: growing leaves the entries where they are
  std::vector<std::uint32_t> free_entries_;
};

}  // namespace platform::forms
