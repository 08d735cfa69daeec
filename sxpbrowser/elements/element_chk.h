// #chk, #rad and #sort: a check box, a radio button and a three-state sort switch, each bound to
// a page variable that holds the text of the box's state. The check box and the radio button
// send their change command when the text changes; the sort switch sends nothing.
//
// Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

namespace sxpbrowser {

bool CreateCheck(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                 int commandCount, char** commands, int stringCount, char** strings,
                 const char* align);
bool CreateRadio(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                 int commandCount, char** commands, int stringCount, char** strings,
                 const char* align);
bool CreateSort(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                int commandCount, char** commands, int stringCount, char** strings,
                const char* align);

// The per-frame handlers: #chk and #rad share one.
void ChkProcess(Browser* browser, void* data, int size);
void SortProcess(Browser* browser, void* data, int size);

}  // namespace sxpbrowser
