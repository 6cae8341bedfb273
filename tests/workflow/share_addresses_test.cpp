/*
 * Checks the share links: each service's link starts with https and ends with its path and the
 * percent-encoded page address, some adding the title parameter, while EncodeQueryParameter does
 * the encoding itself.
 */
#include "workflow/share_addresses.h"

#include <gtest/gtest.h>

namespace korvex::workflow {
namespace {

TEST(ShareAddressesTest, EachServiceCarriesTheEncodedAddressAfterItsPath) {
  const std::string site = "https://example.org/a b?x=1&y=2";
  // Space becomes %20 rather than +, and :, /, ?, = and & are all escaped.
  const std::string encoded = "https%3A%2F%2Fexample.org%2Fa%20b%3Fx%3D1%26y%3D2";
  const std::string title = "&title=Korvex%20Video%20Converter";
  const struct {
    ShareService service;
    std::string ending;
  } cases[] = {
      {ShareService::kFacebook, "/share.php?u=" + encoded},
      {ShareService::kGoogle, "/share?url=" + encoded},
      {ShareService::kDelicious, "/post?url=" + encoded + title},
      {ShareService::kDigg, "/submit?phase=2&url=" + encoded + title},
      {ShareService::kStumbleUpon, "/submit?url=" + encoded + title},
      {ShareService::kReddit, "/submit?url=" + encoded + title},
  };
  for (const auto& c : cases) {
    const std::string address = ShareAddress(c.service, site);
    EXPECT_TRUE(address.starts_with("https://")) << address;
    EXPECT_TRUE(address.ends_with(c.ending)) << address;
  }
  // Twitter puts the title text before the address, so the link ends with the address alone.
  const std::string tweet = ShareAddress(ShareService::kTwitter, site);
  EXPECT_NE(tweet.find("/intent/tweet?source=webclient&text=Korvex%20Video%20Converter"),
            std::string::npos);
  EXPECT_TRUE(tweet.ends_with(encoded)) << tweet;
}

TEST(ShareAddressesTest, EncodingKeepsUnreservedAsciiAndEscapesEveryOtherByte) {
  EXPECT_EQ(EncodeQueryParameter("aZ09-._~"), "aZ09-._~");
  // Non-ASCII is escaped byte by byte in upper-case hex, as are / and +.
  EXPECT_EQ(EncodeQueryParameter("\xC3\xA9/+"), "%C3%A9%2F%2B");
}

}  // namespace
}  // namespace korvex::workflow
