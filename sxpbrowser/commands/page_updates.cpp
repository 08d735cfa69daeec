#include "sxpbrowser/commands/page_updates.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "messaging/debug_log.h"
#include "platform/files.h"
#include "sxpbrowser/commands/cache_names.h"
#include "sxpbrowser/commands/page_content.h"
#include "sxpbrowser/commands/page_walk.h"
#include "sxpbrowser/commands/secrets.h"
#include "sxpbrowser/pages/page_disk.h"
#include "sxpbrowser/pages/page_limits.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

constexpr char kSourceCopy[] = "tmpzep_0000.zep";  // "Internet/cash/tmpzep_0000.zep"

struct Pending {
  ZepPage* page;
  std::string gid;  // to tell that the page is still open when its turn comes
  bool rebuild;
  bool only_file;      // every rebuild mark came from LW_file
  bool only_delivery;  // every rebuild mark came from LW_xcfile
  bool write_source;
};

std::vector<Pending> g_pending;  // in the order of their last source-write marks
bool g_batching = false;
// Batches open, counted apart from g_batching (which a run of the updates turns off while the
// parses it runs open batches of their own): the work is the outermost batch's.
int g_batch_depth = 0;
std::uint64_t g_batch_number = 0;  // of the outermost batch, counted from 1
// What the outermost open batch has spent: bytes parsed by its rebuilds, bytes of page text
// its tagged parts searched and moved.
std::uint64_t g_batch_parsed = 0;
std::uint64_t g_batch_tagged = 0;
bool g_waiting_logged = false;   // the batch has said once that its rebuilds wait
bool g_dropping_logged = false;  // ... and that it drops tagged parts

Pending& Entry(ZepPage* page) {
  auto found = std::find_if(g_pending.begin(), g_pending.end(),
                            [&](const Pending& pending) { return pending.page == page; });
  if (found != g_pending.end()) return *found;
  return g_pending.emplace_back(Pending{page, page->gid, false, true, true, false});
}

void RebuildWithFlags(ZepPage* page, const Pending& update) {
  const bool file_flag = FileRebuildFlag;
  const bool delivery_flag = DeliveryRebuildFlag;
  FileRebuildFlag = file_flag || update.only_file;
  DeliveryRebuildFlag = delivery_flag || update.only_delivery;
  page->Rebuild();
  FileRebuildFlag = file_flag;
  DeliveryRebuildFlag = delivery_flag;
}

}  // namespace

void WriteSourceFile(const ZepPage* page) {
  if (page->source == nullptr) return;
  if (auto path = CachePath(kSourceCopy)) WriteForPage(*path, page->source);
}

void MarkRebuild(ZepPage* page, RebuildBy by) {
  Pending& entry = Entry(page);
  entry.rebuild = true;
  entry.only_file = entry.only_file && by == RebuildBy::File;
  entry.only_delivery = entry.only_delivery && by == RebuildBy::Delivery;
  if (!g_batching) RunPageUpdates();
}

void MarkSourceWrite(ZepPage* page) {
  Pending moved = Entry(page);
  moved.write_source = true;
  std::erase_if(g_pending, [&](const Pending& pending) { return pending.page == page; });
  g_pending.push_back(std::move(moved));
  if (!g_batching) RunPageUpdates();
}

void RunPageUpdates(const ZepPage* rebuilt_later) {
  if (g_pending.empty()) return;
  // Early, inside a batch: only while the batch has work left; its end runs what waits.
  if (g_batching && g_batch_parsed > kMaxAnswerParseBytes) {
    if (!g_waiting_logged) {
      messaging::WriteLog("page updates: the answer's rebuilds wait for its end\n");
      g_waiting_logged = true;
    }
    return;
  }
  std::vector<Pending> due;
  due.swap(g_pending);
  const bool outer_batching = g_batching;
  g_batching = false;
  std::vector<Pending> kept;
  for (const Pending& update : due) {
    ZepPage* page = update.page;
    if (FindPageByGid(update.gid.c_str()) != page) continue;  // closed by a command since
    assert(!IsPageWalked(page) && "pages are marked only while nobody walks them");
    if (update.rebuild && page == rebuilt_later) {
      kept.push_back(update);
      kept.back().write_source = false;
    } else if (update.rebuild && page->source != nullptr) {
      g_batch_parsed += std::strlen(page->source);
      RebuildWithFlags(page, update);
    }
    if (update.write_source) WriteSourceFile(page);
  }
  g_batching = outer_batching;
  g_pending.insert(g_pending.begin(), kept.begin(), kept.end());
}

void RunPageUpdatesBeforeReading(const std::filesystem::path& file) {
  std::string name = file.filename().string();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // By name alone: a copy not written yet has no file to compare with, and running the updates
  // early costs only time.
  if (name == kSourceCopy) RunPageUpdates();
}

bool ChargeTaggedWork(std::size_t bytes) {
  if (g_batch_depth == 0) return true;
  g_batch_tagged += bytes;
  if (g_batch_tagged <= kMaxAnswerTaggedBytes) return true;
  if (!g_dropping_logged) {
    messaging::WriteLog("tagged text: the answer's parts past its budget are dropped\n");
    g_dropping_logged = true;
  }
  return false;
}

std::uint64_t CurrentBatch() {
  return g_batch_depth > 0 ? g_batch_number : 0;
}

PageUpdateBatch::PageUpdateBatch() : outer_batching_(g_batching) {
  if (g_batch_depth++ == 0) {
    ++g_batch_number;
    g_batch_parsed = 0;
    g_batch_tagged = 0;
    g_waiting_logged = false;
    g_dropping_logged = false;
  }
  g_batching = true;
}

PageUpdateBatch::~PageUpdateBatch() {
  --g_batch_depth;
  g_batching = outer_batching_;
  if (!g_batching) RunPageUpdates();
}

void RunInBatch(LwHandler handler, int argumentCount, char** arguments, int* argumentLengths) {
  if (handler != LwShow && handler != LwFile && handler != LwXcfile) RunPageUpdates();
  // A command of thousands of files looks at the secret files and opens their folders once.
  const SecretFilesScope secret_files;
  const platform::files::FolderScope folders;
  handler(argumentCount, arguments, argumentLengths);
}

}  // namespace sxpbrowser
