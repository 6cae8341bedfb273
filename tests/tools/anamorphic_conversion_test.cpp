// korvex-convert on sources whose pixels are not square (MPEG-2 and DV at 4:3 and 16:9, PAL
// and NTSC) into every video format with its factory settings: the picture in the output must
// show at the source's shape, whether the format writes the pixel shape or the frame size keeps
// it. A square-pixel source goes through unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "convert_command.h"
#include "fixtures/anamorphic_media.h"
#include "fixtures/decoded_media.h"
#include "fixtures/odd_media.h"
#include "support/temp_environment.h"

namespace korvex::testing {
namespace {

// What a format's factory size does with the source's pixels.
enum class Pixels {
  kKept,     // "as source": the stored size is kept, and the pixel shape written
  kSquared,  // "as source": square pixels, the width made what the source shows at
  kFrame,    // a size of the format's own, which the picture is fitted into
};

struct VideoFormat {
  int code;
  const char* extension;
  Pixels pixels;
};

void PrintTo(const VideoFormat& format, std::ostream* out) { *out << format.code; }

// Where the known picture lies in a decoded frame: the bars of its top half are bright from
// edge to edge, so the columns they span and the first row they reach give the picture's
// width and (with bars alike above and below) its height.
struct PictureArea {
  int width = 0, height = 0;
};

bool Bright(const fixtures::Rgb& pixel) { return pixel.r + pixel.g + pixel.b > 150; }

PictureArea AreaOfPicture(const fixtures::RgbPicture& frame) {
  const int row = frame.height / 4;
  int left = 0, right = frame.width - 1;
  while (left < frame.width && !Bright(frame.At(left, row))) ++left;
  while (right > left && !Bright(frame.At(right, row))) --right;
  const int column = left + (right - left) / 8;  // inside the first bar
  int top = 0;
  while (top < frame.height / 2 && !Bright(frame.At(column, top))) ++top;
  return {right - left + 1, frame.height - 2 * top};
}

class AnamorphicConversionTest : public TempEnvironment,
                                 public ::testing::WithParamInterface<VideoFormat> {};

TEST_P(AnamorphicConversionTest, OutputShowsTheSourceShape) {
  const VideoFormat format = GetParam();
  const std::vector<fixtures::AnamorphicClip>& clips = fixtures::AnamorphicClips();
  const std::string sources = Root() + "/sources";
  std::filesystem::create_directories(sources);
  std::vector<std::string> arguments = {"--format", std::to_string(format.code), "--output-dir",
                                        Root() + "/converted"};
  for (size_t i = 0; i < clips.size(); ++i) {
    const std::string path = sources + "/clip" + std::to_string(i) + clips[i].extension;
    fixtures::WriteAnamorphicClip(clips[i], path);
    arguments.push_back(path);
  }
  fixtures::WriteSizedClip(320, 240, 3, sources + "/square.mkv");
  arguments.push_back(sources + "/square.mkv");
  const CommandResult result = RunConvert(arguments, Root());
  ASSERT_EQ(result.status, 0) << result.err;

  const auto output = [&](const std::string& name) {
    return Root() + "/converted/" + name + "_(new)." + format.extension;
  };
  for (size_t i = 0; i < clips.size(); ++i) {
    const fixtures::AnamorphicClip& clip = clips[i];
    SCOPED_TRACE(clip.name);
    const std::string path = output("clip" + std::to_string(i));
    const fixtures::RgbPicture frame = fixtures::DecodePicture(path, 0);
    const double pixel_shape = fixtures::ShownPixelShape(path);
    const PictureArea area = AreaOfPicture(frame);
    ASSERT_GT(area.height, 0);
    const double shown = area.width * pixel_shape / area.height;
    EXPECT_NEAR(shown, clip.ShownAspect(), 0.02 * clip.ShownAspect())
        << frame.width << "x" << frame.height << " pixels " << pixel_shape << " picture "
        << area.width << "x" << area.height;
    if (format.pixels == Pixels::kKept) {
      EXPECT_EQ(frame.width, clip.width);
      EXPECT_EQ(frame.height, clip.height);
      EXPECT_NEAR(pixel_shape, static_cast<double>(clip.sar_num) / clip.sar_den, 0.01);
    } else if (format.pixels == Pixels::kSquared) {
      EXPECT_NEAR(frame.width, clip.width * clip.sar_num / clip.sar_den, 2);
      EXPECT_EQ(frame.height, clip.height);
      EXPECT_DOUBLE_EQ(pixel_shape, 1.0);
    }
  }
  SCOPED_TRACE("square pixels");
  const std::string square = output("square");
  const fixtures::RgbPicture frame = fixtures::DecodePicture(square, 0);
  const PictureArea area = AreaOfPicture(frame);
  const double pixel_shape = fixtures::ShownPixelShape(square);
  EXPECT_NEAR(area.width * pixel_shape / area.height, 4.0 / 3.0, 0.02 * 4 / 3);
  if (format.pixels != Pixels::kFrame) {
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.height, 240);
    EXPECT_DOUBLE_EQ(pixel_shape, 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Batch, AnamorphicConversionTest,
    ::testing::Values(
        VideoFormat{0, "mov", Pixels::kKept}, VideoFormat{1, "mp4", Pixels::kFrame},
        VideoFormat{100, "mpg", Pixels::kSquared}, VideoFormat{101, "mpg", Pixels::kFrame},
        VideoFormat{102, "mp4", Pixels::kKept}, VideoFormat{103, "mp4", Pixels::kKept},
        VideoFormat{104, "avi", Pixels::kKept}, VideoFormat{105, "wmv", Pixels::kKept},
        VideoFormat{106, "avi", Pixels::kKept}, VideoFormat{107, "avi", Pixels::kKept},
        VideoFormat{108, "dv", Pixels::kFrame}, VideoFormat{109, "dv", Pixels::kFrame}),
    [](const auto& info) { return "Code" + std::to_string(info.param.code); });

}  // namespace
}  // namespace korvex::testing
