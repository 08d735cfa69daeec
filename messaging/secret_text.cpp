#include "messaging/secret_text.h"

#include <cstdint>

namespace messaging {
namespace {

// What a run of a secret is made of: its characters' kinds, so as to know the smallest alphabet
// of everyday text that could hold it.
struct Alphabet {
  bool digits = false;
  bool hex_lower = false;  // a-f
  bool lower = false;      // g-z
  bool hex_upper = false;  // A-F
  bool upper = false;      // G-Z
  bool other = false;      // punctuation, blanks, control and non-ASCII bytes

  void Add(char c) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c >= 'a' && c <= 'f') {
      hex_lower = true;
    } else if (c >= 'g' && c <= 'z') {
      lower = true;
    } else if (c >= 'A' && c <= 'F') {
      hex_upper = true;
    } else if (c >= 'G' && c <= 'Z') {
      upper = true;
    } else {
      other = true;
    }
  }

  std::uint64_t Size() const {
    if (other) return 95;  // printable ASCII
    const bool any_lower = hex_lower || lower;
    const bool any_upper = hex_upper || upper;
    if (any_lower && any_upper) return digits ? 62 : 52;
    if (lower || upper) return digits ? 36 : 26;
    if (any_lower || any_upper) return 16;  // hexadecimal digits
    return 10;
  }
};

// As many texts as kSecretRun characters of one case's letters and digits can spell.
constexpr std::uint64_t kRunChoices = 36ull * 36 * 36 * 36 * 36 * 36;

// True when `length` characters of the alphabet spell at least kRunChoices texts.
bool UnlikelyByChance(const Alphabet& alphabet, std::size_t length) {
  if (length < kSecretRun) return false;
  std::uint64_t choices = 1;
  for (std::size_t i = 0; i < length && choices < kRunChoices; ++i) choices *= alphabet.Size();
  return choices >= kRunChoices;
}

// Marks in `covered` every character of `text` that lies in an occurrence of a run of `secret`
// that counts, or in the whole text when it is the secret. True when something was marked; with
// no `covered`, stops at the first.
bool Cover(std::string_view text, std::string_view secret, std::vector<bool>* covered) {
  bool found = false;
  auto mark = [&](std::size_t at, std::size_t length) {
    found = true;
    if (covered == nullptr) return;
    for (std::size_t i = at; i < at + length; ++i) (*covered)[i] = true;
  };
  auto mark_each = [&](std::string_view piece) {
    for (std::size_t at = text.find(piece); at != std::string_view::npos;
         at = text.find(piece, at + 1)) {
      mark(at, piece.size());
      if (covered == nullptr) return;
    }
  };
  if (text == secret) {
    mark(0, text.size());
    return true;
  }
  // From each start, the shortest run that counts: a longer run holds it, and a run that reaches
  // the secret's end without counting means no later start has one either.
  bool any_run = false;
  for (std::size_t start = 0; start < secret.size(); ++start) {
    Alphabet alphabet;
    std::size_t end = start;
    while (end < secret.size()) {
      alphabet.Add(secret[end++]);
      if (UnlikelyByChance(alphabet, end - start)) break;
    }
    if (!UnlikelyByChance(alphabet, end - start)) break;
    any_run = true;
    mark_each(secret.substr(start, end - start));
    if (found && covered == nullptr) return true;
  }
  // The whole secret too, so that an occurrence is masked to its last character.
  if (any_run && covered != nullptr) mark_each(secret);
  return found;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(text[i + 1]) << 4 | HexValue(text[i + 2]));
      i += 2;
    } else if (text[i] == '+') {
      decoded += ' ';
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

}  // namespace

bool HoldsSecret(std::string_view text, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    if (!secret.empty() && Cover(text, secret, nullptr)) return true;
  }
  return false;
}

bool AddressHoldsSecret(std::string_view address, const std::vector<std::string>& secrets) {
  return HoldsSecret(address, secrets) || HoldsSecret(PercentDecoded(address), secrets);
}

void MaskSecrets(std::string& text, const std::vector<std::string>& secrets) {
  std::vector<bool> covered(text.size(), false);
  bool any = false;
  for (const std::string& secret : secrets) {
    if (!secret.empty()) any = Cover(text, secret, &covered) || any;
  }
  if (!any) return;
  std::string masked;
  masked.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!covered[i]) {
      masked += text[i];
    } else if (i == 0 || !covered[i - 1]) {
      masked += kSecretMask;
    }
  }
  text = std::move(masked);
}

std::string MaskAccountPassword(std::string_view account) {
  const std::size_t colon = account.find(':');
  const std::size_t at = account.find('@', colon == std::string_view::npos ? 0 : colon);
  if (colon == std::string_view::npos || at == std::string_view::npos) return kSecretMask;
  return std::string(account.substr(0, colon + 1)) + kSecretMask + std::string(account.substr(at));
}

}  // namespace messaging
