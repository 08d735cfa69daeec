// The style defaults of a page, applied when it is made and after it is cleared. The picture
// names follow the host's interface skin.
#include <cstring>

#include "sxpbrowser/pages/engine_seam.h"
#include "sxpbrowser/pages/zep_page.h"

namespace sxpbrowser {
namespace {

struct SkinPictures {
  const char* border;
  const char* scroll;
  const char* combo;
};

SkinPictures PicturesOfSkin(int skin) {
  switch (skin) {
    case 2:
      return {"Internet\\pix\\i_bor2", "Interface\\_Slider", "Interface\\LongBox"};
    case 1:
      return {"Internet\\pix\\i_bor1", "Interface\\_Slider1", "Interface\\LongBox1"};
    default:
      return {"Internet\\pix\\i_bor0", "Interface\\_Slider", "Interface\\LongBox0"};
  }
}

template <int N>
void Set(PictureStyle<N>& style, const char* picture, const short (&numbers)[N]) {
  std::strncpy(style.picture, picture, sizeof style.picture - 1);
  style.picture[sizeof style.picture - 1] = '\0';
  std::memcpy(style.numbers, numbers, sizeof numbers);
}

}  // namespace

void ZepPage::ApplyStyleDefaults() {
  const SkinPictures pictures = PicturesOfSkin(engine::Skin());
  std::memset(panelStyles, 0, sizeof panelStyles);
  // Box frames 1 to 8, then the margins left, top, right, bottom.
  Set(boxStyle, pictures.border, {0, 1, 2, 3, 7, 6, 5, 4, 1, 1, 2, 2});
  // Frames and margins as for #box, then the scroll bar's x offset, y offset and height change.
  Set(sboxStyle, pictures.border, {0, 8, 2, 9, 7, 10, 5, 4, 1, 1, 16, 2, 1, -1, 3});
  Set(scrollStyle, pictures.scroll, {0, 0});
  Set(comboStyle, pictures.combo, {0, 25, 0, 24, 0});
  std::memset(tableStyle, 0, sizeof tableStyle);
  tableStyle[4] = 24;
  tableStyle[5] = 25;
  tableStyle[6] = 26;
  Set(buttonStyle, pictures.border, {14, 9, 20, 0, 0, 154});
  Set(sbuttonStyle, pictures.border, {81, 9, 20, 0, 0, 154});
  buttonMode = 0;
  Set(gpButtonStyle, pictures.border, {11, 17, 0, -1});
}

}  // namespace sxpbrowser
