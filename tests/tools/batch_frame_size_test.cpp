// korvex-convert with every format that keeps the source's frame size, on tiny clips of every
// size from 1x1 to 33x33 and of the odd and narrow sizes that phones, the web and old cameras
// give. The batch runs with the preview bitmap on, whose picture conversion once wrote past its
// buffer at such sizes, and odd sides could not be padded or encoded at all. Each file must
// convert into a picture that decodes, at the source's size made even, of the source's shape;
// also with the frame hook on, which converts every frame to a bitmap and back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "convert_command.h"
#include "fixtures/decoded_media.h"
#include "fixtures/odd_media.h"
#include "picture_difference.h"
#include "support/temp_environment.h"

namespace korvex::testing {
namespace {

struct FrameSize {
  int width, height;
};

std::vector<FrameSize> SourceSizes() {
  std::vector<FrameSize> sizes;
  for (int side = 1; side <= 33; ++side) sizes.push_back({side, side});
  for (FrameSize odd : {FrameSize{2, 240}, FrameSize{4, 240}, FrameSize{120, 90},
                        FrameSize{200, 150}, FrameSize{360, 240}, FrameSize{853, 480},
                        FrameSize{854, 481}, FrameSize{720, 405}, FrameSize{321, 241}})
    sizes.push_back(odd);
  return sizes;
}

std::string SizeText(FrameSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

struct AsSourceFormat {
  int code;
  const char* extension;
  // A picture adjustment turns the frame hook on: every frame goes to a bitmap and back.
  bool hook = false;
};

std::string Name(const AsSourceFormat& format) {
  return "Code" + std::to_string(format.code) + (format.hook ? "WithHook" : "");
}

void PrintTo(const AsSourceFormat& format, std::ostream* out) { *out << Name(format); }

class BatchFrameSizeTest : public TempEnvironment,
                           public ::testing::WithParamInterface<AsSourceFormat> {};

TEST_P(BatchFrameSizeTest, EverySizeConvertsKeepingItsShape) {
  const AsSourceFormat format = GetParam();
  const std::vector<FrameSize> sizes = SourceSizes();
  const std::string clips = Root() + "/clips";
  std::filesystem::create_directories(clips);
  std::vector<std::string> arguments = {"--format", std::to_string(format.code), "--output-dir",
                                        Root() + "/converted"};
  if (format.hook) arguments.insert(arguments.end(), {"--brightness", "256"});
  for (FrameSize size : sizes) {
    const std::string path = clips + "/clip_" + SizeText(size) + ".mkv";
    fixtures::WriteSizedClip(size.width, size.height, 3, path);
    arguments.push_back(path);
  }
  // One batch for every size: a crash in any file shows as a lost exit status.
  const CommandResult result = RunConvert(arguments, Root());
  ASSERT_EQ(result.status, 0) << result.err;

  for (FrameSize size : sizes) {
    SCOPED_TRACE(SizeText(size));
    const std::string output =
        Root() + "/converted/clip_" + SizeText(size) + "_(new)." + format.extension;
    ASSERT_TRUE(std::filesystem::exists(output));
    const fixtures::RgbPicture picture = fixtures::DecodePicture(output, 0);
    // Encoders of 4:2:0 pictures take even sides only: an odd side is one pixel shorter, 1 longer.
    EXPECT_EQ(picture.width % 2, 0);
    EXPECT_EQ(picture.height % 2, 0);
    EXPECT_LE(std::abs(picture.width - size.width), 1);
    EXPECT_LE(std::abs(picture.height - size.height), 1);
    const double shape = static_cast<double>(size.width) / size.height;
    EXPECT_NEAR(static_cast<double>(picture.width) / picture.height, shape, 0.01 * shape);
    // Large enough to show the known picture: its first bar, red, at the top left.
    if (picture.width >= 64 && picture.height >= 64) {
      const fixtures::Rgb seen = picture.At(picture.width / 8, picture.height / 4);
      EXPECT_TRUE(Near(seen, fixtures::kBarColours[0], 48)) << Text(seen);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchFrameSizeTest,
                         ::testing::Values(AsSourceFormat{0, "mov"}, AsSourceFormat{100, "mpg"},
                                           AsSourceFormat{102, "mp4"}, AsSourceFormat{103, "mp4"},
                                           AsSourceFormat{104, "avi"}, AsSourceFormat{105, "wmv"},
                                           AsSourceFormat{103, "mp4", true}),
                         [](const auto& info) { return Name(info.param); });

// Each way of fitting the picture, with and without odd crop margins, on sources of odd width
// and height: the frame, the bars and the pads all come out even, and the file converts.
struct Fit {
  const char* zoom;  // the format section's "parazoom"
  const char* crop;  // --crop TOP,LEFT,BOTTOM,RIGHT
};

void PrintTo(const Fit& fit, std::ostream* out) { *out << fit.zoom << " " << fit.crop; }

class BatchOddSizeFitTest : public TempEnvironment, public ::testing::WithParamInterface<Fit> {};

TEST_P(BatchOddSizeFitTest, ConvertsIntoEvenSides) {
  const Fit& fit = GetParam();
  WriteFile(AppData() + "/korvexavimovconverter.ini",
            std::string("[formatInfo104]\nparazoom=") + fit.zoom +
                "\nparaVideoSize=as source\nparaVideoEncoder=mpeg4\n");
  std::vector<std::string> arguments = {"--format", "104",          "--crop",
                                        fit.crop,   "--output-dir", Root() + "/converted"};
  const FrameSize sizes[] = {{853, 480}, {321, 241}};
  for (FrameSize size : sizes) {
    const std::string path = Root() + "/clip_" + SizeText(size) + ".mkv";
    fixtures::WriteSizedClip(size.width, size.height, 3, path);
    arguments.push_back(path);
  }
  const CommandResult result = RunConvert(arguments, Root());
  ASSERT_EQ(result.status, 0) << result.err;
  for (FrameSize size : sizes) {
    SCOPED_TRACE(SizeText(size));
    const fixtures::RgbPicture picture =
        fixtures::DecodePicture(Root() + "/converted/clip_" + SizeText(size) + "_(new).avi", 0);
    EXPECT_EQ(picture.width % 2, 0);
    EXPECT_EQ(picture.height % 2, 0);
    EXPECT_GE(picture.width, size.width - 1);
    EXPECT_GE(picture.height, size.height - 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchOddSizeFitTest,
                         ::testing::Values(Fit{"full", "0,0,0,0"}, Fit{"full", "3,5,7,9"},
                                           Fit{"lbox", "0,0,0,0"}, Fit{"lbox", "3,5,7,9"},
                                           Fit{"pan", "0,0,0,0"}, Fit{"pan", "3,5,7,9"},
                                           Fit{"center", "0,0,0,0"}, Fit{"center", "3,5,7,9"}),
                         [](const auto& info) {
                           return std::string(info.param.zoom) +
                                  (info.param.crop[0] == '0' ? "" : "Cropped");
                         });

}  // namespace
}  // namespace korvex::testing
