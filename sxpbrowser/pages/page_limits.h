// Limits on what a page may hold, against pages and answers that would exhaust the host's heap.
#pragma once

namespace sxpbrowser {

// Largest page text in bytes that ReplaceAll grows a page to (16 MiB).
inline constexpr long long kMaxPageText = 16LL * 1024 * 1024;

}  // namespace sxpbrowser
