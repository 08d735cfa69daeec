// The element registry: the 34 element kinds of the page language, each with the parameter
// groups its lines carry, the alignment text handed to its create function, and the create
// function that builds its widgets.
//
// One array from the host heap, built once by BuildElementRegistry (InitSXP) before any page
// is parsed and given back by FreeElementRegistry when the library detaches: the host heap
// outlives the library. Host thread only.
#pragma once

#include <cstdint>

#include "sxpbrowser/browser.h"

namespace sxpbrowser {

struct PageBox;

// ElementType::groups
enum : std::uint8_t {
  NameGroup = 1,     // an optional "[%name]" right behind the tag
  PlaceGroup = 2,    // "%box[placement]"
  CommandGroup = 4,  // "{command}{command}"
  StringGroup = 8,   // strings separated by commas, quoted or not
};

// Builds one element's widgets. `box` is the box named by the line's placement, or null for a
// kind without PlaceGroup; the four coordinates hold the placed rectangle and may be changed
// to the rectangle really used. The texts belong to the parser and are freed after the call.
// The result is not used.
using ElementCreateFn = bool (*)(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                                 int commandCount, char** commands, int stringCount, char** strings,
                                 const char* align);

struct ElementType {
  char tag[16];         // with its "#", case-sensitive
  std::uint8_t groups;  // NameGroup | PlaceGroup | CommandGroup | StringGroup
  char align[32];       // "l", "c", "r", "1" or empty
  ElementCreateFn create;
};

extern ElementType* g_ElementTypes;  // the registry, in table order; null until built
extern int g_ElementTypeCount;

// Fills the registry with the 34 kinds; a second call changes nothing.
void BuildElementRegistry();
// Frees the registry; the next BuildElementRegistry fills it again.
void FreeElementRegistry();

// The first registry entry whose tag equals `tag` ("#" included), or null.
const ElementType* FindElementType(const char* tag);

}  // namespace sxpbrowser
