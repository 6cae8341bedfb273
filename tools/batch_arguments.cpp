/*
 * Reads a batch conversion's command line into a BatchArguments. Parser::Parse walks the arguments
 * from the front. Each "--name value" pair goes to Option, which stores the value or hands it to a
 * checking helper. Helpers report a bad value through Fail, which writes the shared error string
 * and returns false, and a false result ends the parse with nullopt. The first argument that is
 * not an option, or the one after "--", starts the file list. Consistent then checks the rules
 * that tie options to each other.
 */
#include "batch_arguments.h"

#include <cmath>
#include <string_view>

#include "platform/text.h"
#include "workflow/codec_threads.h"

namespace korvex::tools {

const char* const kBatchUsage =
    "       korvex-convert [--appdata DIR] [--format CODE] [--output-dir DIR]\n"
    "                      [--trim START,LENGTH] [--crop TOP,LEFT,BOTTOM,RIGHT]\n"
    "                      [--brightness N] [--contrast N] [--saturation N] [--exposure N]\n"
    "                      [--text \"TEXT,FROM,TO\"] [--image \"FILE,X,Y,FROM,TO\"]\n"
    "                      [--size WxH] [--video-bitrate KBPS] [--audio-bitrate KBPS]\n"
    "                      [--sample-rate HZ] [--channels 1|2]\n"
    "                      [--size-answer yes|no] [--jobs N|auto] [--dry-run]\n"
    "                      [--list FILE|-] [--shard K/N | --shard-count N]\n"
    "                      [--output-name TEMPLATE [--base DIR] [--skip-done]]\n"
    "                      [--progress text|json] [--report FILE] [FILE...]\n";

namespace {

// More files at once than this would only fight over the processors.
constexpr int kMostJobs = 64;

// Splits off the last `count` comma-separated fields; the rest (which may hold commas itself)
// comes first. Empty when there are fewer commas.
std::vector<std::string> SplitFromRight(const std::string& text, size_t count) {
  // Filled from the right. For example, ("Hi, there,5,9", 2) walks back over the last two commas
  // and returns {"Hi, there", "5", "9"}, so the first field may hold commas.
  std::vector<std::string> fields(count + 1);
  size_t end = text.size();
  for (size_t i = count; i > 0; --i) {
    // When end reaches 0, end - 1 would wrap around and rfind would find the same comma again. The
    // guard makes ",5" with a count of 2 return empty.
    const size_t comma = end == 0 ? std::string::npos : text.rfind(',', end - 1);
    if (comma == std::string::npos) return {};
    fields[i] = text.substr(comma + 1, end - comma - 1);
    end = comma;
  }
  // This may be empty, for example ",5" with a count of 1 gives {"", "5"}.
  fields[0] = text.substr(0, end);
  return fields;
}

class Parser {
 public:
  Parser(const std::vector<std::string>& arguments, std::string& error)
      : arguments_(arguments), error_(error) {}

  std::optional<BatchArguments> Parse() {
    BatchArguments result;
    size_t i = 0;
    for (; i < arguments_.size(); ++i) {
      const std::string& name = arguments_[i];
      // Everything after "--" is a file, even a name that starts with "--".
      if (name == "--") {
        ++i;
        break;
      }
      // The first non-option ends the options, so any option after a file name is taken as a file.
      // A lone "-" is also a file here.
      if (name.size() < 2 || name.compare(0, 2, "--") != 0) break;
      if (name == "--dry-run" || name == "--skip-done") {
        (name == "--dry-run" ? result.dry_run : result.skip_done) = true;
        continue;
      }
      // The value is taken as it stands, even one starting with "--". For example, "--output-dir
      // --x" names the folder "--x".
      if (i + 1 >= arguments_.size()) {
        Fail(name + " needs a value");
        return std::nullopt;
      }
      if (!Option(name, arguments_[++i], result)) return std::nullopt;
    }
    result.files.assign(arguments_.begin() + static_cast<std::ptrdiff_t>(i), arguments_.end());
    // Lists count as inputs, so "--list -" with no files passes this check.
    if (result.files.empty() && result.lists.empty()) {
      Fail("no files to convert");
      return std::nullopt;
    }
    // This runs after all options are read, so the cross-option rules do not depend on the order
    // given.
    if (!Consistent(result)) return std::nullopt;
    return result;
  }

 private:
  // Given twice, most options keep the last value. "--list", "--text" and "--image" add to their
  // lists instead. The format values are stored as text here and are checked only when they are
  // applied to the chosen format.
  bool Option(const std::string& name, const std::string& value, BatchArguments& result) {
    if (name == "--appdata") {
      result.appdata = value;
    } else if (name == "--output-dir") {
      result.output_dir = value;
    } else if (name == "--format") {
      return Int(name, value, 0, 1000000, result.format_code);
    } else if (name == "--size") {
      result.format_values.video_size = value;
    } else if (name == "--video-bitrate") {
      result.format_values.video_bit_rate = value;
    } else if (name == "--audio-bitrate") {
      result.format_values.audio_bit_rate = value;
    } else if (name == "--sample-rate") {
      result.format_values.sample_rate = value;
    } else if (name == "--channels") {
      result.format_values.channels = value;
    } else if (name == "--trim") {
      return Trim(value, result);
    } else if (name == "--crop") {
      return Crop(value, result);
    } else if (name == "--brightness") {
      return Int(name, value, 0, 512, result.brightness);
    } else if (name == "--contrast") {
      return Int(name, value, -100, 100, result.contrast);
    } else if (name == "--saturation") {
      return Int(name, value, 0, 512, result.saturation);
    } else if (name == "--exposure") {
      return Int(name, value, -255, 512, result.exposure);
    } else if (name == "--text") {
      return Watermark(name, value, 0, result);
    } else if (name == "--image") {
      return Watermark(name, value, 1, result);
    } else if (name == "--jobs") {
      return Jobs(value, result);
    } else if (name == "--list") {
      result.lists.push_back(value);
    } else if (name == "--shard") {
      // ParseShard writes its own message into error_ when it fails.
      result.shard = workflow::ParseShard(value, error_);
      return result.shard.has_value();
    } else if (name == "--shard-count") {
      return Int(name, value, 1, workflow::kMostShards, result.shard_count);
    } else if (name == "--output-name") {
      result.output_name = workflow::OutputTemplate::Parse(value, error_);
      return result.output_name.has_value();
    } else if (name == "--base") {
      // On any false return the whole result is dropped, so values already written into it do no
      // harm.
      if (value.empty()) return Fail("--base needs a folder");
      result.base = value;
    } else if (name == "--progress") {
      if (value != "text" && value != "json") {
        return Fail("--progress takes text or json, not \"" + value + "\"");
      }
      result.json_progress = value == "json";
    } else if (name == "--report") {
      if (value.empty()) return Fail("--report needs a file");
      result.report = value;
    } else if (name == "--size-answer") {
      if (value != "yes" && value != "no") return Fail("--size-answer takes yes or no");
      result.size_answer = value == "yes";
    } else {
      return Fail("unknown option " + name);
    }
    return true;
  }

  // Options that only work together.
  bool Consistent(const BatchArguments& result) {
    // Only one way of giving the shard count is allowed.
    if (result.shard && result.shard_count) {
      return Fail("--shard K/N and --shard-count N exclude each other: --shard gives the count");
    }
    if (result.dry_run && (result.json_progress || !result.report.empty())) {
      return Fail(
          "--dry-run prints the jobs instead of converting: it takes no --progress json "
          "or --report");
    }
    if (!result.output_name) {
      if (result.skip_done) {
        return Fail(
            "--skip-done needs --output-name: only names that depend on the input alone "
            "tell which outputs are finished");
      }
      if (!result.base.empty()) return Fail("--base goes with --output-name's {dir}");
    } else if (result.output_name->UsesFolder() && result.base.empty()) {
      return Fail("--output-name \"" + result.output_name->Text() +
                  "\" uses {dir}: give the folder it counts from with --base DIR");
    }
    return true;
  }

  // Both bounds are inclusive, and into is set only on success. For example, "--contrast 150"
  // fails with "takes a whole number from -100 to 100, not "150"".
  bool Int(const std::string& name, std::string_view text, int low, int high,
           std::optional<int>& into) {
    const std::optional<int> value = platform::ParseInt(text);
    if (!value || *value < low || *value > high) {
      return Fail(name + " takes a whole number from " + std::to_string(low) + " to " +
                  std::to_string(high) + ", not \"" + std::string(text) + "\"");
    }
    into = value;
    return true;
  }

  // A count of files at once, or "auto": one per processor.
  bool Jobs(const std::string& value, BatchArguments& result) {
    if (value == "auto") {
      // The processor count is taken as it is, without the 1..kMostJobs check below.
      result.jobs = workflow::ProcessorCount();
      return true;
    }
    const std::optional<int> count = platform::ParseInt(value);
    if (!count || *count < 1 || *count > kMostJobs) {
      return Fail("--jobs takes a whole number from 1 to " + std::to_string(kMostJobs) +
                  " or auto, not \"" + value + "\"");
    }
    result.jobs = *count;
    return true;
  }

  // Seconds, fractions allowed, never negative.
  std::optional<int64_t> Seconds(std::string_view text) {
    const std::optional<double> value = platform::ParseDouble(text);
    // The 1e9 ceiling keeps the product below within int64_t.
    if (!value || !std::isfinite(*value) || *value < 0 || *value > 1e9) return std::nullopt;
    // The value becomes microseconds, so "1.5" gives 1500000.
    return std::llround(*value * 1e6);
  }

  bool Trim(const std::string& value, BatchArguments& result) {
    // A count of 1 splits at the last comma only. Two fields mean there was at least one comma.
    const std::vector<std::string> fields = SplitFromRight(value, 1);
    if (fields.size() == 2) {
      result.trim_start_us = Seconds(fields[0]);
      result.trim_length_us = Seconds(fields[1]);
      // Both values are stored before the check, which is harmless because a failure drops the
      // result.
      if (result.trim_start_us && result.trim_length_us) return true;
    }
    return Fail("--trim takes START,LENGTH in seconds (LENGTH 0: to the end), not \"" + value +
                "\"");
  }

  bool Crop(const std::string& value, BatchArguments& result) {
    // The margins come in the order top, left, bottom, right. Any missing, non-numeric or negative
    // margin rejects the whole option.
    const std::vector<std::string> fields = SplitFromRight(value, 3);
    std::array<int, 4> margins{};
    bool valid = fields.size() == 4;
    for (size_t i = 0; valid && i < 4; ++i) {
      const std::optional<int> margin = platform::ParseInt(fields[i]);
      valid = margin && *margin >= 0;
      if (valid) margins[i] = *margin;
    }
    if (!valid) {
      return Fail("--crop takes TOP,LEFT,BOTTOM,RIGHT in pixels, not \"" + value + "\"");
    }
    result.crop = margins;
    return true;
  }

  bool Watermark(const std::string& name, const std::string& value, int kind,
                 BatchArguments& result) {
    // Text takes FROM,TO off the right, and a picture takes X,Y,FROM,TO. So "Hello, world,0,5"
    // keeps "Hello, world" as the text.
    const std::vector<std::string> fields = SplitFromRight(value, kind == 0 ? 2 : 4);
    WatermarkArgument mark;
    mark.kind = kind;
    bool valid = !fields.empty() && !fields[0].empty();
    if (valid) {
      mark.text_or_file = fields[0];
      // This is the index of FROM: 1 for text (3 fields) and 3 for a picture (5 fields).
      const size_t times = fields.size() - 2;
      const std::optional<int> from = platform::ParseInt(fields[times]);
      const std::optional<int> to = platform::ParseInt(fields[times + 1]);
      // Seconds must be whole, FROM must not be negative, and FROM may equal TO.
      valid = from && to && *from >= 0 && *from <= *to;
      if (valid) {
        mark.from = *from;
        mark.to = *to;
      }
    }
    if (valid && kind == 1) {
      const std::optional<int> x = platform::ParseInt(fields[1]);
      const std::optional<int> y = platform::ParseInt(fields[2]);
      // Picture positions are not range-checked and may be negative.
      valid = x && y;
      if (valid) {
        mark.x = *x;
        mark.y = *y;
      }
    }
    if (!valid) {
      return Fail(name + (kind == 0 ? " takes \"TEXT,FROM,TO\"" : " takes \"FILE,X,Y,FROM,TO\"") +
                  " with whole seconds FROM <= TO, not \"" + value + "\"");
    }
    result.watermarks.push_back(std::move(mark));
    return true;
  }

  // Returning false lets every check end with "return Fail(...)". A later failure overwrites an
  // earlier message.
  bool Fail(const std::string& text) {
    error_ = text;
    return false;
  }

  // The parser holds references, so it must not outlive the arguments or the error string.
  // ParseBatchArguments uses it only as a temporary.
  const std::vector<std::string>& arguments_;
  std::string& error_;
};

}  // namespace

std::optional<BatchArguments> ParseBatchArguments(const std::vector<std::string>& arguments,
                                                  std::string& error) {
  return Parser(arguments, error).Parse();
}

}  // namespace korvex::tools
