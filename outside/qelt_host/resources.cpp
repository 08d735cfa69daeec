// Sprite packages, pictures and fonts as objects the screens construct and destroy.
#include "outside/qelt_host/internal.h"

using namespace qelt_host::internal;

// Each object looks up its package or picture when constructed and keeps the id, pixels or font
// style for later drawing, while paired log lines record when it was made and destroyed.
LocalGP::LocalGP(const char* name) : GPID(RegisterPackage(name)) {
  Log(std::string("LocalGP ") + name);
}

LocalGP::~LocalGP() {
  Log("~LocalGP " + PackageName(GPID));
}

SQPicture::SQPicture(const char* picture_path) : path(picture_path) {
  Log("SQPicture " + path);
  // LoadPicture reads `path` from the object, so the path must be set first.
  LoadPicture(*this);
}

SQPicture::~SQPicture() {
  Log("~SQPicture " + path);
}

RLCFont::RLCFont(int font_package) : package(font_package) {
  Log("RLCFont " + PackageName(package));
  FontStyle(package, pixel_size, colour);
}

RLCFont::~RLCFont() {
  Log("~RLCFont " + PackageName(package));
}

void RLCFont::SetWhiteColor() {
  Log("SetWhiteColor");
  // Changes this object alone; another font made from the same package keeps its colour.
  colour = 0xFFFFFFFF;
}

// These are built during static initialisation, so RegisterPackage and Log must already work then.
RLCFont WhiteFont(RegisterPackage("Fonts\\White"));
RLCFont YellowFont(RegisterPackage("Fonts\\Yellow"));
RLCFont SmallYellowFont(RegisterPackage("Fonts\\SmallYellow"));
RLCFont SmallYellowFont1(RegisterPackage("Fonts\\SmallYellow1"));
