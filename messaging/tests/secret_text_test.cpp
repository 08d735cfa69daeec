#include "messaging/secret_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace messaging {
namespace {

const std::vector<std::string> kSecrets = {"Pw-9f3k2m8x", "key5", "ab"};

TEST(SecretText, AnySixCharactersInARowOfASecretAreFound) {
  const struct {
    const char* text;
    bool holds;
  } cases[] = {
      {"x Pw-9f3k2m8x y", true},  // whole
      {"Pw-9f3", true},           // its start
      {"3k2m8x", true},           // its end
      {"..9f3k2m..", true},       // its middle
      {"Pw-9f 3k2m8", false},     // five, a blank, five
      {"f3k2m", false},           // five in a row
      {"my key5!", true},         // a short secret, whole
      {"key", false},             //   part of it
      {"ab", true},               // a very short one only as the whole text
      {"abc", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HoldsSecret(c.text, kSecrets), c.holds) << c.text;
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
      {"key5 ab", "*** ab"},
      {"ab", "***"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    MaskSecrets(text, kSecrets);
    EXPECT_EQ(text, c.masked) << c.text;
  }
}

}  // namespace
}  // namespace messaging
