// The "Parlei.dll" stand-in: the outside chat library that the browser imports. It only records
// what it is told, so tests and the demo can see the game id and the chat window's state.
// Host thread only.
#pragma once

#include <string>
#include <vector>

#define PARLEI_API __attribute__((visibility("default")))

// Names the game record being uploaded.
PARLEI_API void SetGameID(char* id);
// Sets the chat window's state from page directives.
PARLEI_API void SetChatWState(int state, int value);

namespace parlei {

// Every call so far, oldest first: "SetGameID <id>" or "SetChatWState <state> <value>".
PARLEI_API std::vector<std::string> Calls();
PARLEI_API void ClearCalls();

}  // namespace parlei
