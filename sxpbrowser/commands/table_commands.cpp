// The commands that fill a browser's data tables from a server's answers: LW_tbl appends rows,
// LW_dtbl deletes the rows whose checksums it lists.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "host/heap.h"
#include "messaging/debug_log.h"
#include "sxpbrowser/browser.h"
#include "sxpbrowser/commands/control_commands.h"
#include "sxpbrowser/commands/lw_commands.h"
#include "sxpbrowser/page_data.h"

namespace sxpbrowser {
namespace {

constexpr std::int64_t kMaxBlock = 0x7FFFFFFF;  // the host heap takes int sizes

// The table the first argument names, in the browser of the page id; null when there is none.
DataTable* FindTable(int argc, char** args) {
  Browser* browser = FindBrowserByGid(args[argc - 1]);
  return browser != nullptr ? browser->FindTable(args[0]) : nullptr;
}

// A bitmap of hashed checksums: a checksum whose bit is clear is none of the rows'.
class ChecksumFilter {
 public:
  explicit ChecksumFilter(const std::vector<std::uint32_t>& sums) {
    // About 64 bits per row keeps chance hits near one in a hundred; 2^16 bits at least (a few
    // KiB) and 2^26 at most.
    while (shift_ > 6 && (std::size_t{1} << (32 - shift_)) < 64 * sums.size()) --shift_;
    bits_.assign(std::size_t{1} << (32 - shift_ - 6), 0);
    for (const std::uint32_t sum : sums) {
      const std::uint32_t bit = Bit(sum);
      bits_[bit >> 6] |= std::uint64_t{1} << (bit & 63);
    }
  }
  bool MayHold(std::uint32_t sum) const {
    const std::uint32_t bit = Bit(sum);
    return (bits_[bit >> 6] >> (bit & 63) & 1) != 0;
  }

 private:
  // Fibonacci hashing: the top bits of the product spread checksums that differ in any bit.
  std::uint32_t Bit(std::uint32_t sum) const { return (sum * 0x9E3779B1u) >> shift_; }

  int shift_ = 16;  // 32 minus the bits of a position
  std::vector<std::uint64_t> bits_;
};

}  // namespace

void LwTbl(int argc, char** args, int*) {
  if (argc < 2) return;
  DataTable* table = FindTable(argc, args);
  if (table == nullptr) return;
  // A table whose rows have no cells would take any row count; the count is checked against the
  // arguments in 64 bits, so no product can wrap past the check.
  const std::int64_t columns = table->columns;
  const std::int64_t n = DecimalArgument(args[1]);
  if (columns < 1 || n < 1 || argc < 2 + columns * n) return;
  const std::int64_t rows = std::int64_t{table->rows} + n;
  if (rows * columns * static_cast<std::int64_t>(sizeof(char*)) > kMaxBlock) return;
  std::int64_t text = 0;
  for (std::int64_t k = 0; k < columns * n; ++k)
    text += static_cast<std::int64_t>(std::strlen(args[2 + k])) + 1;
  if (rows > kMaxTableRows || table->textBytes + text > kMaxTableTextBytes) {
    messaging::WriteLog("LW_tbl: table %s is full, %lld rows refused\n", table->name,
                        static_cast<long long>(n));
    return;
  }

  table->cells = static_cast<char**>(
      _ExRealloc(table->cells, static_cast<int>(rows * columns * sizeof(char*))));
  table->shown = static_cast<int*>(_ExRealloc(table->shown, static_cast<int>(rows * sizeof(int))));
  const int first = table->rows;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < columns; ++j) {
      table->cells[(first + i) * columns + j] = HeapCopy(args[2 + columns * i + j]);
    }
    table->shown[first + i] = first + i;
  }
  table->rows = static_cast<int>(rows);
  table->textBytes += text;
  if (table->rows < table->shownCount) table->shownCount = table->rows;
  table->Changed();
}

void LwDtbl(int argc, char** args, int* lens) {
  if (argc < 3) return;
  DataTable* table = FindTable(argc, args);
  if (table == nullptr) return;
  // The rows' checksums go into a set first and the answer's list is read once against it: the
  // work is the rows plus the list, however long a list an answer sends. A bit per hashed
  // checksum, a few hundred bits per row, answers most of a long list without touching the set.
  const int columns = table->columns;
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(std::max(table->rows, 0)));
  std::unordered_set<std::uint32_t> present;
  for (int row = 0; row < table->rows; ++row) present.insert(sums[row] = table->RowChecksum(row));
  const ChecksumFilter filter(sums);
  std::unordered_set<std::uint32_t> listed;
  const auto* list = reinterpret_cast<const unsigned char*>(args[1]);
  for (int k = 0; k + 4 <= lens[1] && listed.size() < present.size(); k += 4) {
    const std::uint32_t wanted =
        list[k] | list[k + 1] << 8 | list[k + 2] << 16 | std::uint32_t{list[k + 3]} << 24;
    if (filter.MayHold(wanted) && present.count(wanted) != 0) listed.insert(wanted);
  }
  // One pass: rows that stay move up over the deleted ones, in order.
  int kept = 0;
  for (int row = 0; row < table->rows; ++row) {
    char** cells = table->cells + static_cast<std::ptrdiff_t>(row) * columns;
    if (listed.count(sums[row]) != 0) {
      for (int j = 0; j < columns; ++j) {
        table->textBytes -= static_cast<std::int64_t>(std::strlen(cells[j])) + 1;
        _ExFree(cells[j]);
      }
      continue;
    }
    if (kept != row) {
      std::memmove(table->cells + static_cast<std::ptrdiff_t>(kept) * columns, cells,
                   static_cast<std::size_t>(columns) * sizeof(char*));
    }
    ++kept;
  }
  if (kept == table->rows) return;
  table->rows = kept;
  if (table->rows < table->shownCount) table->shownCount = table->rows;
  table->Changed();
}

}  // namespace sxpbrowser
