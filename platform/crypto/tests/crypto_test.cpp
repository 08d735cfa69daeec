/*
 * Runs sealing, opening and signature checks against the real libsodium. The fixture points the
 * root at a temporary directory, where the first Protect makes a key; the tests then change the
 * sealed form, the key file or its mode and expect a refusal. The signature test needs no root and
 * makes its own key pair.
 */
#include "platform/crypto.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>

#include "platform/testing.h"

namespace platform::crypto {
namespace {

namespace fs = std::filesystem;

class CryptoTest : public ::testing::Test {
 protected:
  // Must stay above env_, whose initializer reads its path.
  platform::testing::TempDir root_;
  platform::testing::ScopedEnv env_{"CASTELLAN_ROOT", root_.path().string()};
};

TEST_F(CryptoTest, RoundTripWithPrivateKeyFileAndNoPlainTextInSealedForm) {
  // The explicit length keeps the zero bytes; without it the string would end after 11 characters.
  std::string plain("ftp.example\0user\0secret", 23);
  Result<std::string> sealed = Protect(plain);
  ASSERT_TRUE(sealed) << sealed.error();
  EXPECT_TRUE(IsProtected(*sealed));
  EXPECT_EQ(sealed->find("secret"), std::string::npos);
  Result<std::string> opened = Unprotect(*sealed);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(*opened, plain);

  fs::perms perms = fs::status(root_ / "protect.key").permissions();
  EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST_F(CryptoTest, ChangedOrForeignFormsAreRefused) {
  Result<std::string> sealed = Protect("value");
  ASSERT_TRUE(sealed);
  std::string changed = *sealed;
  // The tag sits before the encrypted text, so this flips a bit of the text's last byte.
  changed.back() ^= 1;
  EXPECT_FALSE(Unprotect(changed));
  // Twenty bytes still hold the whole header, so the size check is what refuses them.
  EXPECT_FALSE(Unprotect(sealed->substr(0, 20)));
  EXPECT_FALSE(Unprotect("plain cookie text"));
  EXPECT_FALSE(IsProtected("plain cookie text"));

  fs::remove(root_ / "protect.key");  // another user's key: the old form no longer opens
  // Unprotect makes a new key here, so the failure comes from the tag and not from a missing file.
  EXPECT_FALSE(Unprotect(*sealed));
}

TEST_F(CryptoTest, KeyFileReadableByOthersIsRefused) {
  ASSERT_TRUE(Protect("x"));
  fs::permissions(root_ / "protect.key", fs::perms::group_read, fs::perm_options::add);
  // The existing file is refused, not replaced by a new key.
  EXPECT_FALSE(Protect("x"));
}

// A signature holds for its own message and key only, whatever is changed.
TEST(VerifySignature, OnlyTheSignedBytesAndKeyPass) {
  // Key generation below comes before any call that would start the library; the result is 1 if an
  // earlier test already did.
  ASSERT_GE(sodium_init(), 0);
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES], secret_key[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(public_key, secret_key);
  const std::string message = "package bytes";
  std::string signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       secret_key);
  const std::string key(reinterpret_cast<char*>(public_key), sizeof public_key);
  EXPECT_TRUE(VerifySignature(message, signature, key));
  std::string other_key = key;
  other_key[0] ^= 1;
  std::string changed = message;
  changed.back() ^= 1;
  EXPECT_FALSE(VerifySignature(changed, signature, key));
  EXPECT_FALSE(VerifySignature(message, signature, other_key));
  EXPECT_FALSE(VerifySignature(message, signature.substr(1), key));
  EXPECT_FALSE(VerifySignature(message, signature, key.substr(1)));
}

}  // namespace
}  // namespace platform::crypto
