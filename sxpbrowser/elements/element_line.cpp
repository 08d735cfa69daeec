// Element lines: '#tag[%name](%box[placement],{command}{command},"string",string,...)'.
// Blanks are never skipped, and a line need not end at a line break. Every step stops at the
// NUL that ends the text.
#include "sxpbrowser/elements/element_line.h"

#include <cstring>

#include "sxpbrowser/elements/element_params.h"
#include "sxpbrowser/elements/element_registry.h"
#include "sxpbrowser/pages/page_box.h"
#include "sxpbrowser/pages/placement.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

constexpr int kMaxName = 14;  // element and box names, "%" included

// Offset of the NUL that ends the text, reported when a quote is not closed.
int EndOfText(const char* source, int pos) {
  return pos + static_cast<int>(std::strlen(source + pos));
}

// "[%name]": -1 or the error offset.
int ReadName(const char* source, int* pos, ElementParams* params) {
  int bracket = *pos;
  int start = bracket + 1;
  if (source[start] != '%') return bracket;
  // For "[%ab]" the loop stops on the "]" with end - start = 3, and "%ab" is stored with its
  // percent sign.
  int end = start;
  while (source[end] != '\0' && source[end] != ']' && end - start < kMaxName) ++end;
  if (source[end] == '\0') return end;
  if (source[end] != ']') return end;  // a fifteenth character
  std::memcpy(params->name, source + start, end - start);
  params->name[end - start] = '\0';
  *pos = end + 1;
  return -1;
}

// "%box[placement]": -1 or the error offset; `*box` gets the named box.
int ReadPlacement(ZepPage* page, const char* source, int* pos, bool more_groups,
                  ElementParams* params, PageBox** box) {
  int start = *pos;
  if (source[start] != '%') return start;
  int end = start;
  while (source[end] != '\0' && source[end] != '[' && end - start <= kMaxName) ++end;
  if (source[end] == '\0') return end;
  // The loop may run to a fifteenth character, so that a name of exactly 14 still finds its "["
  // and a longer one is told apart here. This also keeps the copy and its NUL inside the 15 bytes
  // of name.
  if (end - start > kMaxName) return start;
  char name[kMaxName + 1];
  std::memcpy(name, source + start, end - start);
  name[end - start] = '\0';
  *box = FindBox(page, name);
  if (*box == nullptr) return end;
  // ParsePlacement starts from the box's inner rectangle and works on these four numbers in place.
  const Rect& inner = (*box)->innerRect;
  params->x0 = inner.x0;
  params->y0 = inner.y0;
  params->x1 = inner.x1;
  params->y1 = inner.y1;
  const char* cursor = source + end + 1;
  ParsePlacement(&cursor, &params->x0, &params->y0, &params->x1, &params->y1, *box);
  int closing = static_cast<int>(cursor - source);
  // Text that ends here is an error only when commands or strings have to follow; otherwise *pos
  // stays on the NUL.
  if (source[closing] == '\0') return more_groups ? closing : (*pos = closing, -1);
  if (more_groups && source[closing + 1] != ',') return closing + 1;
  *pos = closing + 1;
  // Steps over one more character, the comma before the next group or else the line's closing one,
  // but not over the NUL.
  if (source[*pos] != '\0') ++*pos;
  return -1;
}

// "{command}{command}": -1 or the error offset.
int ReadCommands(const char* source, int* pos, ElementParams* params) {
  while (true) {
    char c = source[*pos];
    if (c != '{' && c != ',' && c != ')') return *pos;
    int start = *pos + 1;
    // The first "}" ends the command, so a command cannot contain one.
    const char* close = std::strchr(source + start, '}');
    if (close == nullptr) return start;
    params->AddCommand(source + start, static_cast<int>(close - (source + start)));
    *pos = static_cast<int>(close - source) + 1;
    // *pos stays on the "," or ")" here, and ReadStrings skips a leading comma itself.
    if (source[*pos] == ',' || source[*pos] == ')') return -1;
  }
}

// Strings separated by commas, each quoted or running to the next "," or ")": -1 or the error
// offset.
int ReadStrings(const char* source, int* pos, ElementParams* params) {
  // For "a,b",12) the first round stores a,b from between the quotes, and the second stores 12 and
  // stops with *pos on the ")".
  while (true) {
    if (source[*pos] == ',') ++*pos;
    int start = *pos;
    if (source[start] == '"') {
      const char* close = std::strchr(source + start + 1, '"');
      if (close == nullptr) return EndOfText(source, start);
      params->AddString(source + start + 1, static_cast<int>(close - (source + start + 1)));
      *pos = static_cast<int>(close - source) + 1;
    } else {
      int end = start;
      while (source[end] != '\0' && source[end] != ',' && source[end] != ')') ++end;
      params->AddString(source + start, end - start);
      *pos = end;
    }
    // Text that ends right behind a string is an error even when the string was complete, and the
    // offset is that string's start.
    if (source[*pos] == '\0') return start;
    if (source[*pos] != ',') return -1;
  }
}

// Reads the groups in a fixed order, each one only when the kind's bits ask for it. A group starts
// where the one before left *pos, and the first error ends the reading.
int ReadGroups(ZepPage* page, const char* source, const ElementType& type, int* pos,
               ElementParams* params, PageBox** box) {
  if ((type.groups & NameGroup) && source[*pos] == '[') {
    int error = ReadName(source, pos, params);
    if (error != -1) return error;
  }
  if (source[*pos] != '(') return *pos;
  ++*pos;
  if (type.groups & PlaceGroup) {
    bool more_groups = (type.groups & (CommandGroup | StringGroup)) != 0;
    int error = ReadPlacement(page, source, pos, more_groups, params, box);
    if (error != -1) return error;
  }
  if (type.groups & CommandGroup) {
    int error = ReadCommands(source, pos, params);
    if (error != -1) return error;
  }
  if (type.groups & StringGroup) {
    int error = ReadStrings(source, pos, params);
    if (error != -1) return error;
  }
  return -1;
}

}  // namespace

// The whole line is read before create runs, so a line with an error builds nothing.
int ReadElementLine(ZepPage* page, const char* source, const ElementType& type, int* pos) {
  ElementParams params;
  params.Empty();
  PageBox* box = nullptr;
  int error = ReadGroups(page, source, type, pos, &params, &box);
  if (error == -1) {
    // Taken before create, because this count and the one taken afterwards bound the element's
    // widgets: if create raises it from 4 to 6, the range stored is 4 to 6, the end not included.
    int first_widget = box != nullptr ? BoxWidgetCount(box) : 0;
    type.create(page->browser, box, &params.x0, &params.y0, &params.x1, &params.y1,
                params.commandCount, params.commands, params.stringCount, params.strings,
                type.align);
    // create received pointers to the rectangle, so the table gets the corners as create left
    // them. Its result is not looked at: an element that made no widget is recorded too.
    if (box != nullptr) {
      AppendPlaced(box, params.name, params.x0, params.y0, params.x1, params.y1, first_widget,
                   BoxWidgetCount(box));
    }
  }
  // Needed on the error path as well, since groups read before the error have already put commands
  // or strings into params.
  params.FreeAll();
  return error;
}

}  // namespace sxpbrowser
