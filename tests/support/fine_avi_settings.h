// The user's choices for the AVI format that keep the source's frame size and rate at a bit rate
// where the MPEG-4 encoder works at its finest quantiser: the output then differs from what went
// into the encoder only by small coding errors, and tests can compare its pixels.
#pragma once

namespace korvex::testing {

inline constexpr const char* kFineAviSettings =
    "[formatInfo104]\n"
    "paraVideoEncoder=mpeg4\n"
    "paraVideoSize=as source\n"
    "paraVideoBitRate=20000\n"
    "paraFrameRate=as source\n"
    "paraZoom=full\n"
    "paraAudioEncoder=libmp3lame\n"
    "paraChannel=2\n"
    "paraSampleRate=44100\n"
    "paraAudioBitRate=128\n"
    "paraVolume=256\n";

}  // namespace korvex::testing
