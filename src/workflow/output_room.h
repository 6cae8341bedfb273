// Room for a batch's outputs: each output's size estimated from its bit rates and the length
// it keeps, compared with what the output folder's file system has free.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/options/task_options.h"

namespace korvex::workflow {

// Free bytes for an unprivileged writer in the file system of `folder`; nullopt when unknown.
using FreeSpaceProbe = std::function<std::optional<int64_t>(const std::string& folder)>;

// statvfs of the folder.
std::optional<int64_t> FolderFreeBytes(const std::string& folder);

// The bytes an output of `length_us` microseconds is expected to take: its video and audio bit
// rates (uncompressed PCM from its sample rate and channels; a video rate the format leaves to
// the source counts as kUnknownVideoBitrate), plus a container share. 0 for an unknown length.
inline constexpr int64_t kUnknownVideoBitrate = 8'000'000;  // bit/s
int64_t EstimatedOutputBytes(const engine::TOutputOptions& output, int64_t length_us);

// The room kept free beyond the estimate: a twentieth of it and 16 MiB.
int64_t RoomMargin(int64_t estimated_bytes);

// Whole megabytes (MiB), rounded up, as the question shows them.
int64_t Megabytes(int64_t bytes);

// The question asked when the room is short.
std::string RoomQuestion(const std::string& folder, int64_t free_bytes, int64_t needed_bytes);

// True when `error` says that the disk or the user's quota is full.
bool IsDiskFullError(const std::string& error);

}  // namespace korvex::workflow
