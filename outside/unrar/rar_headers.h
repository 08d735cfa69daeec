// What the archive's own headers say each entry's data must be, read without the archive
// library: the library does not check the CRC of stored RAR4 entries, so the stand-in checks
// every unpacked file against the CRC its header carries.
//
// The walk reads the block headers of every volume in order (RAR4 and RAR5) and lists one
// record per entry, in the order the archive library reports entries: parts of an entry split
// over volumes fold into one record, whose CRC is the one the entry's last part carries (the
// CRC of the whole unpacked file). Service and comment blocks are not entries. The walk also
// notes what the library does not say clearly: encrypted entries and headers (the library reads
// some encrypted data as if it were plain), links of kinds it does not report (with the entry a
// RAR5 copy names, which the library drops), and a set whose last volume says more follow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace unrar {

struct EntryCheck {
  bool folder = false;      // a folder entry: no data to check
  bool size_known = false;  // `size` holds the unpacked size the header declares
  std::uint64_t size = 0;
  bool has_crc = false;  // `crc` holds the CRC-32 of the unpacked data
  std::uint32_t crc = 0;
  bool encrypted = false;   // the entry's data is encrypted
  std::uint64_t link = 0;   // RAR5: the kind of link the entry is (0: none)
  std::string link_target;  // RAR5: what the link names, as stored (UTF-8)
  bool cut_off = false;     // its data goes on in a volume past the last one walked
};

// The kinds of RAR5 links this stand-in unpacks (others: Windows links, junctions). RAR4 has
// symbolic links only, marked by their mode.
constexpr std::uint64_t kSymbolicLink = 1;
constexpr std::uint64_t kHardLink = 4;
constexpr std::uint64_t kFileCopy = 5;  // a copy of an earlier entry, unpacked as a hard link is

struct ArchiveCheck {
  // One record per entry of the volume set whose header could be read whole. The walk stops at
  // the first damage (a header cut short or out of bounds, a volume that is not RAR) and at
  // encrypted headers: entries past it get no record, so nothing vouches for them.
  std::vector<EntryCheck> entries;
  bool headers_encrypted = false;  // nothing past the archive's start can be read
  // Every volume was walked whole and the last one says the set goes on: a volume is missing.
  bool volume_missing = false;
};

ArchiveCheck ReadEntryChecks(const std::vector<std::string>& volumes);

// The same walk over one volume held in memory (for the fuzz target and tests).
ArchiveCheck ReadEntryChecks(const std::string& volume_bytes);

}  // namespace unrar
