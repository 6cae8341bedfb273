/*
 * Builds share-page addresses for the social services. EncodeQueryParameter escapes every byte
 * outside the unreserved set. ShareAddress inserts the encoded product address into each service's
 * query string, and for some services the encoded title as well.
 */
#include "workflow/share_addresses.h"

#include <cstdio>

namespace korvex::workflow {

namespace {

// ASCII only, whatever the program's locale says.
bool Unreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string EncodeQueryParameter(const std::string& text) {
  std::string encoded;
  for (const char c : text) {
    if (Unreserved(c)) {
      encoded += c;
    } else {
      char escape[4];
      // Each byte becomes "%XX" in upper-case hex, including each byte of a UTF-8 sequence. The
      // cast keeps bytes above 0x7F from printing as negative numbers. The four-char buffer holds
      // three characters plus the terminator, so a space gives "%20".
      std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(c));
      encoded += escape;
    }
  }
  return encoded;
}

std::string ShareAddress(ShareService service, const std::string& website) {
  const std::string address = EncodeQueryParameter(website);
  const std::string title = EncodeQueryParameter(kShareTitle);
  switch (service) {
    case ShareService::kFacebook:
      return "https://www.facebook.com/share.php?u=" + address;
    case ShareService::kGoogle:
      return "https://plus.google.com/share?url=" + address;
    case ShareService::kTwitter:
      // Twitter takes a single text parameter, so the promotion and the raw address are joined
      // first and encoded together. The joining space becomes "%20".
      return "https://twitter.com/intent/tweet?source=webclient&text=" +
             EncodeQueryParameter(std::string(kSharePromotion) + " " + website);
    case ShareService::kDelicious:
      return "https://del.icio.us/post?url=" + address + "&title=" + title;
    case ShareService::kDigg:
      return "https://digg.com/submit?phase=2&url=" + address + "&title=" + title;
    case ShareService::kStumbleUpon:
      return "https://www.stumbleupon.com/submit?url=" + address + "&title=" + title;
    case ShareService::kReddit:
      return "https://www.reddit.com/submit?url=" + address + "&title=" + title;
  }
  // This is reached only by a value outside the enumerators, and it returns an empty address.
  return {};
}

}  // namespace korvex::workflow
