#include "messaging/secret_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace messaging {
namespace {

const std::vector<std::string> kSecrets = {"Pw-9f3k2m8x", "key5", "ab", "20241218", "3f9a2c7b1e"};

TEST(SecretText, RunsOfASecretAreFoundOnlyWhereTheyCannotBeChance) {
  const struct {
    const char* text;
    bool holds;
  } cases[] = {
      {"x Pw-9f3k2m8x y", true},  // whole
      {"Pw-9f3", true},           // six from its start
      {"3k2m8x", true},           // its end
      {"..9f3k2m..", true},       // its middle
      {"Pw-9f 3k2m8", false},     // five, a blank, five
      {"f3k2m", false},           // five in a row
      {"key5", true},             // a short secret, as the whole text
      {"my key5!", false},        //   never inside another
      {"key", false},
      {"ab", true},
      {"abc", false},
      {"20241218", true},     // a short number likewise
      {"20241218-1", false},  //   its digits carry too little to be told from chance
      {"3f9a2c7b", true},     // eight hexadecimal digits of a hexadecimal secret
      {"x3f9a2c7b1ex", true},
      {"3f9a2c7", false},  // seven
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HoldsSecret(c.text, kSecrets), c.holds) << c.text;
}

// Everyday traffic that a page sends: digests, GUIDs, long hexadecimal texts and numbers. With
// secrets as they come (a generated password, one with a hexadecimal stretch, an FTP password,
// short, numeric and hexadecimal access keys), not one is refused; the measured counts are in the
// failure text.
TEST(SecretText, EverydayTrafficIsNeverRefused) {
  const std::vector<std::string> secrets = {"qk7rm2xv9tnw", "be4fad92kq7x", "Ftp-55xy",
                                            "2024",         "20241218",     "9f86d081884c7d6"};
  std::mt19937_64 random(20241218);  // fixed: the same texts every run
  const auto hex = [&](std::size_t length, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text(length, '0');
    for (char& c : text) c = digits[random() % 16];
    return text;
  };
  int digests = 0, guids = 0, texts = 0, numbers = 0;
  for (int i = 0; i < 100000; ++i) {
    digests += HoldsSecret(hex(64, i % 2 == 1), secrets);
    std::string guid = hex(32, i % 2 == 1);
    for (std::size_t at : {8, 13, 18, 23}) guid.insert(at, 1, '-');
    guids += HoldsSecret(guid, secrets);
    numbers += HoldsSecret(std::to_string(random() % 100000000), secrets);
  }
  for (int i = 0; i < 8; ++i) texts += HoldsSecret(hex(1 << 20, i % 2 == 1), secrets);
  EXPECT_EQ(digests, 0) << "of 100,000 SHA-256 digests";
  EXPECT_EQ(guids, 0) << "of 100,000 GUIDs";
  EXPECT_EQ(numbers, 0) << "of 100,000 numbers below 10^8";
  EXPECT_EQ(texts, 0) << "of 8 texts of 1 MiB of hexadecimal digits";
  // The same secrets are still found whole and cut.
  for (const char* leak : {"qk7rm2", "x9tnw-be4fad92k", "Ftp-55xy", "[81884c7d]"})
    EXPECT_TRUE(HoldsSecret(leak, secrets)) << leak;
}

TEST(SecretText, WebAddressesAreCheckedDecodedToo) {
  EXPECT_TRUE(AddressHoldsSecret("https://x.example/?q=%39%66%33%6B%32%6D", kSecrets));
  EXPECT_TRUE(AddressHoldsSecret("https://x.example/?q=9f3k2m", kSecrets));
  EXPECT_FALSE(AddressHoldsSecret("https://x.example/?q=%39%66%33%6B%32", kSecrets));
  EXPECT_FALSE(AddressHoldsSecret("https://x.example/%", kSecrets));
}

TEST(SecretText, MaskingCoversEveryRunWholeAndKeepsTheRest) {
  const struct {
    std::string text, masked;
  } cases[] = {
      {"user Pw-9f3k2m8x!", "user ***!"},
      {"cut 9f3k2m8 and f3k2m8x", "cut *** and ***"},
      {"five f3k2m stays", "five f3k2m stays"},
      {"key5 ab", "key5 ab"},  // short secrets only as the whole text
      {"ab", "***"},
      {"hex 3f9a2c7b1e and 9a2c7b1e", "hex *** and ***"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    MaskSecrets(text, kSecrets);
    EXPECT_EQ(text, c.masked) << c.text;
  }
}

}  // namespace
}  // namespace messaging
