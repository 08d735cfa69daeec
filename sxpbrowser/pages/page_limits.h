// Limits on what a page may hold, against pages and answers that would exhaust the host's heap.
#pragma once

#include <cstdint>

namespace sxpbrowser {

// Largest page text in bytes that ReplaceAll grows a page to (16 MiB).
inline constexpr long long kMaxPageText = 16LL * 1024 * 1024;

// Boxes a page may hold, far above any page's layout: each is a dialog set every frame looks
// at, so a page of boxes by the ten thousand would hold each frame. The parse ends, as at an
// error, at the box directive past the limit, and logs why.
inline constexpr int kMaxPageBoxes = 1024;

// Variables that answers (LW_gvar) may make on a page, the page's own elements' variables not
// counted: each holds a value buffer. Past these LW_gvar sets the page's existing variables only.
// Persistent ones are fewer, as every save of the page (a rebuild, a clear, each click command
// that names a variable) writes each one's file.
inline constexpr int kMaxAnswerVariables = 4096;
inline constexpr int kMaxAnswerPersistentVariables = 256;

// What one answer's commands may spend on its pages' text, each well under a second: bytes parsed
// by the rebuilds that its commands bring before others that read the page (past it, rebuilds
// wait for the answer's end), and bytes of page text searched and moved by its tagged parts
// (past it, further parts are dropped). Each tagged part costs one search and one move of the
// page's text, so the tagged budget is 4,096 parts of a 1 MiB page. Each cut is logged once.
inline constexpr std::uint64_t kMaxAnswerParseBytes = 256u << 20;
inline constexpr std::uint64_t kMaxAnswerTaggedBytes = 4ull << 30;

}  // namespace sxpbrowser
