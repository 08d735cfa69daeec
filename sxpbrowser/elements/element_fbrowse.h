// #fbrowse: browses the local disks. A drive drop-down that the page places elsewhere picks the
// drive; the folders and files of the current folder are written as page source (one #txt link
// per entry) into the cache file "Internet\Cash\tempzep_files.zep", which LW_file puts between
// the page's two tag lines; each link comes back through LW_proc to FileBrowser_OnCommand.
//
// Page parameters:
//   commands  1: the folder variable; 2: the chosen file's path (with "/"); 3: its name
//   strings   1: the name of the placed element whose first widget is the drive drop-down;
//             2: the list's tag, which is also the name of the box the entries go into;
//             3: the file mask, such as "*.sav"
//
// Paths stay on the drives: folders are drive folders without ".." parts (links that lead off
// the drive are refused). Names that could not be written into page source as plain text are
// left out of the list.
//
// Only the user browses and picks: the list's links act only as the user's clicks
// (commands/user_acts.h), on the folder the list shows and on the entries it offers, never on a
// path or on what the page's variables say. A page (or an answer through its variables) may
// start the list in a folder of the game folder, whose files it may have anyway; the folder the
// user's clicks reached stays theirs, and any other folder named is not opened.
//
// One file browser is the current one for the whole library: the one made last. Its record goes
// with its page, and the current one is forgotten then. Host thread only.
#pragma once

#include "sxpbrowser/elements/element_registry.h"

class ComboBox;

namespace sxpbrowser {

struct FileBrowser {
  Browser* browser;
  char folderVariable[32];
  char pathVariable[32];
  char nameVariable[32];
  char tag[32];
  char mask[32];
  ComboBox* drives;
  char* folder;  // the folder variable's value buffer
  int folderCapacity;
  int driveLine;  // the drop-down's line when the element was made
};

// The cache file the list is written to, and the command that loads it into the page.
inline constexpr char kFileListName[] = "tempzep_files.zep";
inline constexpr char kFileListCommand[] = "LW_file&Internet/Cash/tempzep_files.zep";

bool FileBrowser_Create(Browser* browser, PageBox* box, int* x0, int* y0, int* x1, int* y1,
                        int commandCount, char** commands, int stringCount, char** strings,
                        const char* align);

// Frame handler: a drive chosen in the drop-down lists that drive's root.
void FileBrowser_Process(Browser* browser, void* data, int size);

// Writes the list of `folder` for the masks and has `browser` load it at the end of the frame.
// False when the list file could not be written (nothing is loaded then).
bool FileBrowser_WriteList(Browser* browser, const char* folder, const char* const* masks,
                           int maskCount, const char* tag, const char* boxName);

// LW_proc callback: "updir", "chdir" with a folder name, "file" with a file name; each only as
// the user's click, with a name the list offers.
void FileBrowser_OnCommand(char** arguments, int argumentCount);

// Forgets where the user's browsing stands (library detach).
void FileBrowser_Forget();

}  // namespace sxpbrowser
