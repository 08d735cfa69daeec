/*
 * Collects the texts of one element line in two host heap arrays, each text in a terminated block
 * of its own. Empty has to run before the first add, because Append grows whatever pointer and
 * count the fields hold; FreeAll brings both lists back to null and 0.
 */
#include "sxpbrowser/elements/element_params.h"

#include <cstring>

#include "host/heap.h"

namespace sxpbrowser {
namespace {

// `length` excludes the terminator and `text` need not have one, so a slice of a longer line can
// be passed.
void Append(char*** texts, int* count, const char* text, int length) {
  *texts = static_cast<char**>(_ExRealloc(*texts, (*count + 1) * static_cast<int>(sizeof(char*))));
  char* copy = static_cast<char*>(_ExMalloc(length + 1));
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  (*texts)[(*count)++] = copy;
}

void FreeTexts(char*** texts, int* count) {
  for (int i = 0; i < *count; ++i) _ExFree((*texts)[i]);
  _ExFree(*texts);
  *texts = nullptr;
  *count = 0;
}

}  // namespace

void ElementParams::Empty() {
  std::memset(this, 0, sizeof *this);
}

void ElementParams::AddCommand(const char* text, int length) {
  Append(&commands, &commandCount, text, length);
}

void ElementParams::AddString(const char* text, int length) {
  Append(&strings, &stringCount, text, length);
}

void ElementParams::FreeCommands() {
  FreeTexts(&commands, &commandCount);
}
void ElementParams::FreeStrings() {
  FreeTexts(&strings, &stringCount);
}

void ElementParams::FreeAll() {
  FreeCommands();
  FreeStrings();
}

}  // namespace sxpbrowser
