// What the browser keeps of the files it wrote into one area of its folders: each file's footprint
// on the disk and when it was last used, in the order of use, so that the total is known and the
// least recently used file is found without walking the folder. The keys are the files' paths as
// the browser resolved them. Host thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

namespace sxpbrowser {

class CacheIndex {
 public:
  // Records that `path` takes `footprint` bytes now and was used just now.
  void Put(const std::string& path, std::uint64_t footprint);
  // Marks `path` as used just now; nothing when it is not recorded.
  void Touch(const std::string& path);
  // Forgets `path`; the footprint it had (0 when it was not recorded).
  std::uint64_t Remove(const std::string& path);

  std::uint64_t FootprintOf(const std::string& path) const;
  bool Holds(const std::string& path) const { return entries_.count(path) != 0; }
  std::size_t files() const { return entries_.size(); }
  std::uint64_t bytes() const { return bytes_; }

  // The least recently used file for which `keep` is false; nullopt when there is none.
  std::optional<std::string> LeastRecent(const std::function<bool(const std::string&)>& keep) const;

 private:
  struct Entry {
    std::uint64_t footprint;
    std::uint64_t use;  // the value of next_use_ when it was last used
  };
  std::unordered_map<std::string, Entry> entries_;
  // The keys of entries_ by their last use; the map's nodes keep their keys where they are.
  std::map<std::uint64_t, const std::string*> by_use_;
  std::uint64_t next_use_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace sxpbrowser
