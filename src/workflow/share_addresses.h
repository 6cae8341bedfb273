// The addresses of the share buttons: each social service's share page with the product's web
// page as a parameter.
#pragma once

#include <string>

namespace korvex::workflow {

enum class ShareService { kFacebook, kGoogle, kTwitter, kDelicious, kDigg, kStumbleUpon, kReddit };

// The title and the promotional text that go with a shared address.
inline constexpr const char* kShareTitle = "Korvex Video Converter";
inline constexpr const char* kSharePromotion =
    "Korvex Video Converter: convert video and audio files on Linux";

// The share page of `service` for `website`. Every parameter is percent-encoded, so that an
// address with "&" or "?" of its own stays one parameter.
std::string ShareAddress(ShareService service, const std::string& website);

// Percent-encoding of a query parameter: everything but letters, digits and "-._~".
std::string EncodeQueryParameter(const std::string& text);

}  // namespace korvex::workflow
