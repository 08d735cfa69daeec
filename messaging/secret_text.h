// The one check every text that leaves the machine for a page passes (requests, web addresses
// opened, ping names, upload names) and the one mask s.log applies: a text "holds" a secret when
// it is the secret, holds it whole, or holds a run of its consecutive characters long enough not
// to turn up in innocent text by chance, so a secret cut short, at either end or in the middle,
// is still caught.
//
// A run counts once it is at least kSecretRun characters long and as unlikely as kSecretRun
// characters of letters of one case and digits (the alphabet of generated passwords). Traffic is
// full of hexadecimal digests, GUIDs and keys and of decimal numbers, so a run that could be one
// of those must be longer: 8 hexadecimal digits, 10 decimal ones. A secret without such a run
// (one shorter than kSecretRun, a short number) counts only where it is the whole text, never
// inside other text: an access key "2024" refuses the argument "2024", not "2024-12-18".
//
// Pure functions, thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace messaging {

inline constexpr std::size_t kSecretRun = 6;

// True when `text` is or holds one of `secrets`, or holds a run of one as said above.
bool HoldsSecret(std::string_view text, const std::vector<std::string>& secrets);

// True when `text` or its %XX-decoded form holds a secret: for web addresses, which reach their
// server decoded.
bool AddressHoldsSecret(std::string_view address, const std::vector<std::string>& secrets);

// Replaces every stretch of `text` that HoldsSecret would find (the whole text, whole secrets and
// their runs) with "***".
void MaskSecrets(std::string& text, const std::vector<std::string>& secrets);

// The mask of every secret: what a log line or a page shows in a secret's place.
inline constexpr char kSecretMask[] = "***";

// An upload account "login:password@host/folder" as it may be shown: "login:***@host/folder"; a
// text without both marks is all "***".
std::string MaskAccountPassword(std::string_view account);

}  // namespace messaging
