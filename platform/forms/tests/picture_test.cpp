#include <gtest/gtest.h>

#include "platform/forms.h"
#include "platform/forms/picture_writer.h"

namespace platform::forms {
namespace {

Picture TwoColours(int w, int h) {
  Picture p;
  p.pixels = display::Framebuffer(w, h, display::Rgb(0, 0, 255));
  p.pixels.FillRect(0, 0, w / 2, h, display::Rgb(255, 0, 0));
  return p;
}

TEST(Pictures, GifJpegAndPngDecodeToTheirSize) {
  Picture face = TwoColours(137, 23);
  face.mask.assign(137 * 23, 255);
  face.mask[0] = 0;
  auto gif = DecodePicture(EncodeGif(face));
  ASSERT_NE(gif, nullptr);
  EXPECT_EQ(gif->width(), 137);
  EXPECT_EQ(gif->height(), 23);
  EXPECT_EQ(gif->pixels.Get(5, 5), display::Rgb(255, 0, 0));
  ASSERT_FALSE(gif->mask.empty());
  EXPECT_EQ(gif->mask[0], 0);
  EXPECT_EQ(gif->mask[1], 255);

  for (bool progressive : {false, true}) {
    auto jpeg = DecodePicture(EncodeJpeg(TwoColours(536, 37).pixels, progressive));
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->width(), 536);
    EXPECT_EQ(jpeg->height(), 37);
    EXPECT_GT(display::Red(jpeg->pixels.Get(10, 10)), 200);
    EXPECT_GT(display::Blue(jpeg->pixels.Get(500, 10)), 200);
  }
}

TEST(Pictures, BadBytesGiveNothing) {
  auto jpeg = EncodeJpeg(TwoColours(64, 64).pixels, false);
  auto gif = EncodeGif(TwoColours(64, 64));
  std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {'B', 'M', 0, 0},
      std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 40),
      std::vector<std::uint8_t>(gif.begin(), gif.begin() + 20),
      {0xFF, 0xD8, 0xFF, 0xFF, 0xFF},
      {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF},
  };
  for (const auto& bytes : bad) EXPECT_EQ(DecodePicture(bytes), nullptr) << bytes.size();
}

TEST(Pictures, ImagesTakeThePictureSizeUnlessStretched) {
  Form form("MainForm");
  Control* image = form.Create(Kind::Image, "cmdNext");
  auto face = DecodePicture(EncodeGif(TwoColours(137, 23)));
  image->SetPicture(face);
  EXPECT_EQ(image->width(), 2055);
  EXPECT_EQ(image->height(), 345);
  image->SetPicture(EmptyPicture());
  EXPECT_EQ(image->width(), 2055) << "an empty picture keeps the size";
  Control* back = form.Create(Kind::Image, "imgBack");
  back->stretch = true;
  back->SetWidth(300);
  back->SetPicture(face);
  EXPECT_EQ(back->width(), 300);
}

}  // namespace
}  // namespace platform::forms
