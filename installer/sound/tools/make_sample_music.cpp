// make-sample-music OUTPUT.ogg: writes the sample disc's background music (a calm eight-second
// loop, Ogg Vorbis, 44100 Hz stereo) to OUTPUT.ogg.
#include <cstdio>

#include "installer/sound/tools/ogg_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-sample-music OUTPUT.ogg\n");
    return 2;
  }
  namespace tools = installer::sound::tools;
  platform::Status written =
      tools::WriteOggVorbis(argv[1], 2, tools::kSampleMusicRate, tools::SampleMusic(), 0.5f);
  if (!written) {
    std::fprintf(stderr, "make-sample-music: %s\n", written.error().c_str());
    return 1;
  }
  return 0;
}
