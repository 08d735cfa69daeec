#include "sxpbrowser/elements/label_format.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace sxpbrowser {
namespace {

constexpr int kMaxDigits = 3;  // width and precision: a label is at most 511 characters anyway

bool IsFlag(char c) {
  return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads up to kMaxDigits digits; false when more follow.
bool ReadDigits(const char** p) {
  int count = 0;
  while (IsDigit(**p)) {
    if (++count > kMaxDigits) return false;
    ++*p;
  }
  return true;
}

// One conversion at `start` ("%"): appends its text and returns the character behind it, or
// null when it is not one this formatter takes.
const char* Convert(const char* start, const std::int32_t* values, int* next, std::string* out) {
  const char* p = start + 1;
  std::string spec = "%";
  while (IsFlag(*p)) spec += *p++;
  const char* width = p;
  if (!ReadDigits(&p)) return nullptr;
  spec.append(width, p);
  if (*p == '.') {
    const char* precision = ++p;
    if (!ReadDigits(&p)) return nullptr;
    spec += '.';
    spec.append(precision, p);
  }
  while (*p == 'h' || *p == 'l') ++p;  // every value is 32 bits
  const char conversion = *p;
  if (std::strchr("diuxXoc", conversion) == nullptr || conversion == '\0') return nullptr;
  spec += conversion;
  const std::int32_t value = *next < kLabelValues ? values[*next] : 0;
  ++*next;
  char text[1024];  // a width and a precision of 999 at most
  if (conversion == 'd' || conversion == 'i' || conversion == 'c') {
    std::snprintf(text, sizeof text, spec.c_str(), static_cast<int>(value));
  } else {
    std::snprintf(text, sizeof text, spec.c_str(), static_cast<unsigned>(value));
  }
  out->append(text);
  return p + 1;
}

}  // namespace

void FormatLabel(char* out, std::size_t size, const char* format,
                 const std::int32_t values[kLabelValues]) {
  if (size == 0) return;
  std::string text;
  int next = 0;
  for (const char* p = format; *p != '\0' && text.size() < size;) {
    if (p[0] == '%' && p[1] == '%') {
      text += '%';
      p += 2;
      continue;
    }
    if (*p == '%') {
      if (const char* behind = Convert(p, values, &next, &text)) {
        p = behind;
        continue;
      }
    }
    text += *p++;
  }
  const std::size_t length = text.size() < size ? text.size() : size - 1;
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

}  // namespace sxpbrowser
