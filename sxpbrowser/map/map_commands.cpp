/*
 * Turns LW command arguments into calls on the shared g_MapView. Moving, update blocks and new
 * points need an existing page behind the command's Gid, while LwMupdate needs the browser itself
 * to carry its request. LwMapdata checks a block's length here because MapView::ApplyUpdate reads
 * it without a length. Commands with too few arguments do nothing.
 */
#include "sxpbrowser/map/map_commands.h"

#include <cstring>
#include <string>

#include "sxpbrowser/commands/lw_commands.h"
#include "sxpbrowser/elements/element_support.h"
#include "sxpbrowser/little_endian.h"
#include "sxpbrowser/map/map_view.h"

namespace sxpbrowser {
namespace {

constexpr int kBlockHead = 12;
constexpr int kBlockEntry = 5;
constexpr std::size_t kMaxSpriteName = 63;

bool PageExists(int argc, char** args) {
  return FindPageByGid(Gid(argc, args)) != nullptr;
}

}  // namespace

void LwMove(int argc, char** args, int*) {
  if (argc < 3 || !PageExists(argc, args)) return;
  g_MapView.Move(ReadDecimal(args[0]), ReadDecimal(args[1]));
  g_MapView.Zoom(ReadDecimal(args[2]));
}

void LwMapdata(int argc, char** args, int* lens) {
  if (argc < 2 || !PageExists(argc, args)) return;
  // The head and every entry it announces must be there; the count can be anything a peer sent.
  if (lens[0] < kBlockHead) return;
  // The head takes 12 bytes and each entry 5, so a count of 2 needs 22 bytes. The 64-bit count
  // keeps the product from wrapping when the count is huge.
  const std::uint64_t count = ReadU32(args[0] + 8);
  if (static_cast<std::uint64_t>(lens[0]) < kBlockHead + kBlockEntry * count) return;
  g_MapView.ApplyUpdate(reinterpret_cast<const unsigned char*>(args[0]));
}

void LwMupdate(int argc, char** args, int*) {
  if (argc < 1) return;
  Browser* browser = FindBrowserByGid(Gid(argc, args));
  if (browser != nullptr) g_MapView.RequestUpdates(browser);
}

void LwMpt(int argc, char** args, int*) {
  if (argc < 4 || !PageExists(argc, args)) return;
  const std::string name(args[0], strnlen(args[0], kMaxSpriteName));
  const int dx = ReadDecimal(args[1]);
  const int dy = ReadDecimal(args[2]);
  // One argument stays outside the triples: argc 10 gives two triples, args[3] to args[8]. The
  // rest of an incomplete triple is dropped.
  const int triples = (argc - 4) / 3;
  if (triples < 1) return;
  const auto sprites = g_MapView.PointSprites(name.c_str());
  for (int t = 0; t < triples; ++t) {
    char** triple = args + 3 + 3 * t;
    g_MapView.AddPoint(sprites, ReadDecimal(triple[0]), ReadDecimal(triple[1]), dx, dy,
                       ReadDecimal(triple[2]));
  }
}

void LwMpclear(int, char**, int*) {
  g_MapView.ClearPoints();
}

}  // namespace sxpbrowser
