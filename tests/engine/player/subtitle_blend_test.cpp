#include "engine/player/subtitle_blend.h"

#include <gtest/gtest.h>

#include "subtitle_test_pictures.h"

namespace korvex::engine {
namespace {

// Standard BT.601 studio-range values of the primaries, white and black; alpha passes through.
TEST(SubtitleBlendTest, ConvertsPaletteToStudioRangeYuvKeepingAlpha) {
  const struct {
    uint32_t argb, yuva;
  } cases[] = {
      {0xffffffff, Yuva(0xff, 235, 128, 128)}, {0xff000000, Yuva(0xff, 16, 128, 128)},
      {0xffff0000, Yuva(0xff, 81, 90, 240)},   {0x8000ff00, Yuva(0x80, 145, 54, 34)},
      {0x000000ff, Yuva(0x00, 41, 240, 110)},
  };
  for (const auto& c : cases) {
    SolidRect rect(0, 0, 1, 1, c.argb);
    ConvertPaletteToYuv(rect.Get());
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(rect.Get().data[1])[1], c.yuva)
        << std::hex << c.argb;
  }
}

// Luma takes each covered pixel's colour by its alpha; a chroma sample takes it by the share of
// its 2x2 block (within the picture) that the rectangle covers.
TEST(SubtitleBlendTest, BlendsLumaPerPixelAndChromaPerBlockClippedToThePicture) {
  constexpr uint32_t kOpaque = Yuva(255, 200, 60, 220);
  const struct {
    const char* name;
    int width, height;
    int x, y, w, h;
    uint32_t colour;
    uint8_t index;
    std::vector<Probe> probes;
  } cases[] = {
      {"opaque on whole blocks",
       8,
       8,
       2,
       2,
       4,
       4,
       kOpaque,
       1,
       {{0, 2, 2, 200},
        {0, 5, 5, 200},
        {0, 1, 2, kBlackY},
        {0, 6, 5, kBlackY},
        {1, 1, 1, 60},
        {2, 1, 1, 220},
        {1, 2, 2, 60},
        {2, 2, 2, 220},
        {1, 0, 0, kNeutralChroma},
        {1, 3, 3, kNeutralChroma}}},
      // (200 x 136 + 16 x 119) / 255; chroma (60 x 136 + 128 x 119) / 255 and so on.
      {"half transparent",
       8,
       8,
       2,
       2,
       4,
       4,
       Yuva(136, 200, 60, 220),
       1,
       {{0, 3, 3, 114}, {1, 1, 1, 92}, {2, 1, 1, 177}, {0, 1, 1, kBlackY}}},
      // Blocks covered by one pixel of four, by two, and whole.
      {"odd place and size",
       8,
       8,
       1,
       1,
       3,
       3,
       kOpaque,
       1,
       {{0, 1, 1, 200},
        {0, 3, 3, 200},
        {0, 0, 0, kBlackY},
        {0, 4, 3, kBlackY},
        {1, 0, 0, 111},
        {2, 0, 0, 151},
        {1, 1, 0, 94},
        {2, 1, 0, 174},
        {1, 0, 1, 94},
        {1, 1, 1, 60},
        {2, 1, 1, 220}}},
      // A 7x5 picture: its last chroma column and row cover one luma column and row.
      {"clipped at the right and bottom of an odd picture",
       7,
       5,
       4,
       2,
       8,
       8,
       kOpaque,
       1,
       {{0, 6, 4, 200},
        {0, 4, 2, 200},
        {0, 3, 2, kBlackY},
        {0, 4, 1, kBlackY},
        {1, 3, 2, 60},
        {2, 3, 2, 220},
        {1, 3, 1, 60},
        {1, 2, 1, 60},
        {1, 1, 1, kNeutralChroma}}},
      {"clipped at the left and top",
       8,
       8,
       -3,
       -3,
       5,
       5,
       kOpaque,
       1,
       {{0, 0, 0, 200},
        {0, 1, 1, 200},
        {0, 2, 1, kBlackY},
        {0, 1, 2, kBlackY},
        {1, 0, 0, 60},
        {1, 1, 1, kNeutralChroma}}},
      {"wholly outside",
       8,
       8,
       8,
       0,
       4,
       4,
       kOpaque,
       1,
       {{0, 7, 0, kBlackY}, {1, 3, 0, kNeutralChroma}}},
      {"index past the palette",
       8,
       8,
       0,
       0,
       4,
       4,
       kOpaque,
       9,
       {{0, 0, 0, kBlackY}, {1, 0, 0, kNeutralChroma}}},
  };
  for (const auto& c : cases) {
    Overlay overlay(c.width, c.height);
    SolidRect rect(c.x, c.y, c.w, c.h, c.colour, c.index);
    BlendRect(rect.Get(), overlay);
    ExpectSamples(overlay, c.probes, c.name);
  }
}

}  // namespace
}  // namespace korvex::engine
