// Handlers of the LW commands that act on a page already shown, on the browser's data tables and
// on the game around the browser: they lock, hide and disable parts of a page, arm a page timer,
// add and delete data-table rows, hand bonuses and messages to the game, end it, replay a
// recorded game, and call the browser callbacks and byte cells that code of the library
// registered (callback_registry.h).
//
// Page parts are named as the page named them ("%" included): boxes by PageBox::name, elements
// by PlacedElement::name in every box. Every match counts. Nothing here reports an error; a
// command that names nothing does nothing.
//
// Host thread only.
#pragma once

namespace sxpbrowser {

// Widgets of a page: click callbacks removed, or the visible and enabled bits set.
void LwLockall(int argc, char** args, int* lens);
void LwLockbox(int argc, char** args, int* lens);
void LwLock(int argc, char** args, int* lens);
void LwVisbox(int argc, char** args, int* lens);
void LwVis(int argc, char** args, int* lens);
void LwEnbbox(int argc, char** args, int* lens);
void LwEnb(int argc, char** args, int* lens);

// Arms timer 0 of a page.
void LwTime(int argc, char** args, int* lens);

// Rows of a browser's data tables: appended, or deleted by row checksum.
void LwTbl(int argc, char** args, int* lens);
void LwDtbl(int argc, char** args, int* lens);

// The game: bonus and message blocks, its end, a recorded game.
void LwBonus(int argc, char** args, int* lens);
void LwMessage(int argc, char** args, int* lens);
void LwAbort(int argc, char** args, int* lens);
void LwShowrec(int argc, char** args, int* lens);

// Registered callbacks and byte cells.
void LwProc(int argc, char** args, int* lens);
void LwMem(int argc, char** args, int* lens);

// A decimal argument as a C run time's integer reading takes it: blanks, a sign and the digits
// that follow; 0 without digits, clamped to the int range.
int DecimalArgument(const char* text);

}  // namespace sxpbrowser
