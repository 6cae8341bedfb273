// The edits of korvex-convert as they reach the converted picture: watermarks only inside their
// boxes and their seconds, the picture adjustments on every value, and the crop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "convert_command.h"
#include "engine/bitmap/bitmap24.h"
#include "engine/bitmap/bmp_file.h"
#include "fixtures/decoded_media.h"
#include "fixtures/sample_media.h"
#include "picture_difference.h"
#include "support/fine_avi_settings.h"
#include "support/temp_environment.h"

namespace korvex::testing {
namespace {

using fixtures::Rgb;
using fixtures::RgbPicture;
using fixtures::Sample;

class BatchEffectsTest : public TempEnvironment {
 protected:
  // Converts `source` into AVI in a folder of its own named `run`, with the options given
  // before the file; returns the output's path.
  std::string Convert(const std::string& run, const std::vector<std::string>& options,
                      const std::string& source) {
    const std::string folder = Root() + "/" + run;
    std::vector<std::string> arguments = {"--format", "104", "--output-dir", folder};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(source);
    const CommandResult result = RunConvert(arguments, Root());
    EXPECT_EQ(result.status, 0) << run << ": " << result.err;
    const std::vector<std::string> outputs = FolderEntries(folder);
    if (outputs.size() != 1) {
      ADD_FAILURE() << run << " left " << outputs.size() << " files";
      return "";
    }
    return folder + "/" + outputs[0];
  }
};

// ---- watermarks ----

constexpr int kFramesPerSecond = 25;
const PixelBox kImageBox = {600, 400, 40, 30};  // in the black lower half, clear of the square
constexpr int kTextCorner = 10;                 // where the command puts a text's box

// The pixels of `marked` that differ clearly from `reference` within `area`, as their bounding
// box.
PixelBox ChangedPixels(const RgbPicture& marked, const RgbPicture& reference,
                       const PixelBox& area) {
  int left = area.Right(), top = area.Bottom(), right = area.left, bottom = area.top;
  for (int y = area.top; y < area.Bottom(); ++y) {
    for (int x = area.left; x < area.Right(); ++x) {
      const Rgb a = marked.At(x, y), b = reference.At(x, y);
      if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 60) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x + 1);
      bottom = std::max(bottom, y + 1);
    }
  }
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// A frame inside the watermarks' seconds: every block wholly inside either box differs
// clearly; every block more than one block away from both boxes is as in the reference. The
// boxes show the documented colours blended at opacity 125.
void ExpectMarked(const RgbPicture& marked, const RgbPicture& reference) {
  // The text's box lies on the red bar; its size comes from the font, so it is read from the
  // changes in the upper left quarter.
  const PixelBox text = ChangedPixels(marked, reference, {0, 0, 640, 360});
  EXPECT_NEAR(text.left, kTextCorner, 1);
  EXPECT_NEAR(text.top, kTextCorner, 1);
  EXPECT_GE(text.width, 40);
  EXPECT_LE(text.width, 300);
  EXPECT_GE(text.height, 20);
  EXPECT_LE(text.height, 80);

  const BlockDifference difference(marked, reference);
  for (int row = 0; row < difference.Rows(); ++row) {
    for (int column = 0; column < difference.Columns(); ++column) {
      const PixelBox block = difference.Block(column, row);
      const double value = difference.At(column, row);
      if (Inside(block, text) || Inside(block, kImageBox)) {
        EXPECT_GT(value, 20) << "block at " << block.left << "," << block.top;
      } else if (!Overlap(block, Grown(text, BlockDifference::kSide)) &&
                 !Overlap(block, Grown(kImageBox, BlockDifference::kSide))) {
        EXPECT_LT(value, 3) << "block at " << block.left << "," << block.top;
      }
    }
  }

  // Green (0,128,0) over red, and the red picture over black, each at 125/255.
  const Rgb box = marked.At(text.Right() - 3, text.Bottom() - 3);
  EXPECT_TRUE(Near(box, {130, 63, 0}, 25)) << Text(box);
  int blue_pixels = 0;  // the letters: blue (0,0,255) over red
  for (int y = text.top; y < text.Bottom(); ++y) {
    for (int x = text.left; x < text.Right(); ++x) blue_pixels += marked.At(x, y).b > 80;
  }
  EXPECT_GT(blue_pixels, 50);
  const Rgb image = marked.At(kImageBox.left + 20, kImageBox.top + 15);
  EXPECT_TRUE(Near(image, {125, 0, 0}, 25)) << Text(image);
}

void ExpectUnmarked(const RgbPicture& marked, const RgbPicture& reference) {
  const BlockDifference difference(marked, reference);
  for (int row = 0; row < difference.Rows(); ++row) {
    for (int column = 0; column < difference.Columns(); ++column) {
      EXPECT_LT(difference.At(column, row), 3)
          << "block at " << column * BlockDifference::kSide << "," << row * BlockDifference::kSide;
    }
  }
}

// The 720p source trimmed to its first 6 s, converted twice with the same brightness: once
// with a text and a picture watermark for seconds 2 to 4, once without. The marks cover source
// seconds 2.000 to 4.999: frames 50 to 124 at 25 frames a second.
TEST_F(BatchEffectsTest, WatermarksChangeOnlyTheirBoxesInTheirSeconds) {
  WriteFile(AppData() + "/korvexavimovconverter.ini", kFineAviSettings);
  const std::string picture_file = Root() + "/mark.bmp";
  engine::Bitmap24 red(kImageBox.width, kImageBox.height);
  for (int y = 0; y < red.Height(); ++y) {
    for (int x = 0; x < red.Width(); ++x) red.SetPixel(x, y, 255, 0, 0);
  }
  engine::WriteBmpFile(red, picture_file);

  const std::string source = fixtures::SamplePath(Sample::kAvi720p);
  const std::string reference =
      Convert("reference", {"--trim", "0,6", "--brightness", "320"}, source);
  const std::string marked =
      Convert("marked",
              {"--trim", "0,6", "--brightness", "320", "--text", "Korvex,2,4", "--image",
               picture_file + "," + std::to_string(kImageBox.left) + "," +
                   std::to_string(kImageBox.top) + ",2,4"},
              source);
  ASSERT_FALSE(reference.empty() || marked.empty());

  const std::set<int> marked_frames = {2 * kFramesPerSecond, 3 * kFramesPerSecond,
                                       5 * kFramesPerSecond - 1};
  const std::set<int> unmarked_frames = {2 * kFramesPerSecond - 1, 5 * kFramesPerSecond,
                                         5 * kFramesPerSecond + 10};
  std::set<int> frames = marked_frames;
  frames.insert(unmarked_frames.begin(), unmarked_frames.end());
  const std::map<int, RgbPicture> with = fixtures::DecodePictures(marked, frames);
  const std::map<int, RgbPicture> without = fixtures::DecodePictures(reference, frames);
  for (int frame : frames) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    ASSERT_EQ(with.at(frame).width, 1280);
    ASSERT_EQ(with.at(frame).height, 720);
    if (marked_frames.count(frame)) {
      ExpectMarked(with.at(frame), without.at(frame));
    } else {
      ExpectUnmarked(with.at(frame), without.at(frame));
    }
  }
}

// A PNG of 8-bit RGBA pixels (rows top first, 4 bytes a pixel), its picture data in stored
// (uncompressed) deflate blocks: enough for any reader, with no compressor needed here.
std::string RgbaPng(int width, int height, const std::vector<uint8_t>& rgba) {
  const auto crc = [](const std::string& bytes) {
    uint32_t value = 0xFFFFFFFF;
    for (unsigned char byte : bytes) {
      value ^= byte;
      for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ (0xEDB88320 & (0 - (value & 1)));
    }
    return ~value;
  };
  const auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  const auto chunk = [&](const std::string& type, const std::string& data) {
    return be32(static_cast<uint32_t>(data.size())) + type + data + be32(crc(type + data));
  };
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<size_t>(y) * width * 4,
               static_cast<size_t>(width) * 4);
  }
  std::string deflated = "\x78\x01";
  for (size_t at = 0; at < raw.size(); at += 65535) {
    const size_t length = std::min<size_t>(65535, raw.size() - at);
    deflated += static_cast<char>(at + length == raw.size() ? 1 : 0);
    deflated += static_cast<char>(length & 0xFF);
    deflated += static_cast<char>(length >> 8);
    deflated += static_cast<char>(~length & 0xFF);
    deflated += static_cast<char>((~length >> 8) & 0xFF);
    deflated += raw.substr(at, length);
  }
  uint32_t a = 1, b = 0;
  for (unsigned char byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  deflated += be32((b << 16) | a);
  const std::string header = be32(static_cast<uint32_t>(width)) +
                             be32(static_cast<uint32_t>(height)) + std::string("\x08\x06\0\0\0", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", deflated) +
         chunk("IEND", "");
}

// A PNG picture is blended with its own transparency: its opaque left half covers the frame,
// its transparent right half leaves it as it was.
TEST_F(BatchEffectsTest, PngPictureMarkKeepsItsTransparency) {
  WriteFile(AppData() + "/korvexavimovconverter.ini", kFineAviSettings);
  const PixelBox opaque = {608, 400, 32, 32}, clear = {640, 400, 32, 32};
  std::vector<uint8_t> rgba;
  for (int y = 0; y < opaque.height; ++y) {
    for (int x = 0; x < opaque.width + clear.width; ++x) {
      const bool shown = x < opaque.width;
      rgba.insert(rgba.end(), {255, 0, 0, static_cast<uint8_t>(shown ? 255 : 0)});
    }
  }
  const std::string picture_file = Root() + "/half.png";
  WriteFile(picture_file, RgbaPng(opaque.width + clear.width, opaque.height, rgba));

  const std::string source = fixtures::SamplePath(Sample::kAvi720p);
  const std::string reference = Convert("reference", {"--trim", "0,1"}, source);
  const std::string marked = Convert("marked",
                                     {"--trim", "0,1", "--image",
                                      picture_file + "," + std::to_string(opaque.left) + "," +
                                          std::to_string(opaque.top) + ",0,0"},
                                     source);
  ASSERT_FALSE(reference.empty() || marked.empty());
  const RgbPicture with = fixtures::DecodePicture(marked, 10);
  const RgbPicture without = fixtures::DecodePicture(reference, 10);
  const BlockDifference difference(with, without);
  for (int row = 0; row < difference.Rows(); ++row) {
    for (int column = 0; column < difference.Columns(); ++column) {
      const PixelBox block = difference.Block(column, row);
      if (Inside(block, opaque)) {
        EXPECT_GT(difference.At(column, row), 20) << block.left << "," << block.top;
      } else if (!Overlap(block, Grown(opaque, BlockDifference::kSide))) {
        EXPECT_LT(difference.At(column, row), 3) << block.left << "," << block.top;
      }
    }
  }
  // Red at the command's opacity of 125 over the black half of the picture.
  const Rgb covered = with.At(opaque.left + 16, opaque.top + 16);
  EXPECT_TRUE(Near(covered, {125, 0, 0}, 25)) << Text(covered);
}

// The seconds of a watermark are the source's: with the first half second trimmed off, a mark
// for second 1 shows from about half a second into the output, and not before.
TEST_F(BatchEffectsTest, WatermarkSecondsCountFromTheSourcesStart) {
  WriteFile(AppData() + "/korvexavimovconverter.ini", kFineAviSettings);
  const std::string source = fixtures::SamplePath(Sample::kAviMpeg4Mp3);
  const std::string reference = Convert("reference", {"--trim", "0.5,0"}, source);
  const std::string marked = Convert("marked", {"--trim", "0.5,0", "--text", "Korvex,1,1"}, source);
  ASSERT_FALSE(reference.empty() || marked.empty());

  // The output starts near source time 0.5 s: its frames 5 and 20 show about 0.7 s and 1.3 s.
  const std::map<int, RgbPicture> with = fixtures::DecodePictures(marked, {5, 20});
  const std::map<int, RgbPicture> without = fixtures::DecodePictures(reference, {5, 20});
  ExpectUnmarked(with.at(5), without.at(5));
  const BlockDifference difference(with.at(20), without.at(20));
  EXPECT_GT(difference.At(1, 1), 20);  // the block at 16,16 lies inside the text's box
}

// ---- trim ----

// The mark lies 5 s into a group of pictures 10 s long: the output opens on the source's
// picture at the mark (frame 50 at 10 frames a second) and holds the 5 s from there, without
// the group's pictures before the mark.
TEST_F(BatchEffectsTest, TrimInsideAGroupOfPicturesStartsAtTheMark) {
  WriteFile(AppData() + "/korvexavimovconverter.ini", kFineAviSettings);
  const fixtures::SampleFacts& facts = fixtures::Facts(Sample::kAviLongGop);
  const std::string output =
      Convert("trim", {"--trim", "5,5"}, fixtures::SamplePath(Sample::kAviLongGop));
  ASSERT_FALSE(output.empty());

  const int row = fixtures::SquareTop(facts) + fixtures::SquareSide(facts) / 2;
  const std::map<int, RgbPicture> pictures = fixtures::DecodePictures(output, {0, 49});
  for (const auto& [index, picture] : pictures) {
    SCOPED_TRACE("frame " + std::to_string(index));
    int left = 0;
    while (left < picture.width && picture.At(left, row).g < 128) ++left;
    EXPECT_NEAR(left, fixtures::SquareLeft(facts, 50 + index), 2);
  }
  EXPECT_ANY_THROW(fixtures::DecodePicture(output, 50)) << "more than 5 s of pictures";
}

// ---- brightness, contrast ----

// The samples hold only full-scale colours, which brightness scaling leaves alone (0 stays 0,
// 255 stays 255). So the sample is first converted at brightness 128, which halves every
// value; the edit under test then works on that half-intensity picture.
struct Adjustment {
  const char* name;
  std::vector<std::string> options;
  Rgb red_bar;     // what the half-intensity red bar (128,0,0) becomes
  Rgb background;  // what black becomes
};

void PrintTo(const Adjustment& adjustment, std::ostream* out) { *out << adjustment.name; }

const Adjustment kAdjustments[] = {
    {"None", {}, {128, 0, 0}, {0, 0, 0}},
    {"Brightness320", {"--brightness", "320"}, {160, 0, 0}, {0, 0, 0}},  // values * 320 / 256
    {"Brightness128", {"--brightness", "128"}, {64, 0, 0}, {0, 0, 0}},
    {"ContrastMinus100", {"--contrast", "-100"}, {170, 170, 170}, {170, 170, 170}},  // flat
};

class BatchAdjustmentTest : public BatchEffectsTest,
                            public ::testing::WithParamInterface<Adjustment> {};

TEST_P(BatchAdjustmentTest, ChangesTheValuesAsDocumented) {
  WriteFile(AppData() + "/korvexavimovconverter.ini", kFineAviSettings);
  const std::string half =
      Convert("half", {"--brightness", "128"}, fixtures::SamplePath(Sample::kAviMpeg4Mp3));
  ASSERT_FALSE(half.empty());
  const Rgb halved = fixtures::DecodePicture(half, 10).At(40, 60);
  ASSERT_TRUE(Near(halved, {128, 0, 0}, 12)) << Text(halved);

  const std::string adjusted = Convert("adjusted", GetParam().options, half);
  ASSERT_FALSE(adjusted.empty());
  const RgbPicture picture = fixtures::DecodePicture(adjusted, 10);
  const Rgb bar = picture.At(40, 60), background = picture.At(160, 140);
  EXPECT_TRUE(Near(bar, GetParam().red_bar, 12)) << Text(bar);
  EXPECT_TRUE(Near(background, GetParam().background, 12)) << Text(background);
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchAdjustmentTest, ::testing::ValuesIn(kAdjustments),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- crop ----

// A point of the converted 320x240 picture and the colour it must show. The points are chosen
// so that the answer is the same whether the kept part is stretched to the frame or fitted
// into it with bars.
struct Spot {
  int x, y;
  Rgb colour;
};

struct Crop {
  const char* name;
  const char* margins;  // TOP,LEFT,BOTTOM,RIGHT
  std::vector<Spot> spots;
};

void PrintTo(const Crop& crop, std::ostream* out) { *out << crop.name << " " << crop.margins; }

constexpr Rgb kRed = fixtures::kBarColours[0], kGreen = fixtures::kBarColours[1],
              kBlue = fixtures::kBarColours[2], kWhite = fixtures::kBarColours[3];

// The source's bars span x 0-79 red, 80-159 green, 160-239 blue, 240-319 white, rows 0-119;
// rows 120-149 are black everywhere.
const Crop kCrops[] = {
    {"BothSides", "0,80,0,80", {{120, 60, kGreen}, {200, 60, kBlue}}},
    {"OddMarginsMadeEven", "1,81,1,81", {{120, 60, kGreen}, {200, 60, kBlue}}},
    {"RightHalfOff", "0,0,0,160", {{120, 60, kRed}, {200, 60, kGreen}}},
    {"TopAndBottom",
     "40,0,40,0",
     {{40, 60, kRed}, {280, 60, kWhite}, {40, 130, {0, 0, 0}}, {280, 130, {0, 0, 0}}}},
    {"AllSides",
     "20,20,20,20",
     {{40, 40, kRed}, {120, 40, kGreen}, {200, 40, kBlue}, {280, 40, kWhite}}},
};

// The picture fit decides how the crop reaches the engine: a fresh settings folder fits the
// picture into the frame with bars (letterbox), the stretching fit of a user's section does not.
struct Fit {
  const char* name;
  const char* settings;  // the application INI to start with; nullptr: none
};

void PrintTo(const Fit& fit, std::ostream* out) { *out << fit.name; }

const Fit kFits[] = {{"FreshSettings", nullptr}, {"Stretched", kFineAviSettings}};

class BatchCropTest : public BatchEffectsTest,
                      public ::testing::WithParamInterface<std::tuple<Crop, Fit>> {};

TEST_P(BatchCropTest, KeepsThePartInsideTheMargins) {
  const auto& [crop, fit] = GetParam();
  if (fit.settings) WriteFile(AppData() + "/korvexavimovconverter.ini", fit.settings);
  const std::string output =
      Convert("cropped", {"--crop", crop.margins}, fixtures::SamplePath(Sample::kAviMpeg4Mp3));
  ASSERT_FALSE(output.empty());
  const RgbPicture picture = fixtures::DecodePicture(output, 10);
  ASSERT_EQ(picture.width, 320);
  ASSERT_EQ(picture.height, 240);
  for (const Spot& spot : crop.spots) {
    const Rgb seen = picture.At(spot.x, spot.y);
    EXPECT_TRUE(Near(seen, spot.colour, 48))
        << "at " << spot.x << "," << spot.y << ": " << Text(seen) << ", not " << Text(spot.colour);
  }
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchCropTest,
                         ::testing::Combine(::testing::ValuesIn(kCrops),
                                            ::testing::ValuesIn(kFits)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace korvex::testing
