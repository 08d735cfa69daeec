// The menu-screens plug-in of the qelt host: one export per front-end screen. Each builds its
// screen from the host's widgets, runs it to a choice and returns the choice's code; all other
// results travel through the host's globals (host/qelt.h). Nothing of a screen outlives its call
// but those globals and players.txt.
//
// Called on the host's thread. No export lets an exception out: a screen that the host fails
// under releases what it made and returns its leaving code (see each function).
#pragma once

#include "platform/dynlib.h"

// Player name screen: true when a name was confirmed with OK (players.txt rewritten, the
// player's data loaded and saved), false on cancel or failure.
CASTELLAN_EXPORT bool EnterName();
// Main menu: 241 single player, 242 multiplayer, 247 load, 252 options, 243 video, 255 exit
// (also on failure).
CASTELLAN_EXPORT int processMainMenu();
// Options: true when confirmed (the host loop has written the settings back), false on cancel
// or failure.
CASTELLAN_EXPORT bool ProcessMenuOptions();
// Single player: 1 campaign, 2 mission, 3 random game, 5 back (also on failure).
CASTELLAN_EXPORT int MM_ProcessSinglePlayer();
// Multiplayer: 1 deathmatch, 2 historical battle, 5 back (also on failure).
CASTELLAN_EXPORT int MM_ProcessMultiPlayer();
// Connection type: 249, 250 or 246 (back; also when the host ended the session, and on
// failure); the chosen protocol is left in CurProtocol.
CASTELLAN_EXPORT int MPL_ChooseConnection();
