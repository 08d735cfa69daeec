#include "messaging/secret_text.h"

namespace messaging {
namespace {

// Marks in `covered` every character of `text` that lies in an occurrence of `secret` (a long
// one: in a run of kSecretRun of its characters). True when something was marked.
bool Cover(std::string_view text, std::string_view secret, std::vector<bool>* covered) {
  bool found = false;
  auto mark = [&](std::size_t at, std::size_t length) {
    found = true;
    if (covered == nullptr) return;
    for (std::size_t i = at; i < at + length; ++i) (*covered)[i] = true;
  };
  if (secret.size() < kMinSecretSearch) {
    if (text == secret) mark(0, text.size());
    return found;
  }
  // Every run of kSecretRun is a window of the secret; a longer run is a chain of overlapping
  // windows, so marking each window's occurrences marks every run whole.
  const std::size_t window = secret.size() < kSecretRun ? secret.size() : kSecretRun;
  for (std::size_t start = 0; start + window <= secret.size(); ++start) {
    const std::string_view piece = secret.substr(start, window);
    for (std::size_t at = text.find(piece); at != std::string_view::npos;
         at = text.find(piece, at + 1)) {
      mark(at, window);
      if (covered == nullptr) return true;
    }
  }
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
