// Splitting a list of inputs among workers that never talk to each other. Every input belongs
// to exactly one of N shares, chosen from its path alone: a 64-bit FNV-1a hash of the path's
// bytes exactly as given (no folder resolved, no slash added or removed), mixed by the
// SplitMix64 finalizer, modulo N, plus one. Each worker thus agrees on the split whatever order
// or extra lines its list holds, and an input added to the list later keeps the share it has.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvex::workflow {

// Share `number` (1..count) of `count`.
struct Shard {
  int number = 1;
  int count = 1;
  bool operator==(const Shard&) const = default;
};

// More shares than this would be a typing error rather than a cluster.
inline constexpr int kMostShards = 1'000'000;

// The hash that decides an input's share.
uint64_t InputPathHash(std::string_view path);
// The share (1..count) that `path` belongs to; `count` must be at least 1.
int ShareOfInput(std::string_view path, int count);
inline bool InShard(std::string_view path, const Shard& shard) {
  return ShareOfInput(path, shard.count) == shard.number;
}

// "K/N" with 1 <= K <= N <= kMostShards; nullopt with `error` set otherwise.
std::optional<Shard> ParseShard(std::string_view text, std::string& error);

// The share that a job system's environment gives, and where it comes from.
struct EnvironmentShard {
  std::optional<Shard> shard;  // nullopt: no job system gives one, every input is converted
  std::string source;          // for messages: "SLURM_ARRAY_TASK_ID=5 (...)"; empty without one
  std::string error;           // set when the variables cannot be used; `shard` is nullopt then
};

// Reads the environment through `variable` (nullptr for an unset name):
// - JOB_COMPLETION_INDEX (a Kubernetes indexed Job, 0-based) gives share index + 1 of
//   `shard_count`, which must be given, since Kubernetes does not put the count there;
// - else SLURM_ARRAY_TASK_ID of a Slurm array gives share (ID - MIN) / STEP + 1 of
//   SLURM_ARRAY_TASK_COUNT, with SLURM_ARRAY_TASK_MIN (default 0) and SLURM_ARRAY_TASK_STEP
//   (default 1); an array whose ids are not MIN, MIN + STEP, ... (a list such as 1,3,7) is an
//   error, since its ids cannot be numbered without gaps.
// Both at once, a `shard_count` without JOB_COMPLETION_INDEX, or a value that is not a whole
// number in range are errors.
EnvironmentShard ShardFromEnvironment(const std::function<const char*(const char*)>& variable,
                                      std::optional<int> shard_count);

}  // namespace korvex::workflow
