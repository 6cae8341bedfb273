/*
 * Tests CheckTypedField, which judges the text left in one typed field of the format dialog and
 * returns a verdict, a corrected text and a message. It also tests FilterTypedKey, which judges a
 * single key typed into such a field against the text already in it. Each table row pairs an input
 * with the full expected result, so the messages are checked word for word.
 */
#include "workflow/format_field_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace korvex::workflow {
namespace {

// For an accepted value, both corrected and message are expected to be empty.
struct CheckCase {
  TypedField field;
  std::string text;
  CheckVerdict verdict;
  std::string corrected;
  std::string message;
};

TEST(FormatFieldChecksTest, ValuesLeftInATypedField) {
  const std::string invalid_size = "Frame Size is not a valid value!";
  // Shared by every rejected frame size: the message stays the same however the text fails.
  const CheckCase cases[] = {
      {TypedField::kVideoSize, "640x480", CheckVerdict::kAccepted, "", ""},
      {TypedField::kVideoSize, "As Source", CheckVerdict::kAccepted, "", ""},
      {TypedField::kVideoSize, "AS SOURCE", CheckVerdict::kAccepted, "", ""},
      {TypedField::kVideoSize, "641x481", CheckVerdict::kCorrected, "640x480",
       "Frame Size must be a multiple of 2.\nThe correct value:640x480"},
      {TypedField::kVideoSize, "0x240", CheckVerdict::kCorrected, "2x240",
       "Frame Size must be a multiple of 2.\nThe correct value:2x240"},
      {TypedField::kVideoSize, "1x1", CheckVerdict::kCorrected, "2x2",
       "Frame Size must be a multiple of 2.\nThe correct value:2x2"},
      {TypedField::kVideoSize, "640", CheckVerdict::kInvalid, "", invalid_size},
      {TypedField::kVideoSize, "640x", CheckVerdict::kInvalid, "", invalid_size},
      {TypedField::kVideoSize, "x480", CheckVerdict::kInvalid, "", invalid_size},
      // Split at the last x: "640x480" is no width.
      {TypedField::kVideoSize, "640x480x2", CheckVerdict::kInvalid, "", invalid_size},
      // A sign would give a negative side once made even.
      {TypedField::kVideoSize, "-3x480", CheckVerdict::kInvalid, "", invalid_size},
      {TypedField::kVideoSize, "99999999999x480", CheckVerdict::kInvalid, "", invalid_size},
      {TypedField::kVideoBitRate, "1200", CheckVerdict::kAccepted, "", ""},
      {TypedField::kVideoBitRate, "as source", CheckVerdict::kAccepted, "", ""},
      {TypedField::kVideoBitRate, "As Source", CheckVerdict::kInvalid, "",
       "Video BitRate is not a valid value!"},
      {TypedField::kVideoBitRate, "fast", CheckVerdict::kInvalid, "",
       "Video BitRate is not a valid value!"},
      {TypedField::kVideoBitRate, "12.5", CheckVerdict::kInvalid, "",
       "Video BitRate is not a valid value!"},
      {TypedField::kSampleRate, "22050", CheckVerdict::kAccepted, "", ""},
      {TypedField::kSampleRate, "", CheckVerdict::kInvalid, "",
       "Audio SampleRate is not a valid value!"},
      {TypedField::kAudioBitRate, "9.6", CheckVerdict::kAccepted, "", ""},
      {TypedField::kAudioBitRate, ".5", CheckVerdict::kAccepted, "", ""},
      {TypedField::kAudioBitRate, "128", CheckVerdict::kAccepted, "", ""},
      {TypedField::kAudioBitRate, "1e3", CheckVerdict::kInvalid, "",
       "Audio BitRate is not a valid value!"},
      {TypedField::kAudioBitRate, "1.2.3", CheckVerdict::kInvalid, "",
       "Audio BitRate is not a valid value!"},
      {TypedField::kAudioBitRate, ".", CheckVerdict::kInvalid, "",
       "Audio BitRate is not a valid value!"},
  };
  for (const CheckCase& c : cases) {
    const FieldCheck check = CheckTypedField(c.field, c.text);
    // The input text goes into each failure message, so a failing row can be found in the table.
    EXPECT_EQ(check.verdict, c.verdict) << c.text;
    EXPECT_EQ(check.corrected, c.corrected) << c.text;
    EXPECT_EQ(check.message, c.message) << c.text;
  }
}

// Keys are judged one at a time against the text before them.
TEST(FormatFieldChecksTest, KeysTypedIntoATypedField) {
  const struct {
    TypedField field;
    std::string text;
    char32_t key;
    KeyVerdict verdict;
  } cases[] = {
      {TypedField::kVideoSize, "", U'7', KeyVerdict::kPass},
      {TypedField::kVideoSize, "640", U'x', KeyVerdict::kPass},
      {TypedField::kVideoSize, "640x", U'x', KeyVerdict::kBeep},
      {TypedField::kVideoSize, "", U'a', KeyVerdict::kBeep},
      {TypedField::kVideoSize, "", U'X', KeyVerdict::kBeep},
      {TypedField::kVideoSize, "640x48", U'\b', KeyVerdict::kPass},
      {TypedField::kVideoBitRate, "12", U'0', KeyVerdict::kPass},
      {TypedField::kVideoBitRate, "12", U'k', KeyVerdict::kNumbersOnly},
      {TypedField::kSampleRate, "", U'x', KeyVerdict::kNumbersOnly},
      {TypedField::kAudioBitRate, "9", U'.', KeyVerdict::kNumbersOnly},
      {TypedField::kAudioBitRate, "9", U'\b', KeyVerdict::kPass},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FilterTypedKey(c.field, c.text, c.key), c.verdict)
        << c.text << " + " << static_cast<uint32_t>(c.key);
  }
}

}  // namespace
}  // namespace korvex::workflow
