// What the archive's own headers say each entry's data must be, read without the archive
// library: the library does not check the CRC of stored RAR4 entries, so the stand-in checks
// every unpacked file against the CRC its header carries.
//
// The walk reads the block headers of every volume in order (RAR4 and RAR5) and lists one
// record per entry, in the order the archive library reports entries: parts of an entry split
// over volumes fold into one record, whose CRC is the one the entry's last part carries (the
// CRC of the whole unpacked file). Service and comment blocks are not entries.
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
};

// One record per entry of the volume set whose header could be read whole. The walk stops at
// the first damage (a header cut short or out of bounds, encrypted headers, a volume that is
// not RAR): entries past it get no record, so nothing vouches for them.
std::vector<EntryCheck> ReadEntryChecks(const std::vector<std::string>& volumes);

// The same walk over one volume held in memory (for the fuzz target and tests).
std::vector<EntryCheck> ReadEntryChecks(const std::string& volume_bytes);

}  // namespace unrar
