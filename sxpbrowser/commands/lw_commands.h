// The LW commands: the browser's own vocabulary inside the command lists it exchanges with
// request servers. They never leave the browser: outgoing lists run and drop them before
// sending, and answers run them on the page they name.
//
// GID rule: a command's page id (its last argument unless its handler says otherwise) names
// the browser by its first character ("0" to "7") and the page by the whole text; any other
// first character, or an empty id, addresses nothing.
//
// Host thread only. Handlers may route further requests, which re-enters the outgoing pass
// for the new list.
#pragma once

#include "messaging/command_list.h"
#include "sxpbrowser/browser.h"

namespace sxpbrowser {

struct ZepPage;

// One LW command's arguments: count, bytes (each followed by a NUL) and lengths.
using LwHandler = void (*)(int argumentCount, char** arguments, int* argumentLengths);

// Counter for the page ids LW_new forms; 1 at load, never reset.
extern int NextPageNumber;

// Runs and consumes every LW command of an outgoing list (LW_new makes the browser's first
// page), then stamps every remaining command with the page id and the browser's access key.
void ProcessOutgoingCommands(Browser& browser, messaging::CommandList& list, bool newPage);

// Runs the LW commands of one decoded answer, in order; everything else is ignored. The pages
// its tagged replacements and deliveries changed are rebuilt once, before the call returns
// (page_updates.h); so are those of an outgoing list.
void ProcessAnswerCommands(messaging::CommandList& answer);

// The handler of an LW command name, or null when the name has none on that path (answers
// carry neither LW_new nor names outside the table).
LwHandler FindLwHandler(const char* name, bool inAnswer);

// The page id of an LW command: its last argument (argc >= 1).
const char* Gid(int argc, char** args);

// The browser of a page id by its first character; null for any other first character.
Browser* FindBrowserByGid(const char* gid);
// The page whose id equals `gid` exactly; null when there is none.
ZepPage* FindPageByGid(const char* gid);

// A file name from a page or an answer that stays inside the folder it is put in: not empty,
// no ":", no leading "\" or "/", no ".." part.
bool IsRelativeCacheName(const char* name);

}  // namespace sxpbrowser
