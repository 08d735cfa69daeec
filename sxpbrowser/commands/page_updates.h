// Page updates gathered over a run of LW commands, so that an answer of many tagged
// replacements or delivered files costs one rebuild and one write of the source copy per page,
// not one per command.
//
// A tagged LW_show or LW_file changes the page's source at once and marks the page; LW_xcfile
// marks the page it delivered a file for. While a batch is open (one answer's commands, one
// outgoing list, the commands a page walk held back) the marks wait, and run once per page when
// the batch ends, or earlier, right before any command that may read what a rebuild makes
// (boxes, elements, variables, timers, cache files, the source copy). With no batch open a
// mark runs at once, as each command did on its own.
//
// A page observes the same source, layout, variables and timers after the batch as after
// running its commands one by one; what it skips is the intermediate parses nobody could see.
// An answer that alternates page updates with commands reading the page would still parse the
// page once per pair: once the batch has parsed kMaxAnswerParseBytes the
// rebuilds wait for the batch's end, and the commands meanwhile see the page as last built.
//
// Host thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "sxpbrowser/commands/lw_commands.h"

namespace sxpbrowser {

struct ZepPage;

// What asked for a rebuild: the flags that elements read while it runs follow it, and a rebuild
// asked for by several kinds of command runs with only the flags all of them would have set.
enum class RebuildBy {
  Text,      // a tagged LW_show: no flag
  File,      // a tagged LW_file: FileRebuildFlag
  Delivery,  // LW_xcfile: DeliveryRebuildFlag
};

// Marks `page` (which has a source and is not being walked) for a rebuild.
void MarkRebuild(ZepPage* page, RebuildBy by);
// Marks `page` for a write of its source to the source copy "Internet/cash/tmpzep_0000.zep".
// The copy is one file for every page: marked writes happen in the order of their last marks.
void MarkSourceWrite(ZepPage* page);
// Writes the page's source to the source copy now, when it has one.
void WriteSourceFile(const ZepPage* page);

// Before a command reads `file`: when it is the source copy, marked writes (and the rebuilds
// before them) run first, so the command reads what running the commands one by one wrote.
void RunPageUpdatesBeforeReading(const std::filesystem::path& file);

// Runs every marked rebuild and write now, but for the rebuild of `rebuilt_later`, which stays
// marked (its caller marks it again anyway). Marks made by what they run (a parse's #exec) take
// effect at once.
void RunPageUpdates(const ZepPage* rebuilt_later = nullptr);

// Charges `bytes` of page text searched and moved by a tagged part to the open batch; false once
// the batch has spent kMaxAnswerTaggedBytes. Outside a batch a command stands alone: always true.
bool ChargeTaggedWork(std::size_t bytes);

// A number for the outermost batch open now, new for each one; 0 while none is open. What a
// command of a batch learnt may serve the batch's later commands while this stays the same.
std::uint64_t CurrentBatch();

// Opens a batch for its lifetime; batches nest, and the marks run when no batch is open.
class PageUpdateBatch {
 public:
  PageUpdateBatch();
  ~PageUpdateBatch();
  PageUpdateBatch(const PageUpdateBatch&) = delete;
  PageUpdateBatch& operator=(const PageUpdateBatch&) = delete;

 private:
  bool outer_batching_;
};

// Runs one LW command of a batch: any command but LW_show, LW_file and LW_xcfile (which decide
// for themselves) first brings every marked page up to date.
void RunInBatch(LwHandler handler, int argumentCount, char** arguments, int* argumentLengths);

}  // namespace sxpbrowser
