/*
 * Seals and opens secrets with libsodium's secret box under a key kept in a file, and checks
 * detached Ed25519 signatures. Sealing and opening both get the key from UserKey, which starts the
 * library, makes the file when it is missing and rereads it on each call, so no key is cached
 * between calls. Both wipe their copy of the key as soon as the box is done. Signature checks use
 * no key file and start the library themselves.
 */
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace platform::crypto {

std::filesystem::path KeyFile() {
  return paths::FakeRoot() / "protect.key";
}

namespace {

namespace fs = std::filesystem;

using Key = std::string;  // crypto_secretbox_KEYBYTES bytes

// Reads the user's key, making it first when there is none.
Result<Key> UserKey() {
  // Held from the existence check to the read, so two threads cannot both find no file and write
  // different keys, which would leave data sealed with the first one unreadable.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // A repeated call returns 1, so only a negative result is a failure.
  if (sodium_init() < 0) return Error{"the crypto library does not start"};
  fs::path file = KeyFile();
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    Key key(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(key.data(), key.size());
    fs::create_directories(file.parent_path(), ec);
    Status written =
        files::WriteFileAtomic(file, key, fs::perms::owner_read | fs::perms::owner_write);
    // The new key is wiped and then read back below, so it passes the same owner, mode and size
    // checks as an old one.
    sodium_memzero(key.data(), key.size());
    if (!written) return Error{"cannot make the key file: " + written.error()};
  }
  struct stat info {};
  // Mode 0600 passes; 0640 fails on the group bit.
  if (::stat(file.c_str(), &info) != 0 || info.st_uid != ::getuid() ||
      (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return Error{"the key file " + file.string() + " is not private to this user"};
  }
  // One byte past the key's size tells a wrong size; a pipe in the key's place is never waited on.
  Result<std::string> key = files::ReadRegularFile(file, crypto_secretbox_KEYBYTES + 1);
  if (!key) return Error{key.error()};
  if (key->size() != crypto_secretbox_KEYBYTES) {
    return Error{"the key file " + file.string() + " has the wrong size"};
  }
  return std::move(*key);
}

}  // namespace

bool IsProtected(std::string_view data) {
  // substr stops at the end of shorter data, which then simply compares unequal.
  return data.substr(0, kProtectedHeader.size()) == kProtectedHeader;
}

Result<std::string> Protect(std::string_view plain) {
  Result<Key> key = UserKey();
  if (!key) return Error{key.error()};
  std::string sealed(kProtectedHeader);
  // Five bytes of plain text give 8 + 24 + 16 + 5 = 53. The full size is set before `nonce` is
  // taken, since a later resize could move the buffer under it.
  sealed.resize(kProtectedHeader.size() + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                plain.size());
  auto* nonce = reinterpret_cast<unsigned char*>(sealed.data() + kProtectedHeader.size());
  // Each call needs a fresh nonce: using one twice with the same key would reveal how the two
  // texts relate.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                        reinterpret_cast<const unsigned char*>(key->data()));
  sodium_memzero(key->data(), key->size());
  return sealed;
}

Result<std::string> Unprotect(std::string_view sealed) {
  constexpr size_t kOverhead =
      kProtectedHeader.size() + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  // The smallest form is 48 bytes, an empty text. Anything shorter would make the size of `plain`
  // below wrap around.
  if (!IsProtected(sealed) || sealed.size() < kOverhead) return Error{"not a protected form"};
  Result<Key> key = UserKey();
  if (!key) return Error{key.error()};
  const auto* nonce =
      reinterpret_cast<const unsigned char*>(sealed.data() + kProtectedHeader.size());
  const unsigned char* box = nonce + crypto_secretbox_NONCEBYTES;
  size_t box_size = sealed.size() - kProtectedHeader.size() - crypto_secretbox_NONCEBYTES;
  std::string plain(box_size - crypto_secretbox_MACBYTES, '\0');
  int failed =
      crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box, box_size,
                                 nonce, reinterpret_cast<const unsigned char*>(key->data()));
  sodium_memzero(key->data(), key->size());
  // The tag is checked before decryption, so a wrong key and a changed byte end alike, with no
  // partial text returned.
  if (failed != 0) return Error{"the protected form does not open with this user's key"};
  return plain;
}

bool VerifySignature(std::string_view message, std::string_view signature,
                     std::string_view public_key) {
  // libsodium reads a fixed 64 and 32 bytes through bare pointers, so shorter views must be turned
  // away first.
  if (signature.size() != kSignatureBytes || public_key.size() != kPublicKeyBytes) return false;
  if (sodium_init() < 0) return false;
  return crypto_sign_verify_detached(
             reinterpret_cast<const unsigned char*>(signature.data()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
             reinterpret_cast<const unsigned char*>(public_key.data())) == 0;
}

}  // namespace platform::crypto
