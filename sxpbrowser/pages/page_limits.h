// Limits on what a page may hold, against pages and answers that would exhaust the host's heap.
#pragma once

#include <cstdint>

namespace sxpbrowser {

// Largest page text in bytes that ReplaceAll grows a page to (16 MiB).
inline constexpr long long kMaxPageText = 16LL * 1024 * 1024;

// Element lines a page's parse builds, far above any real page (a page of this many elements
// holds megabytes of text): each makes widgets the host draws whenever they are on the screen,
// so a frame of a page whose elements all lie on the screen costs about this many draws. The
// parse reads no further than the element past it, as if the text ended there, and logs why.
inline constexpr int kMaxPageElements = 100000;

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
