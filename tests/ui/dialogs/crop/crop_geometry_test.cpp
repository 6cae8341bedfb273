// The crop dialog's arithmetic: fitting, margins from view to source pixels, typed margins and
// the rectangle kept on the picture.
#include "ui/dialogs/crop/crop_geometry.h"

#include <gtest/gtest.h>

namespace korvex::ui {
namespace {

TEST(CropGeometry, FitsThePictureWithItsShapeKept) {
  struct Case {
    QSize picture;
    QRect drawn;
  };
  const QRect area(0, 0, 420, 303);
  const Case cases[] = {
      // a = 1.524 < b = 1.584: the full height, 404 wide, 8 free at each side.
      {{640, 480}, {8, 0, 404, 303}},
      // 16:9 takes the full width: (303 - 236.25) / 2 = 33.375 rows free above and below.
      {{1280, 720}, {0, 33, 420, 237}},
      // A turned phone picture, shown 240 x 320: 96.375 columns free.
      {{240, 320}, {96, 0, 228, 303}},
      // The area's own shape fills it.
      {{840, 606}, {0, 0, 420, 303}},
      {{0, 0}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitDrawRect(c.picture, area), c.drawn) << c.picture.width();
    const QRect picture = PictureRectOf(c.picture, area);
    if (c.drawn.isEmpty()) {
      EXPECT_TRUE(picture.isEmpty());
    } else {
      EXPECT_EQ(picture, c.drawn.adjusted(1, 1, -1, -1));
    }
  }
}

TEST(CropGeometry, ViewMarginsBecomeEvenSourceMarginsRoundedHalfToEven) {
  struct Case {
    int view, source_side, picture_side, source;
  };
  const Case cases[] = {
      {10, 640, 402, 16},                // 15.92 rounds to 16
      {77, 20, 100, 14},                 // 15.4 rounds to 15, made even 14
      {33, 50, 100, 16},                 // 16.5 rounds half to even: 16
      {35, 50, 100, 18},                 // 17.5 rounds half to even: 18
      {0, 640, 402, 0},   {7, 0, 0, 6},  // no video: both sides 0, taken unscaled, made even
      {9, 300, 300, 8},                  // equal sides: unscaled
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SourceMargin(c.view, c.source_side, c.picture_side), c.source)
        << c.view << " of " << c.picture_side << " on " << c.source_side;
  }
  const CropMargins source = SourceMargins({10, 20, 30, 40}, QSize(1920, 1080), QSize(418, 235));
  EXPECT_EQ(source, (CropMargins{46, 92, 138, 184}));
}

TEST(CropGeometry, TypedMarginsAreEvenAndLeaveTenPixels) {
  struct Case {
    int typed, side, opposite, margin;
  };
  const Case cases[] = {
      {15, 640, 0, 14},     {16, 640, 0, 16},
      {-3, 640, 0, 0},      {700, 640, 0, 630},  // 10 pixels stay
      {700, 640, 101, 528},                      // 640 - 101 - 10 = 529, made even
      {50, 12, 4, 0},  // nothing to cut: 12 - 4 leaves fewer than 10 already
  };
  for (const Case& c : cases)
    EXPECT_EQ(TypedSourceMargin(c.typed, c.side, c.opposite), c.margin) << c.typed;
  EXPECT_EQ(ViewMargin(14, 640, 402), 9);  // 8.79
  EXPECT_EQ(ViewMargin(14, 0, 0), 14);
}

TEST(CropGeometry, TheRectangleStaysOnThePicture) {
  const QRect picture(9, 1, 402, 301);
  struct Case {
    const char* what;
    QRect dragged;
    bool moving;
    QRect kept;
  };
  const Case cases[] = {
      // The middle dragged past the left edge stops there with its size kept.
      {"move left", {-20, 50, 100, 80}, true, {9, 50, 100, 80}},
      {"move down right", {350, 260, 100, 80}, true, {311, 222, 100, 80}},
      // An edge dragged past the left edge stops there; the right edge stays put.
      {"left edge", {-20, 50, 130, 80}, false, {9, 50, 101, 80}},
      {"bottom-right corner", {300, 200, 200, 200}, false, {300, 200, 111, 102}},
      {"inside", {20, 20, 50, 50}, false, {20, 20, 50, 50}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeptOnPicture(c.dragged, picture, c.moving), c.kept) << c.what;
}

TEST(CropGeometry, MarginsAndTheKeptRectangleFollowEachOther) {
  const QRect picture(9, 1, 402, 301);
  const CropMargins margins{5, 6, 10, 12};
  const QRect kept = KeptRect(margins, picture);
  EXPECT_EQ(kept, QRect(19, 6, 380, 290));
  EXPECT_EQ(MarginsOf(kept, picture), margins);
  // A rectangle reaching past the picture leaves no negative margin.
  EXPECT_EQ(MarginsOf(QRect(7, 0, 410, 305), picture), (CropMargins{}));
  EXPECT_EQ(KeptSize(QSize(640, 480), {16, 16, 600, 100}), QSize(0, 448));
}

}  // namespace
}  // namespace korvex::ui
