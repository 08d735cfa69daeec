// #cbb and #cbb2: drop-down lists bound to a page variable. #cbb keeps the selected entry's
// index in the variable, #cbb2 the value text paired with the selected entry. A per-frame
// handler writes the selection into the variable and, when it changed, sends the element's
// change command as it stands (no placeholders are filled in).
//
// Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

bool CreateCombo(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                 int commandCount, char** commands, int stringCount, char** strings,
                 const char* align);
bool CreateCombo2(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                  int commandCount, char** commands, int stringCount, char** strings,
                  const char* align);

// The per-frame handlers and the release of #cbb2's value texts.
void CbbProcess(Browser* browser, void* data, int size);
void Cbb2Process(Browser* browser, void* data, int size);
void Cbb2Release(Browser* browser, void* data, int size);

}  // namespace sxpbrowser
