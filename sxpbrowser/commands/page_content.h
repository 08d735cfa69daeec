// Handlers of the LW commands that bring page sources, files, keys and variables into the
// browser, and the cache files they keep.
//
// Every file name they take from a page or an answer stays inside its folder: cache names
// inside "Internet\Cash", the files LW_file and LW_pfile read inside "Internet". A name that
// would leave it is skipped like a file that is not there.
#pragma once

namespace sxpbrowser {

// Set while LW_file rebuilds a page after a tagged replacement, and while LW_xcfile rebuilds the
// page that received a file; elements read them so as not to ask again for what is loading. A
// rebuild that several commands asked for sets a flag only when all of them would have (see
// page_updates.h).
extern bool FileRebuildFlag;
extern bool DeliveryRebuildFlag;

void LwShow(int argc, char** args, int* lens);
void LwFile(int argc, char** args, int* lens);
void LwPfile(int argc, char** args, int* lens);
void LwCfile(int argc, char** args, int* lens);
void LwXcfile(int argc, char** args, int* lens);
void LwCompose(int argc, char** args, int* lens);
void LwKey(int argc, char** args, int* lens);
void LwGvar(int argc, char** args, int* lens);

struct ZepPage;

// Replaces the parts of the page's source that `text` carries tagged (a marker, the part, the
// same marker again); parts whose marker the source does not hold twice are left alone. Every
// part of the text is replaced, each at the cost of one search and one move of the page's text;
// only the answer's budget (kMaxAnswerTaggedBytes) ends it early, with a log line. The page is
// not rebuilt here.
void ReplaceTaggedParts(ZepPage* page, const char* text);

}  // namespace sxpbrowser
