/*
 * Picks which share of a batch this process converts, and which share each input belongs to.
 * ParseShard reads an explicit K/N. ShardFromEnvironment derives a share from a Kubernetes indexed
 * Job's completion index or from a Slurm array's task variables. ShareOfInput hashes each path
 * into one of N shares numbered from 1, so processes given different K of the same N take disjoint
 * parts of the same inputs. VariableReader records only the first error, in the caller's string.
 */
#include "workflow/input_shards.h"

#include "platform/text.h"

namespace korvex::workflow {

namespace {

constexpr const char* kCompletionIndex = "JOB_COMPLETION_INDEX";
constexpr const char* kSlurmId = "SLURM_ARRAY_TASK_ID";
constexpr const char* kSlurmCount = "SLURM_ARRAY_TASK_COUNT";
constexpr const char* kSlurmMin = "SLURM_ARRAY_TASK_MIN";
constexpr const char* kSlurmMax = "SLURM_ARRAY_TASK_MAX";
constexpr const char* kSlurmStep = "SLURM_ARRAY_TASK_STEP";

// The SplitMix64 finalizer: every bit of the FNV-1a hash reaches the low bits that the
// modulo of a small share count keeps.
uint64_t Mix(uint64_t value) {
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
  return value ^ (value >> 31);
}

// Reads the whole environment variable `name` as a number from `low` to `high`.
class VariableReader {
 public:
  VariableReader(const std::function<const char*(const char*)>& variable, std::string& error)
      : variable_(variable), error_(error) {}

  // Only presence is tested, so an empty value counts as set.
  bool Has(const char* name) const { return variable_(name) != nullptr; }

  std::optional<long long> Number(const char* name, long long low, long long high) {
    const char* text = variable_(name);
    if (text == nullptr) {
      Fail(std::string(name) + " is not set");
      return std::nullopt;
    }
    const std::optional<long long> value = ParseWhole(text);
    if (!value || *value < low || *value > high) {
      Fail(std::string(name) + " must be a whole number from " + std::to_string(low) + " to " +
           std::to_string(high) + ", not \"" + text + "\"");
      return std::nullopt;
    }
    return value;
  }

  std::optional<long long> NumberOr(const char* name, long long fallback, long long low,
                                    long long high) {
    // A missing variable gives the fallback without an error; a present one must parse and lie in
    // range.
    return Has(name) ? Number(name, low, high) : fallback;
  }

  void Fail(const std::string& text) {
    // The first failure is kept, so the message names the earliest bad variable.
    if (error_.empty()) error_ = text;
  }

  std::string Shown(const char* name) const {
    const char* text = variable_(name);
    // An unset variable shows as "NAME=" with nothing after it.
    return std::string(name) + "=" + (text ? text : "");
  }

 private:
  static std::optional<long long> ParseWhole(std::string_view text) {
    // Digits only, and at most 18 of them, so std::stoll cannot overflow; a sign or blank is
    // refused.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != text.npos)
      return std::nullopt;
    return std::stoll(std::string(text));
  }

  // These are references to the caller's function and error string, so the reader must not outlive
  // them.
  const std::function<const char*(const char*)>& variable_;
  std::string& error_;
};

EnvironmentShard FromCompletionIndex(VariableReader& reader, std::optional<int> shard_count,
                                     std::string& error) {
  EnvironmentShard result;
  if (!shard_count) {
    error = std::string(kCompletionIndex) +
            " is set (a Kubernetes indexed Job): give the number of shares with --shard-count N "
            "(the Job's completions)";
    return result;
  }
  // The completion index counts from 0 and shares count from 1: index 2 with --shard-count 4 gives
  // share 3 of 4.
  const std::optional<long long> index = reader.Number(kCompletionIndex, 0, *shard_count - 1);
  if (!index) return result;
  result.shard = Shard{static_cast<int>(*index) + 1, *shard_count};
  result.source =
      reader.Shown(kCompletionIndex) + " with --shard-count " + std::to_string(*shard_count);
  return result;
}

EnvironmentShard FromSlurmArray(VariableReader& reader, std::string& error) {
  EnvironmentShard result;
  // All four are read before any check, so each failure is recorded in this order and the first
  // one is reported.
  const auto count = reader.Number(kSlurmCount, 1, kMostShards);
  const auto id = reader.Number(kSlurmId, 0, 1'000'000'000);
  const auto min = reader.NumberOr(kSlurmMin, 0, 0, 1'000'000'000);
  const auto step = reader.NumberOr(kSlurmStep, 1, 1, 1'000'000'000);
  if (!count || !id || !min || !step) return result;
  const std::string shown = reader.Shown(kSlurmId) + " of " + reader.Shown(kSlurmCount);
  if (reader.Has(kSlurmMax)) {
    const auto max = reader.Number(kSlurmMax, *min, 1'000'000'000);
    if (!max) return result;
    // With MIN=10, STEP=5 and COUNT=3 the ids are 10, 15 and 20, so MAX must be 20: 20-10 divides
    // by 5, and (20-10)/5+1 is 3.
    if ((*max - *min) % *step != 0 || (*max - *min) / *step + 1 != *count) {
      error = "the Slurm array's task ids are not evenly spaced (" + reader.Shown(kSlurmMin) +
              ", " + reader.Shown(kSlurmMax) + ", " + reader.Shown(kSlurmStep) + ", " +
              reader.Shown(kSlurmCount) + "): give each task its share with --shard K/N";
      return result;
    }
  }
  // This finds the id's place in the array: ID=15 gives (15-10)/5=1, which is share 2 of 3. ID=12
  // leaves a remainder and is refused.
  if (*id < *min || (*id - *min) % *step != 0 || (*id - *min) / *step >= *count) {
    error = shown + " is not one of the array's " + std::to_string(*count) + " task ids from " +
            std::to_string(*min) + " in steps of " + std::to_string(*step);
    return result;
  }
  result.shard = Shard{static_cast<int>((*id - *min) / *step) + 1, static_cast<int>(*count)};
  result.source = shown;
  if (reader.Has(kSlurmMin)) result.source += " from " + reader.Shown(kSlurmMin);
  return result;
}

}  // namespace

uint64_t InputPathHash(std::string_view path) {
  // The hash depends only on the path's bytes, so every process puts a given path into the same
  // share.
  uint64_t hash = 0xCBF29CE484222325ULL;  // FNV-1a offset basis
  for (const char byte : path) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001B3ULL;  // FNV-1a prime
  }
  return Mix(hash);
}

int ShareOfInput(std::string_view path, int count) {
  // count must be at least 1; the remainder 0..count-1 becomes shares 1..count.
  return static_cast<int>(InputPathHash(path) % static_cast<uint64_t>(count)) + 1;
}

std::optional<Shard> ParseShard(std::string_view text, std::string& error) {
  const size_t slash = text.find('/');
  if (slash != std::string_view::npos) {
    const std::optional<int> number = platform::ParseInt(text.substr(0, slash));
    const std::optional<int> count = platform::ParseInt(text.substr(slash + 1));
    // "2/4" gives share 2 of 4. A leading '+' on either number is refused, and a zero or negative
    // share or count fails the ranges.
    if (number && count && *count >= 1 && *count <= kMostShards && *number >= 1 &&
        *number <= *count && text[0] != '+' && text[slash + 1] != '+') {
      return Shard{*number, *count};
    }
  }
  // Text without a slash, or text that fails any check, ends here.
  error = "--shard takes K/N, share K of N with 1 <= K <= N <= " + std::to_string(kMostShards) +
          ", not \"" + std::string(text) + "\"";
  return std::nullopt;
}

EnvironmentShard ShardFromEnvironment(const std::function<const char*(const char*)>& variable,
                                      std::optional<int> shard_count) {
  std::string error;
  VariableReader reader(variable, error);
  const bool kubernetes = reader.Has(kCompletionIndex);
  const bool slurm = reader.Has(kSlurmId);
  EnvironmentShard result;
  // The order of precedence: both variables set is an error, then the completion index is used,
  // then a --shard-count without that index is an error, then the Slurm array is used. With none
  // of them, the result holds no share and no error.
  if (kubernetes && slurm) {
    error = std::string("both ") + kCompletionIndex + " and " + kSlurmId +
            " are set: give the share with --shard K/N";
  } else if (kubernetes) {
    result = FromCompletionIndex(reader, shard_count, error);
  } else if (shard_count) {
    error = "--shard-count goes with " + std::string(kCompletionIndex) +
            " (a Kubernetes indexed Job), which is not set: give the share with --shard K/N";
  } else if (slurm) {
    result = FromSlurmArray(reader, error);
  }
  if (!error.empty()) {
    // An error clears any share and source, so the caller sees only the error, whichever step set
    // it.
    result.shard.reset();
    result.source.clear();
    result.error = error;
  }
  return result;
}

}  // namespace korvex::workflow
