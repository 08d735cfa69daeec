// Placement lists, their expressions and the number reader.
#include "sxpbrowser/pages/placement.h"

#include <cstdint>
#include <cstring>

#include "sxpbrowser/pages/page_box.h"

namespace sxpbrowser {
namespace {

// Rounds toward minus infinity, as the halving of a width or a middle must.
int HalfDown(std::int64_t value) {
  // For -3 this gives -((3 + 1) / 2) = -2, where plain division would give -1. The argument is 64
  // bits wide so that the sum of two edges arrives here without overflowing.
  return static_cast<int>(value >= 0 ? value / 2 : -((-value + 1) / 2));
}

bool EndsExpression(char c) {
  return c == '\0' || c == ',' || c == ')' || c == ']';
}

// Stops at the signs as well, so "%title+4" looks up "%title" and leaves "+4" to the expression.
bool EndsReference(char c) {
  return c == '\0' || c == ',' || c == ']' || c == ')' || c == '+' || c == '-' || c == '[' ||
         c == '(';
}

// Names are at most 14 characters with their "%"; a reference that long is never looked up.
constexpr int kMaxLookedUpName = 14;

enum class Axis { Horizontal, Vertical };

// Works from left to right on one running value. Edge letters, "C" and references replace the
// value; a number is added or subtracted by the last sign seen, and with no sign yet it counts
// from low. Between 100 and 300, "50%" gives 100 + 100 = 200 and "C-10" gives 200 - 10 = 190. A
// leading sign counts from 0, so "-10" gives -10.
int ParseExpression(const char** cursor, int low, int high, const PageBox* box, Axis axis) {
  const char* start = *cursor;
  const char* p = start;
  const char low_key = axis == Axis::Horizontal ? 'L' : 'U';
  const char high_key = axis == Axis::Horizontal ? 'R' : 'D';
  enum { kNone, kPlus, kMinus } mode = kNone;
  int value = 0;
  while (!EndsExpression(*p)) {
    if (*p == '%') {
      const char* name_end = p + 1;
      while (!EndsReference(*name_end)) ++name_end;
      std::size_t length = name_end - p;
      // The strict bound leaves room for the NUL in name. A reference that is too long or not
      // found keeps the value reached so far.
      if (length < kMaxLookedUpName && box != nullptr) {
        char name[kMaxLookedUpName];
        std::memcpy(name, p, length);
        name[length] = '\0';
        if (const PlacedElement* element = FindPlaced(box, name)) {
          value = axis == Axis::Horizontal ? element->x1 : element->y1;
        }
      }
      p = name_end;
    } else if (*p == low_key) {
      value = low;
      ++p;
    } else if (*p == high_key) {
      value = high;
      ++p;
    } else if (*p == 'C') {
      value = HalfDown(static_cast<std::int64_t>(low) + high);
      ++p;
    } else if (*p == '+') {
      mode = kPlus;
      ++p;
    } else if (*p == '-') {
      mode = kMinus;
      ++p;
    } else {
      int used = 0;
      int number = ParseNumber(p, &used, Wrap32(static_cast<std::int64_t>(high) - low));
      // A character that starts no term voids the whole expression: the cursor goes back to its
      // start and the result is 0, whatever was read before.
      if (used == 0) {
        *cursor = start;
        return 0;
      }
      if (mode == kPlus) {
        value = Wrap32(static_cast<std::int64_t>(value) + number);
      } else if (mode == kMinus) {
        value = Wrap32(static_cast<std::int64_t>(value) - number);
      } else {
        value = Wrap32(static_cast<std::int64_t>(low) + number);
      }
      p += used;
    }
  }
  *cursor = p;
  return value;
}

// The key at `p` ("x:", "x1:", ...) and its length, or 0 when none starts there.
int MatchKey(const char* p, const char* key) {
  std::size_t length = std::strlen(key);
  return std::strncmp(p, key, length) == 0 ? static_cast<int>(length) : 0;
}

}  // namespace

int ParseNumber(const char* text, int* used, int base) {
  const char* p = text;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  std::uint32_t number = 0;  // wraps like the 32-bit original instead of overflowing
  while (*p >= '0' && *p <= '9') {
    number = number * 10u + static_cast<std::uint32_t>(*p - '0');
    ++p;
  }
  // Narrowed to 32 bits before the percentage, so that the product with the 32-bit base fits 64
  // bits. "50%" with a base of 200 gives 50 * 200 / 100 = 100 and 3 characters used.
  std::int64_t value = static_cast<std::int32_t>(number);
  if (*p == '%') {
    value = value * base / 100;
    ++p;
  }
  if (negative) value = -value;
  *used = static_cast<int>(p - text);
  return Wrap32(value);
}

int ParseHorizontal(const char** cursor, int left, int right, const PageBox* box) {
  return ParseExpression(cursor, left, right, box, Axis::Horizontal);
}

int ParseVertical(const char** cursor, int top, int bottom, const PageBox* box) {
  return ParseExpression(cursor, top, bottom, box, Axis::Vertical);
}

// Edges change only when two keys that fix them together are given: a lone "x:", or "x1:" with
// just "w:", leaves the horizontal edges as they came.
void ParsePlacement(const char** cursor, int* x0, int* y0, int* x1, int* y1, const PageBox* box) {
  const int left = *x0, right = *x1, top = *y0, bottom = *y1;
  const int width = Wrap32(static_cast<std::int64_t>(right) - left);
  const int height = Wrap32(static_cast<std::int64_t>(bottom) - top);
  struct Value {
    int value = 0;
    bool given = false;
  };
  Value x, x1v, xc, y, y1v, yc, w, h;
  struct Key {
    const char* text;
    Value* target;
    bool horizontal;
    bool size;  // w and h count from 0 up to the box's width or height
  };
  // The colon is part of each key, so "x:" cannot match the start of "x1:" and the order of the
  // table does not matter.
  const Key keys[] = {
      {"x:", &x, true, false},  {"x1:", &x1v, true, false},  {"xc:", &xc, true, false},
      {"y:", &y, false, false}, {"y1:", &y1v, false, false}, {"yc:", &yc, false, false},
      {"w:", &w, true, true},   {"h:", &h, false, true},
  };
  const char* p = *cursor;
  while (*p != '\0' && *p != ')' && *p != ']' && *p != '}') {
    const Key* key = nullptr;
    int length = 0;
    for (const Key& candidate : keys) {
      length = MatchKey(p, candidate.text);
      if (length != 0) {
        key = &candidate;
        break;
      }
    }
    if (key == nullptr) {
      ++p;
      continue;
    }
    // Passing the key first keeps the loop advancing even when its expression fails and puts the
    // cursor back.
    p += length;
    if (key->horizontal) {
      // With edges 100 and 300, "x:50%" is 200 but "w:50%" is 100, as sizes are measured from 0.
      key->target->value =
          key->size ? ParseHorizontal(&p, 0, width, box) : ParseHorizontal(&p, left, right, box);
    } else {
      key->target->value =
          key->size ? ParseVertical(&p, 0, height, box) : ParseVertical(&p, top, bottom, box);
    }
    key->target->given = true;
  }
  *cursor = p;

  using I = std::int64_t;
  // Later rules overwrite earlier ones, so their order decides when three keys are given: beside
  // "x:", "w:" wins over "x1:", whereas beside "y:", "y1:" wins over "h:".
  if (x.given && x1v.given) *x0 = x.value, *x1 = x1v.value;
  if (x.given && w.given) *x0 = x.value, *x1 = Wrap32(I{x.value} + w.value);
  // "xc:50,w:21" gives 50 - 10 = 40 and 40 + 21 = 61.
  if (xc.given && w.given) {
    *x0 = Wrap32(I{xc.value} - HalfDown(w.value));
    *x1 = Wrap32(I{*x0} + w.value);
  }
  if (x.given && xc.given) *x0 = x.value, *x1 = Wrap32(2 * I{xc.value} - x.value);
  if (x1v.given && xc.given) *x0 = Wrap32(2 * I{xc.value} - x1v.value), *x1 = x1v.value;
  if (y.given && h.given) *y0 = y.value, *y1 = Wrap32(I{y.value} + h.value);
  if (y.given && y1v.given) *y0 = y.value, *y1 = y1v.value;
  if (yc.given && h.given) {
    *y0 = Wrap32(I{yc.value} - HalfDown(h.value));
    *y1 = Wrap32(I{*y0} + h.value);
  }
  if (y.given && yc.given) *y0 = y.value, *y1 = Wrap32(2 * I{yc.value} - y.value);
  if (y1v.given && yc.given) *y0 = Wrap32(2 * I{yc.value} - y1v.value), *y1 = y1v.value;
}

}  // namespace sxpbrowser
