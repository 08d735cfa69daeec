// ravelin2: the host program that loads qd_server. It binds "QD_Server.DLL" from its own folder
// under the prefix "QD", routes one request given on its command line, gives the server its
// Process call once per frame until the answer is ready, and prints the answer's text form.
//
//   ravelin2 [--gid GID] [--key KEY] [--frames N] REQUEST     e.g. ravelin2 "QD|open&page.zep"
//
// Like the browser, it adds the page id (GID, default "01") and the access key (KEY, default
// empty) to every command, each with its NUL. Files are read relative to the current folder.
// Exit status: 0 when an answer came, 1 when none came within N frames (default 100), 2 on a
// usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "messaging/request_router.h"
#include "platform/dynlib.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: ravelin2 [--gid GID] [--key KEY] [--frames N] REQUEST\n");
  return 2;
}

std::string TextForm(const messaging::CommandList& list) {
  int size = list.WriteText(nullptr, 0);
  if (size <= 0) return "too long...";
  std::string text(static_cast<size_t>(size), '\0');
  text.resize(static_cast<size_t>(list.WriteText(text.data(), size)));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string gid = "01";
  std::string key;
  int frames = 100;
  const char* request = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    bool has_value = i + 1 < argc;
    if (argument == "--gid" && has_value) {
      gid = argv[++i];
    } else if (argument == "--key" && has_value) {
      key = argv[++i];
    } else if (argument == "--frames" && has_value) {
      frames = std::atoi(argv[++i]);
    } else if (!request && argument.rfind("--", 0) != 0) {
      request = argv[i];
    } else {
      return Usage();
    }
  }
  if (!request || frames < 1) return Usage();

  messaging::RequestRouter router(platform::dynlib::HostLoader());
  router.BindServer("QD", "QD_Server.DLL");
  if (router.servers().empty()) {
    std::fprintf(stderr, "ravelin2: QD_Server.DLL does not load from the program's folder\n");
    return 1;
  }
  router.SetOutgoingHook([&](messaging::Browser*, messaging::CommandList& list, bool) {
    for (int i = 0; i < list.count; ++i) {
      list.AddArgumentTo(i, gid.c_str(), static_cast<int>(gid.size()) + 1);
      list.AddArgumentTo(i, key.c_str(), static_cast<int>(key.size()) + 1);
    }
  });
  int id = router.RouteRequest(nullptr, request, true);
  if (id == 0) {
    std::fprintf(stderr, "ravelin2: no server takes \"%s\" (the prefix must be QD)\n", request);
    return 1;
  }
  messaging::CommandList answer;
  for (int frame = 0; frame < frames; ++frame) {
    if (router.GetResult(id, &answer) == messaging::REQUEST_READY) {
      std::printf("%s\n", TextForm(answer).c_str());
      router.CloseRequest(id);
      return 0;
    }
    router.ProcessServers();
  }
  std::fprintf(stderr, "ravelin2: no answer within %d frames\n", frames);
  return 1;
}
