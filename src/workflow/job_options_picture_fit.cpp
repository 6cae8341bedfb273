#include "workflow/job_options_picture_fit.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "workflow/job_options_error.h"

namespace korvex::workflow {

namespace {

// The even value toward zero.
int64_t Even(int64_t n) { return 2 * (n / 2); }

// The even value away from zero.
int64_t EvenUp(int64_t n) { return n + n % 2; }

// A side of the output frame as the encoders take it: those of 4:2:0 and 4:2:2 pictures, and
// the pad filter, need even sides, so an odd side is rounded down to even (1 up to 2) and the
// picture scaled to it. Sides that are not above 0 stay, for the checks that refuse them.
int EncodableSide(int side) {
  return side > 0 ? static_cast<int>(std::max<int64_t>(2, Even(side))) : side;
}

std::string Joined(int64_t a, char separator, int64_t b) {
  return std::to_string(a) + separator + std::to_string(b);
}

bool Cropped(const TlvFilesRecord& job) {
  return job.CropTop > 0 || job.CropBottom > 0 || job.CropLeft > 0 || job.CropRight > 0;
}

void RequirePositive(int64_t width, int64_t height, const char* what) {
  if (width > 0 && height > 0) return;
  throw JobOptionsError("Cannot fit the picture: the " + std::string(what) + " size " +
                        Joined(width, 'x', height) + " is empty.");
}

// The sizes with the pixel shapes they are shown at.
struct Fit : FrameSizes {
  PixelShape source_pixels;
  PixelShape frame_pixels;
};

// Source size over frame size in each direction, and the bars that keep the aspect ratio:
// top and bottom when scaled to the frame's width, left and right when scaled to its height.
struct Scale {
  double fx = 0, fy = 0;
  int64_t vertical_pad = 0, horizontal_pad = 0;
};

double Ratio(PixelShape shape) {
  return shape.num > 0 && shape.den > 0 ? static_cast<double>(shape.num) / shape.den : 1.0;
}

bool Square(PixelShape shape) { return shape.num <= 0 || shape.den <= 0 || shape.num == shape.den; }

// The source's width counted in the output frame's pixels: what it shows as, in those pixels.
// The same as its stored width when both have pixels of one shape.
double SourceWidthInFramePixels(const Fit& s) {
  if (Square(s.source_pixels) && Square(s.frame_pixels)) return s.source_width;
  return s.source_width * Ratio(s.source_pixels) / Ratio(s.frame_pixels);
}

Scale ScaleOf(const Fit& s) {
  RequirePositive(s.source_width, s.source_height, "source");
  RequirePositive(s.width, s.height, "output");
  const double source_width = SourceWidthInFramePixels(s);
  Scale scale;
  scale.fx = source_width / s.width;
  scale.fy = static_cast<double>(s.source_height) / s.height;
  const auto scaled_height = static_cast<int64_t>(s.source_height / scale.fx);
  const auto scaled_width = static_cast<int64_t>(source_width / scale.fy);
  scale.vertical_pad = 2 * ((s.height - Even(scaled_height)) / 4);
  scale.horizontal_pad = 2 * ((s.width - Even(scaled_width)) / 4);
  return scale;
}

void SetFrame(engine::TOutputOptions& output, int64_t width, int64_t height, PixelShape pixels) {
  output.FrameSize = Joined(width, 'x', height);
  output.AspectRatio = ShownAspectText(width, height, pixels);
}

std::string FitFull(const TlvFilesRecord& job, const Fit& s, engine::TOutputOptions& output) {
  if (Cropped(job)) {
    output.CropTop = job.CropTop;
    output.CropBottom = job.CropBottom;
    output.CropLeft = job.CropLeft;
    output.CropRight = job.CropRight;
  }
  SetFrame(output, s.width, s.height, s.frame_pixels);
  return "";
}

std::string FitLetterbox(const TlvFilesRecord& job, const Fit& s, engine::TOutputOptions& output) {
  const Scale scale = ScaleOf(s);
  int64_t side_pad = 0, top_pad = 0;
  if (scale.fx > scale.fy) top_pad = scale.vertical_pad;
  if (scale.fx < scale.fy) side_pad = scale.horizontal_pad;
  const int64_t width = s.width - 2 * side_pad, height = s.height - 2 * top_pad;
  // A picture that already fills the frame needs no bars, and a pad filter without any would
  // still copy every picture once more.
  const std::string pad = side_pad == 0 && top_pad == 0 ? ""
                                                        : "pad=" + Joined(s.width, ':', s.height) +
                                                              ":" + Joined(side_pad, ':', top_pad);
  output.AspectRatio = ShownAspectText(width, height, s.frame_pixels);
  if (!Cropped(job)) {
    output.FrameSize = Joined(width, 'x', height);
    return pad;
  }
  // The crop fields keep the job's margins, and the transcoder cuts them off before the filter
  // text runs; the text only scales what is left and pads it. A crop filter here as well would
  // cut the margins a second time, out of a picture that no longer has them.
  const std::string resize = "scale=" + Joined(width, ':', height);
  return pad.empty() ? resize : resize + "," + pad;
}

// Cuts the longer direction of the kept picture towards 4:3 as it shows, half on each side.
// The shape is compared in extended precision, the cut computed in double precision like every
// ratio here; the cuts are in the source's own pixels.
std::string FitPan(const TlvFilesRecord& job, const Fit& s, engine::TOutputOptions& output) {
  const int64_t width = int64_t{s.source_width} - output.CropLeft - output.CropRight;
  const int64_t height = int64_t{s.source_height} - output.CropTop - output.CropBottom;
  RequirePositive(width, height, "cropped source");
  const long double pixel =
      Square(s.source_pixels) ? 1.0L
                              : static_cast<long double>(s.source_pixels.num) / s.source_pixels.den;
  const long double shape = pixel * width / height;
  const long double four_thirds = 4.0L / 3.0L;
  if (shape > four_thirds) {
    const double ratio = static_cast<double>(shape);
    const auto excess = static_cast<int64_t>((ratio - 4.0 / 3.0) * width);
    const int64_t cut = Even(std::llabs(excess / 2) + job.CropLeft);
    output.CropLeft = output.CropRight = static_cast<int32_t>(cut);
  } else if (shape < four_thirds) {
    const double inverse = static_cast<double>(1.0L / shape);
    const auto excess = static_cast<int64_t>((inverse - 4.0 / 3.0) * height);
    const int64_t cut = Even(std::llabs(excess / 2) + job.CropTop);
    output.CropTop = output.CropBottom = static_cast<int32_t>(cut);
  }
  SetFrame(output, s.width, s.height, s.frame_pixels);
  return "";
}

// The pad's own size comes from the source's, which may be odd: made even the other way, it
// still holds the picture (the pad filter would cut an odd size down below it).
std::string CenterPad(int64_t width, int64_t height, int64_t left, int64_t top) {
  width = EvenUp(width);
  height = EvenUp(height);
  char text[128];
  std::snprintf(text, sizeof text, "pad=%lld:%lld:%lld:%lld:black", static_cast<long long>(width),
                static_cast<long long>(height), static_cast<long long>(left),
                static_cast<long long>(top));
  return text;
}

std::string FitCenter(const Fit& s, engine::TOutputOptions& output) {
  const Scale scale = ScaleOf(s);
  output.AspectRatio = ShownAspectText(s.width, s.height, s.frame_pixels);
  const int64_t pv = scale.vertical_pad, ph = scale.horizontal_pad;
  if (scale.fx > scale.fy) {
    output.FrameSize = Joined(s.width, 'x', s.height);
    if (s.height > s.source_height)
      return CenterPad(s.source_width, s.source_height + 2 * pv, 0, pv);
    return CenterPad(s.width, s.height, 0, pv);
  }
  if (scale.fx < scale.fy) {
    output.FrameSize = Joined(s.width - 2 * ph, 'x', s.height);
    return CenterPad(s.source_width + 2 * ph, s.source_height, ph, 0);
  }
  output.FrameSize = Joined(s.width, 'x', s.height);
  return CenterPad(s.source_width, s.source_height, 0, 0);
}

}  // namespace

std::string ShownAspectText(int64_t width, int64_t height, PixelShape pixels) {
  if (Square(pixels)) return Joined(width, ':', height);
  int64_t shown_width = width * pixels.num, shown_height = height * pixels.den;
  const int64_t divisor = std::gcd(shown_width, shown_height);
  if (divisor > 0) shown_width /= divisor, shown_height /= divisor;
  return Joined(shown_width, ':', shown_height);
}

std::string FitPicture(const TlvFilesRecord& job, const FrameSizes& requested,
                       engine::TOutputOptions& output, PixelShapes pixels) {
  Fit sizes;
  static_cast<FrameSizes&>(sizes) = requested;
  sizes.source_pixels = pixels.source;
  sizes.frame_pixels = pixels.frame;
  sizes.width = EncodableSide(requested.width);
  sizes.height = EncodableSide(requested.height);
  if (job.ZoomMode == kZoomFull) return FitFull(job, sizes, output);
  if (job.ZoomMode == kZoomLetterbox) return FitLetterbox(job, sizes, output);
  if (job.ZoomMode == kZoomPan) return FitPan(job, sizes, output);
  if (job.ZoomMode == kZoomCenter) return FitCenter(sizes, output);
  return "";
}

}  // namespace korvex::workflow
