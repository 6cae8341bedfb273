// The web and device formats' conversions of the 720p sample, as their format profiles make
// them by default, for the transcoder and for the direct loop with the same settings.
#pragma once

#include <vector>

#include "conversion_job.h"

namespace korvex::bench {

// H.265 MP4, VP9 WebM, AV1 WebM and the animated GIF (at the sample's own 25 frames/s, which
// the direct loop keeps), each with the threads the libraries choose.
std::vector<ConversionJob> WebFormatJobs();

// The name of the AV1 job, whose speed is held against real time.
inline constexpr const char* kAv1JobName = "AV1 WebM SVT preset 10 1280x720";

}  // namespace korvex::bench
