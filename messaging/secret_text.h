// The one check every text that leaves the machine for a page passes (requests, web addresses
// opened, ping names, upload names) and the one mask s.log applies: a text "holds" a secret when
// it holds the secret whole or any run of kSecretRun or more of its consecutive characters, so a
// secret cut short, at either end or in the middle, is still caught.
//
// Secrets shorter than the run are looked for whole; one shorter than kMinSecretSearch could
// stand for a piece of any text, so it counts only where it is the whole text. The price of the
// run rule is a false alarm where innocent text happens to share kSecretRun characters in a row
// with a secret: such a request is refused, such a log line masked.
//
// Pure functions, thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace messaging {

inline constexpr std::size_t kSecretRun = 6;
inline constexpr std::size_t kMinSecretSearch = 4;

// True when `text` holds one of `secrets` or a run of kSecretRun characters of one.
bool HoldsSecret(std::string_view text, const std::vector<std::string>& secrets);

// True when `text` or its %XX-decoded form holds a secret: for web addresses, which reach their
// server decoded.
bool AddressHoldsSecret(std::string_view address, const std::vector<std::string>& secrets);

// Replaces every stretch of `text` that HoldsSecret would find (whole secrets and runs of
// kSecretRun or more of their characters) with "***".
void MaskSecrets(std::string& text, const std::vector<std::string>& secrets);

// The mask of every secret: what a log line or a page shows in a secret's place.
inline constexpr char kSecretMask[] = "***";

// An upload account "login:password@host/folder" as it may be shown: "login:***@host/folder"; a
// text without both marks is all "***".
std::string MaskAccountPassword(std::string_view account);

}  // namespace messaging
