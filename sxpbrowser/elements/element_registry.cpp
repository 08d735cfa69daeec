// The table of the 34 element kinds. Kinds sharing a create function differ only in their
// alignment text: #txt/#ctxt/#rtxt, #pix/#cpix, #label/#clabel.
#include "sxpbrowser/elements/element_registry.h"

#include <cstring>

#include "host/heap.h"
#include "sxpbrowser/elements/element_btn.h"
#include "sxpbrowser/elements/element_cbb.h"
#include "sxpbrowser/elements/element_chk.h"
#include "sxpbrowser/elements/element_dbtbl.h"
#include "sxpbrowser/elements/element_def_gp_btn.h"
#include "sxpbrowser/elements/element_edit.h"
#include "sxpbrowser/elements/element_fbrowse.h"
#include "sxpbrowser/elements/element_ftxt.h"
#include "sxpbrowser/elements/element_getf.h"
#include "sxpbrowser/elements/element_gpbtn.h"
#include "sxpbrowser/elements/element_hint.h"
#include "sxpbrowser/elements/element_hintparam.h"
#include "sxpbrowser/elements/element_label.h"
#include "sxpbrowser/elements/element_map.h"
#include "sxpbrowser/elements/element_nfont.h"
#include "sxpbrowser/elements/element_pan.h"
#include "sxpbrowser/elements/element_ping.h"
#include "sxpbrowser/elements/element_pix.h"
#include "sxpbrowser/elements/element_placeholder.h"
#include "sxpbrowser/elements/element_poly.h"
#include "sxpbrowser/elements/element_stbl.h"
#include "sxpbrowser/elements/element_text.h"
#include "sxpbrowser/elements/element_time.h"
#include "sxpbrowser/elements/element_ubtn.h"

namespace sxpbrowser {

ElementType* g_ElementTypes = nullptr;
// Is 0 whenever the array is null, so a lookup before the build or after the free finds nothing
// instead of reading through the null pointer.
int g_ElementTypeCount = 0;

namespace {

constexpr std::uint8_t kAll = NameGroup | PlaceGroup | CommandGroup | StringGroup;

// One row of the constant table that BuildElementRegistry copies to the heap; the strings are
// pointers here but fixed arrays in ElementType.
struct Entry {
  const char* tag;
  std::uint8_t groups;
  const char* align;
  ElementCreateFn create;
};

// A row without PlaceGroup makes its create function run with a null box. The alignment text is a
// code agreed between the row and its create function: CreatePicture centres on "1", so "c" would
// have no effect there.
const Entry kEntries[] = {
    {"#txt", kAll, "l", CreateText},
    {"#ctxt", kAll, "c", CreateText},
    {"#rtxt", kAll, "r", CreateText},
    {"#edit", kAll, "", CreateEdit},
    {"#cbb", kAll, "", CreateCombo},
    {"#poly", NameGroup | PlaceGroup | StringGroup, "", CreatePolyline},
    {"#btn", kAll, "", CreateButton},
    {"#chk", kAll, "", CreateCheck},
    {"#rad", kAll, "", CreateRadio},
    {"#pan", NameGroup | PlaceGroup | StringGroup, "", CreatePanel},
    {"#sort", kAll, "", CreateSort},
    {"#stbl", kAll, "", CreateStaticTable},
    {"#sbtn", kAll, "", CreateSpriteButton},
    {"#DBTBL", kAll, "", DbTable_Create},
    {"#pix", kAll, "", CreatePicture},
    {"#ubtn", kAll, "", CreateSpriteTextButton},
    {"#cbb2", kAll, "", CreateCombo2},
    {"#gpbtn", kAll, "", CreateStyledButton},
    {"#def_gp_btn", StringGroup, "", DefineButtonStyle},
    {"#cpix", kAll, "1", CreatePicture},
    {"#apan", kAll, "", CreateCaptionPanel},
    {"#hint", StringGroup, "", CreateHint},
    {"#hintparam", PlaceGroup | StringGroup, "", CreateHintParam},
    {"#time", StringGroup, "", CreateTimer},
    {"#map", NameGroup | PlaceGroup | CommandGroup, "", CreateMap},
    {"#getf", StringGroup, "", CreateGetFile},
    {"#ftxt", NameGroup | PlaceGroup | StringGroup, "", CreateFileText},
    {"#murl", StringGroup, "", CreateMapLink},
    {"#uurl", StringGroup, "", CreateMapLinks},
    {"#fbrowse", CommandGroup | StringGroup, "", FileBrowser_Create},
    {"#ping", NameGroup | PlaceGroup | StringGroup, "", CreatePing},
    {"#nfont", StringGroup, "", CreateNamedFont},
    {"#label", PlaceGroup | CommandGroup | StringGroup, "", CreateLabel},
    {"#clabel", PlaceGroup | CommandGroup | StringGroup, "c", CreateLabel},
};

}  // namespace

// Fills a local array first and sets the two globals last, so the registry becomes visible only
// when every row is complete.
void BuildElementRegistry() {
  // A non-null pointer marks the registry as built. Building again would leak the first array and
  // leave pointers from FindElementType aimed at the old one.
  if (g_ElementTypes != nullptr) return;
  constexpr int kCount = sizeof kEntries / sizeof kEntries[0];
  auto* types = static_cast<ElementType*>(_ExMalloc(kCount * sizeof(ElementType)));
  // Clears the tails of the tag and alignment fields too, which strcpy leaves alone behind the
  // terminator.
  std::memset(types, 0, kCount * sizeof(ElementType));
  for (int i = 0; i < kCount; ++i) {
    // The copy is not bounded, so a new row must keep its tag to 15 characters and its alignment
    // to 31. The longest tag now, "#def_gp_btn", takes 12 of the 16 bytes with its terminator.
    std::strcpy(types[i].tag, kEntries[i].tag);
    types[i].groups = kEntries[i].groups;
    std::strcpy(types[i].align, kEntries[i].align);
    types[i].create = kEntries[i].create;
  }
  g_ElementTypes = types;
  g_ElementTypeCount = kCount;
}

// Resetting the pointer is what lets a later BuildElementRegistry run again. Entries handed out by
// FindElementType are invalid from here on.
void FreeElementRegistry() {
  _ExFree(g_ElementTypes);
  g_ElementTypes = nullptr;
  g_ElementTypeCount = 0;
}

// Compares whole tags, so "#cbb" and "#cbb2" stay distinct and "#dbtbl" does not find "#DBTBL".
// The result points into the registry and must not be kept past FreeElementRegistry.
const ElementType* FindElementType(const char* tag) {
  for (int i = 0; i < g_ElementTypeCount; ++i) {
    if (std::strcmp(g_ElementTypes[i].tag, tag) == 0) return &g_ElementTypes[i];
  }
  return nullptr;
}

}  // namespace sxpbrowser
