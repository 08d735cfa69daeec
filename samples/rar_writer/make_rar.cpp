// make_rar ARCHIVE FOLDER: writes every file and folder below FOLDER into a new stored RAR 4
// archive, names relative to FOLDER.
#include <cstdio>

#include "samples/rar_writer/rar_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_rar ARCHIVE FOLDER\n");
    return 2;
  }
  auto writer = samples::RarWriter::Create(argv[1]);
  if (!writer) {
    std::fprintf(stderr, "make_rar: %s\n", writer.error().c_str());
    return 1;
  }
  platform::Status status = writer->AddTree(argv[2], "");
  if (status) status = writer->Finish();
  if (!status) {
    std::fprintf(stderr, "make_rar: %s\n", status.error().c_str());
    return 1;
  }
  return 0;
}
