// Per-user data protection: secrets that a program must keep on disk (a saved upload account
// with its password) are sealed with a key that only the current user can read, so that they
// never lie there in the clear. And publisher signatures (Ed25519) over downloaded packages.
//
// Sealed form: the 8-byte header kProtectedHeader, a 24-byte random nonce, then the secret-box
// (XSalsa20-Poly1305) of the data. The key is 32 random bytes in the file "protect.key" of the
// fake root, created on first use with mode 0600; a key file of any other size or one that
// others can read is refused.
//
// Thread-safe.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform::crypto {

inline constexpr std::string_view kProtectedHeader{
    "\xFF"
    "CSTPRT1",
    8};

// The user's key file: it must never be read for anyone else.
std::filesystem::path KeyFile();

// True when `data` starts with the sealed form's header, which tells it from plain data.
bool IsProtected(std::string_view data);

// Seals `plain` with the user's key (made when missing).
Result<std::string> Protect(std::string_view plain);

// Opens a sealed form; an error when it is not one, was not sealed with this user's key or
// was changed.
Result<std::string> Unprotect(std::string_view sealed);

inline constexpr std::size_t kPublicKeyBytes = 32;
inline constexpr std::size_t kSignatureBytes = 64;

// True when `signature` (64 bytes) is the Ed25519 signature of `message` by the holder of
// `public_key` (32 bytes); false for anything else, wrong sizes included.
bool VerifySignature(std::string_view message, std::string_view signature,
                     std::string_view public_key);

}  // namespace platform::crypto
