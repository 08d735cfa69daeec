// Box directives, the box record and its table of placed elements.
#include "sxpbrowser/pages/page_box.h"

#include <cstdint>
#include <cstring>

#include "host/heap.h"
#include "sxpbrowser/pages/box_view.h"
#include "sxpbrowser/pages/engine_seam.h"
#include "sxpbrowser/pages/name_index.h"
#include "sxpbrowser/pages/placement.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

using I = std::int64_t;

// The rectangle `outer` less four margins.
Rect Inset(const Rect& outer, const short* margins) {
  // The margins run left, top, right, bottom: outer 10,10,110,60 with margins 4,5,6,7 gives
  // 14,15,104,53. The sums are taken in 64 bits because overflow of a signed int is undefined.
  return {Wrap32(I{outer.x0} + margins[0]), Wrap32(I{outer.y0} + margins[1]),
          Wrap32(I{outer.x1} - margins[2]), Wrap32(I{outer.y1} - margins[3])};
}

// Together with the closing NUL this fits the 16 bytes of PageBox::name.
constexpr int kMaxBoxName = 14;  // "%" included

// The box table holds pointers, the placed table the records themselves, so a PageBox keeps its
// address when its table grows and a PlacedElement may not.
const char* BoxName(const void* records, int position) {
  return static_cast<PageBox* const*>(records)[position]->name;
}

const char* PlacedName(const void* records, int position) {
  return static_cast<const PlacedElement*>(records)[position].name;
}

// The first box of a name is the one found; of placed elements, the last.
constexpr name_index::Layout kBoxes{static_cast<int>(sizeof(PageBox*)), name_index::kWholeName,
                                    false, BoxName};
constexpr name_index::Layout kPlaced{static_cast<int>(sizeof(PlacedElement)),
                                     name_index::kWholeName, true, PlacedName};

// Moves `pos` up to `count` characters on, never past the NUL that ends the source.
void Skip(const char* source, int* pos, int count) {
  for (int i = 0; i < count && source[*pos] != '\0'; ++i) ++*pos;
}

std::uint64_t g_layout_changes = 0;  // see PageLayoutChanges

// The box's name must be written before this call, since Insert indexes it. Reserve may replace
// the block, so the page's pointer is stored back before the new entry is written.
void AppendBox(ZepPage* page, PageBox* box) {
  ++g_layout_changes;
  void* block = page->boxes;
  name_index::Reserve(&block, page->boxCount, &page->boxCapacity, kBoxes);
  page->boxes = static_cast<PageBox**>(block);
  page->boxes[page->boxCount] = box;
  name_index::Insert(block, page->boxCapacity, page->boxCount++, kBoxes);
}

void MakeScrollBox(ZepPage* page, PageBox* box) {
  // Numbers 0 to 7 describe the border, 8 to 11 are the margins, 12 to 14 place the scroll bar.
  const short* s = page->sboxStyle.numbers;
  Rect& inner = box->innerRect;
  const Rect& outer = box->outerRect;
  inner = Inset(outer, s + 8);
  int picture = page->browser->LoadPicture(page->sboxStyle.picture);
  // Without a border picture the box loses its scrolling flag and gets no bar, but is still
  // clipped to the inner rectangle.
  if (picture == -1) {
    box->firstScrolled = 0;
    box->flags &= ~kBoxScrolling;
  } else {
    const int frames[8] = {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]};
    engine::AddCustomBorder(box->dialogs, outer.x0, outer.y0, outer.x1, outer.y1, picture, frames);
    engine::AddClipper(box->dialogs, 0, 0, engine::ScreenWidth() - 1, engine::ScreenHeight() - 1);
    // firstScrolled counts the fixed widgets added ahead of the content: border and screen clipper
    // make 2, a bar 3, the inner clipper 4. It ends at 3 without a bar and at 1 without a border.
    // A widget added here must be counted too.
    box->firstScrolled = 2;
    int scroll_picture = page->browser->LoadPicture(page->scrollStyle.picture);
    if (scroll_picture != -1) {
      const short* r = page->scrollStyle.numbers;
      // Both edges belong to the rectangle, hence the + 1: inner rows 20 to 119 with s[14] at 0
      // give 100.
      box->scrollBar = engine::AddScrollBar(
          box->dialogs, Wrap32(I{inner.x1} + s[12]), Wrap32(I{inner.y0} + s[13]),
          Wrap32(I{inner.y1} - inner.y0 + 1 + s[14]), scroll_picture, r[0], r[1]);
      ++box->firstScrolled;
      box->scrollOffset = 0;
    }
  }
  engine::AddClipper(box->dialogs, inner.x0, inner.y0, inner.x1, inner.y1);
  ++box->firstScrolled;
}

void MakeFramedBox(ZepPage* page, PageBox* box) {
  const short* b = page->boxStyle.numbers;
  Rect& inner = box->innerRect;
  const Rect& outer = box->outerRect;
  inner = Inset(outer, b + 8);
  int picture = page->browser->LoadPicture(page->boxStyle.picture);
  // A missing picture costs only the border; margins and clipping still apply.
  if (picture != -1) {
    const int frames[8] = {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]};
    engine::AddCustomBorder(box->dialogs, outer.x0, outer.y0, outer.x1, outer.y1, picture, frames);
  }
  engine::AddClipper(box->dialogs, inner.x0, inner.y0, inner.x1, inner.y1);
}

}  // namespace

// All checks come before the allocation and before `*pos` moves, so a refused directive changes
// nothing. For "[%menu](" read from 0, the name spans 1 to 6 and `*pos` goes to 8, where the
// placement starts.
int ReadBoxDirective(ZepPage* page, const char* source, BoxKind kind, int* pos) {
  if (source[*pos] != '[') return *pos;
  int name_start = *pos + 1;
  if (source[name_start] != '%') return name_start;
  int name_end = name_start;
  while (source[name_end] != '\0' && source[name_end] != ']') ++name_end;
  int name_length = name_end - name_start;
  if (name_length > kMaxBoxName) return name_start;
  *pos = name_end;
  Skip(source, pos, 2);  // the "]" and the "(" that normally follows

  PageBox* box = static_cast<PageBox*>(_ExMalloc(sizeof(PageBox)));
  // The zeroes give an empty placed table, no scroll bar and no view, which FreePageBox and the
  // lookups count on.
  std::memset(box, 0, sizeof(PageBox));
  box->dialogs = engine::NewDialogSet();
  std::memcpy(box->name, source + name_start, name_length);
  box->name[name_length] = '\0';
  AppendBox(page, box);

  // The browser's rectangle is the starting value, so an edge that ParsePlacement leaves alone
  // keeps it.
  Rect rect = page->browser->rect;
  const char* cursor = source + *pos;
  ParsePlacement(&cursor, &rect.x0, &rect.y0, &rect.x1, &rect.y1, nullptr);
  *pos = static_cast<int>(cursor - source);
  Skip(source, pos, 1);
  box->outerRect = rect;
  box->innerRect = rect;
  switch (kind) {
    case BoxKind::ScrollBox:
      // Set before the call, because MakeScrollBox may clear it again.
      box->flags = kBoxScrolling;
      MakeScrollBox(page, box);
      break;
    case BoxKind::Box:
      box->flags = kBoxFramed;
      MakeFramedBox(page, box);
      break;
    case BoxKind::EmptyBox:
      break;
  }
  return -1;
}

PageBox* FindBox(ZepPage* page, const char* name) {
  int position = name_index::Find(page->boxes, page->boxCapacity, name, kBoxes);
  return position == -1 ? nullptr : page->boxes[position];
}

void AppendPlaced(PageBox* box, const char* name, int x0, int y0, int x1, int y1, int firstWidget,
                  int endWidget) {
  ++g_layout_changes;
  void* block = box->placed;
  name_index::Reserve(&block, box->placedCount, &box->placedCapacity, kPlaced);
  box->placed = static_cast<PlacedElement*>(block);
  PlacedElement& element = box->placed[box->placedCount];
  // The zeroed last byte ends the name, as strncpy writes at most 15 characters.
  std::memset(&element, 0, sizeof element);
  std::strncpy(element.name, name, sizeof element.name - 1);
  element.x0 = x0;
  element.y0 = y0;
  element.x1 = x1;
  element.y1 = y1;
  element.firstWidget = firstWidget;
  element.endWidget = endWidget;
  name_index::Insert(block, box->placedCapacity, box->placedCount++, kPlaced);
}

// The result points into the table's block, so it must not be kept across an AppendPlaced or
// ClearPlaced on this box.
const PlacedElement* FindPlaced(const PageBox* box, const char* name) {
  int position = name_index::Find(box->placed, box->placedCapacity, name, kPlaced);
  return position == -1 ? nullptr : &box->placed[position];
}

int BoxWidgetCount(const PageBox* box) {
  return engine::WidgetCount(box->dialogs);
}

void ClearPlaced(PageBox* box) {
  ++g_layout_changes;
  _ExFree(box->placed);
  box->placed = nullptr;
  box->placedCount = 0;
  box->placedCapacity = 0;
}

// The box goes last because the steps before it read its fields. Its pointer stays in the page's
// table, which the caller has to deal with.
void FreePageBox(PageBox* box) {
  if (box == nullptr) return;
  ++g_layout_changes;
  delete box->view;
  engine::DeleteDialogSet(box->dialogs);
  ClearPlaced(box);
  _ExFree(box);
}

std::uint64_t PageLayoutChanges() {
  return g_layout_changes;
}

}  // namespace sxpbrowser
