// Pictures whose pixels are not square play at the shape they show at: a PAL or NTSC 16:9
// MPEG-2 or DV picture is letterboxed as 16:9 in a 4:3 surface, its 4:3 siblings fill it.
#include <gtest/gtest.h>

#include "fixtures/anamorphic_media.h"
#include "player_fixture.h"

namespace korvex::engine {
namespace {

bool Bright(fixtures::Rgb pixel) { return pixel.r + pixel.g + pixel.b > 150; }

class PlayerAspectTest : public PlayerTest {
 protected:
  // The shape of the known picture on the surface: its top half's bars run from edge to edge,
  // and bands are alike above and below.
  double ShownShape() const {
    const auto picture = surface_.Latest();
    if (!picture) return 0;
    const int row = picture->height / 4;
    int left = 0, right = picture->width - 1;
    while (left < picture->width && !Bright(PixelAt(left, row))) ++left;
    while (right > left && !Bright(PixelAt(right, row))) --right;
    const int column = left + (right - left) / 8;
    int top = 0;
    while (top < picture->height / 2 && !Bright(PixelAt(column, top))) ++top;
    const int height = picture->height - 2 * top;
    return height > 0 ? static_cast<double>(right - left + 1) / height : 0;
  }
};

TEST_F(PlayerAspectTest, AnamorphicPicturesShowAtTheirShape) {
  surface_.SetSize({400, 300});
  for (const fixtures::AnamorphicClip& clip : fixtures::AnamorphicClips()) {
    SCOPED_TRACE(clip.name);
    const std::string path = Root() + "/clip" + clip.extension;
    fixtures::WriteAnamorphicClip(clip, path);
    ASSERT_TRUE(player_->Open(path, &surface_, true)) << player_->LastErrMsg();
    ASSERT_TRUE(WaitForPictures(1));
    EXPECT_NEAR(ShownShape(), clip.ShownAspect(), 0.03 * clip.ShownAspect());
    player_->Stop(true);
  }
}

}  // namespace
}  // namespace korvex::engine
