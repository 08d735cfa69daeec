/*
 * Converts page texts to numbers, bounded fields and variable contents, and looks up and draws
 * panel styles. FindPanelStyle comes before AddStyledBorder, which needs both the style and the
 * package it yields.
 */
#include "sxpbrowser/elements/element_support.h"

#include <cstdint>
#include <cstring>

#include "host/engine.h"
#include "sxpbrowser/library.h"
#include "sxpbrowser/page_data.h"
#include "sxpbrowser/pages/frame_schedule.h"
#include "sxpbrowser/pages/placement.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Digits from `text` on, accumulated with wrap-around at 64 bits; the caller narrows.
std::uint64_t ReadDigits(const char* text) {
  std::uint64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
  return value;
}

}  // namespace

int ReadDecimal(const char* text) {
  while (IsBlank(*text)) ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  std::uint64_t value = ReadDigits(text);
  // Negated as unsigned, where wrapping is defined: "-5" becomes 2^64 - 5, which the cast turns
  // back into -5.
  return Wrap32(static_cast<std::int64_t>(negative ? 0 - value : value));
}

// A minus sign is not skipped, so "-5" gives 0.
unsigned ReadUnsignedDecimal(const char* text) {
  while (IsBlank(*text)) ++text;
  if (*text == '+') ++text;
  return static_cast<unsigned>(ReadDigits(text));
}

void CopyCut(char* field, std::size_t size, const char* text) {
  // Without this, size - 1 would wrap to a huge limit.
  if (size == 0) return;
  std::size_t length = std::strlen(text);
  if (length > size - 1) length = size - 1;
  std::memcpy(field, text, length);
  field[length] = '\0';
}

// Acts only on a change, so a caller that repeats the same text every frame routes its command
// once.
void PublishToVariable(Browser* browser, const char* name, const char* command, const char* text) {
  ZepPage* page = browser->CurrentPage();
  if (page == nullptr) return;
  int capacity = 0;
  char* value = FindVariableBuffer(page, name, &capacity);
  if (value == nullptr || capacity < 1) return;
  // Compared as it would be stored, so a text longer than the buffer is not written again
  // every frame.
  std::size_t length = std::strlen(text);
  // What CopyCut would keep: a capacity of 8 and a text of 10 characters give 7.
  std::size_t kept = length < static_cast<std::size_t>(capacity) ? length : capacity - 1;
  // The terminator test matters when the text gets shorter: "abc" matches the start of a stored
  // "abcd" but must still be written.
  if (std::strncmp(value, text, kept) == 0 && value[kept] == '\0') return;
  CopyCut(value, static_cast<std::size_t>(capacity), text);
  NoteVariableWritten(page, value);
  // Routed last, so the variable already holds the new text when the request is handled.
  if (command[0] != '\0') RouteRequest(browser, command, true);
}

int SkinBorderPackage() {
  return CurPalette != 0 ? g_BorderSprites2 : g_BorderSprites0;
}

const PanelStyle* FindPanelStyle(Browser* browser, ZepPage* page, int index, int* package) {
  // This return and the next leave *package unset; a failed load sets it to -1. The style returned
  // on success points into the page.
  if (index < 0 || index > 15) return nullptr;
  const PanelStyle& style = page->panelStyles[index];
  if (style.picture[0] == '\0') return nullptr;
  *package = browser->LoadPicture(style.picture);
  return *package == -1 ? nullptr : &style;
}

CustomBorder* AddStyledBorder(DialogsSystem* set, int x0, int y0, int x1, int y1,
                              const PanelStyle& style, int package) {
  return set->addCustomBorder(x0, y0, x1, y1, package, style.numbers, style.numbers,
                              style.numbers[8], style.numbers[9]);
}

}  // namespace sxpbrowser
