// One synchronous HTTP GET that hands back the reply body as text.
//
// Only http and https addresses are taken, also when a reply redirects; https verifies the
// server's certificate. Every request is bounded: a connect time-out, a total time-out and a
// cap on the body, so a dead or endless server cannot hold the caller for ever. Blocks the
// calling thread; thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform::http {

struct GetOptions {
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds total_timeout{30'000};
  std::size_t max_body = 64 * 1024;  // a longer reply is an error, not a cut body
  long max_redirects = 3;
};

// The reply body, whatever the reply's status (the peer's body is its answer). An error when
// the address is not an http or https address, when a time-out is not positive (a request
// without a bound is never made), when no reply comes (refused, unknown host, time-out, broken
// connection) or when the body is longer than allowed.
Result<std::string> Get(std::string_view url, const GetOptions& options = {});

// True when `url` starts with "http://" or "https://" (the scheme in any case).
bool IsWebAddress(std::string_view url);

}  // namespace platform::http
