/*
 * Saves the job list as text and loads it back. The text is a header line, then one "[job]"
 * section of key=value lines per row, each followed by a "[watermark]" section for every watermark
 * in its record. Values are escaped so each fits on one line. Writing and reading use the same key
 * tables, so a field added to a table is both saved and restored. A file that cannot be read or
 * parsed is renamed with ".bad" and the list starts empty. The unfinished-row helpers work on rows
 * that an interrupted batch left queued.
 */
#include "workflow/job_list_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <utility>

#include "platform/file_replace.h"
#include "platform/regular_file.h"

namespace korvex::workflow {

namespace {

constexpr const char* kHeader = "korvex job list 1";
// Far above any real list; a larger file is no list of ours.
constexpr size_t kMostFileBytes = 64u << 20;

// Only backslash, newline and carriage return are escaped: a line break becomes the two characters
// \n, and a backslash is doubled. An '=' needs no escape because the reader splits a line at its
// first '='.
std::string Escape(const std::string& value) {
  std::string escaped;
  for (const char c : value) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::optional<std::string> Unescape(std::string_view value) {
  std::string plain;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      plain += value[i];
      continue;
    }
    // A lone trailing backslash, or an escape other than \\, \n or \r (such as \t), makes the
    // whole value invalid rather than being kept as written.
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case '\\':
        plain += '\\';
        break;
      case 'n':
        plain += '\n';
        break;
      case 'r':
        plain += '\r';
        break;
      default:
        return std::nullopt;
    }
  }
  return plain;
}

constexpr std::pair<RowOutcome, const char*> kOutcomeNames[] = {
    {RowOutcome::kNone, "none"},         {RowOutcome::kQueued, "queued"},
    {RowOutcome::kFinished, "finished"}, {RowOutcome::kFailed, "failed"},
    {RowOutcome::kStopped, "stopped"},
};

const char* OutcomeName(RowOutcome outcome) {
  for (const auto& [value, name] : kOutcomeNames)
    if (value == outcome) return name;
  // An outcome missing from the table is written as "none".
  return "none";
}

// Where each number of a record lives, so that writing and reading share one table.
template <typename Owner>
struct NumberField {
  const char* key;
  int64_t (*get)(const Owner&);
  void (*set)(Owner&, int64_t);
};

// Each entry pairs a key with two lambdas that widen the member to int64_t for writing and
// static_cast the read value back to the member's own type.
#define KORVEX_FIELD(Owner, key, member)                                           \
  NumberField<Owner> {                                                             \
    key, [](const Owner& o) -> int64_t { return static_cast<int64_t>(o.member); }, \
        [](Owner& o, int64_t v) { o.member = static_cast<decltype(o.member)>(v); } \
  }

const NumberField<TlvFilesRecord> kRecordNumbers[] = {
    KORVEX_FIELD(TlvFilesRecord, "trim_start", TrimStart),
    KORVEX_FIELD(TlvFilesRecord, "trim_duration", TrimDuration),
    KORVEX_FIELD(TlvFilesRecord, "crop_top", CropTop),
    KORVEX_FIELD(TlvFilesRecord, "crop_left", CropLeft),
    KORVEX_FIELD(TlvFilesRecord, "crop_bottom", CropBottom),
    KORVEX_FIELD(TlvFilesRecord, "crop_right", CropRight),
    KORVEX_FIELD(TlvFilesRecord, "crop_up_view", CropUpView),
    KORVEX_FIELD(TlvFilesRecord, "crop_left_view", CropLeftView),
    KORVEX_FIELD(TlvFilesRecord, "crop_down_view", CropDownView),
    KORVEX_FIELD(TlvFilesRecord, "crop_right_view", CropRightView),
    KORVEX_FIELD(TlvFilesRecord, "brightness", Brightness),
    KORVEX_FIELD(TlvFilesRecord, "contrast", Contrast),
    KORVEX_FIELD(TlvFilesRecord, "saturation", Saturation),
    KORVEX_FIELD(TlvFilesRecord, "exposure", Exposure),
    KORVEX_FIELD(TlvFilesRecord, "process_text", ProcessText),
    KORVEX_FIELD(TlvFilesRecord, "process_image", ProcessImage),
};

const NumberField<TWmRec> kWatermarkNumbers[] = {
    KORVEX_FIELD(TWmRec, "font_size", WmFont.Size),
    KORVEX_FIELD(TWmRec, "font_style", WmFont.Style),
    KORVEX_FIELD(TWmRec, "font_color", WmFont.Color),
    KORVEX_FIELD(TWmRec, "text_left", TextLeft),
    KORVEX_FIELD(TWmRec, "text_top", TextTop),
    KORVEX_FIELD(TWmRec, "text_width", TextWidth),
    KORVEX_FIELD(TWmRec, "text_height", TextHeight),
    KORVEX_FIELD(TWmRec, "text_alpha", TextAlpha),
    KORVEX_FIELD(TWmRec, "back_color", BackColor),
    KORVEX_FIELD(TWmRec, "opaque_back", OpaqueBack),
    KORVEX_FIELD(TWmRec, "image_left", ImageLeft),
    KORVEX_FIELD(TWmRec, "image_top", ImageTop),
    KORVEX_FIELD(TWmRec, "image_width", ImageWidth),
    KORVEX_FIELD(TWmRec, "image_height", ImageHeight),
    KORVEX_FIELD(TWmRec, "image_alpha", ImageAlpha),
    KORVEX_FIELD(TWmRec, "kind", WmKind),
    KORVEX_FIELD(TWmRec, "start_sec", StartSec),
    KORVEX_FIELD(TWmRec, "end_sec", EndSec),
};

#undef KORVEX_FIELD

struct TextField {
  const char* key;
  std::string JobRow::*member;
};
// The order of this table is the order in which the lines are written; reading accepts the keys in
// any order within a section.
const TextField kRowTexts[] = {
    {"source", &JobRow::Caption},
    {"length", &JobRow::Length},
    {"trimmed_length", &JobRow::TrimmedLength},
    {"destination", &JobRow::Destination},
    {"reason", &JobRow::OutcomeReason},
};

void Line(std::ostringstream& out, const char* key, const std::string& value) {
  out << key << '=' << Escape(value) << '\n';
}

// The progress a row shows once its conversion is over; a live percentage is not kept.
std::string KeptProgress(const JobRow& row) {
  switch (row.Outcome) {
    case RowOutcome::kFinished:
    case RowOutcome::kFailed:
    case RowOutcome::kStopped:
      return row.Progress;
    default:
      return {};
  }
}

// Reads one "key=value" line into the row or its last watermark.
class RowReader {
 public:
  // Appends straight into the caller's vector; each "[job]" line starts a new row that owns a
  // fresh record.
  explicit RowReader(std::vector<JobRow>& rows) : rows_(rows) {}

  // "" or what is wrong with the line.
  std::string Read(std::string_view line) {
    if (line == "[job]") {
      JobRow row;
      row.Record = std::make_unique<TlvFilesRecord>();
      rows_.push_back(std::move(row));
      // A new job ends any watermark section, so the keys that follow go to the row.
      in_watermark_ = false;
      return {};
    }
    if (line == "[watermark]") {
      if (rows_.empty()) return "a watermark before any job";
      rows_.back().Record->Watermarks.emplace_back();
      in_watermark_ = true;
      return {};
    }
    // The split is at the first '=', so a value may itself contain '='.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return "no \"=\" in the line";
    if (rows_.empty()) return "a value before any job";
    const std::string_view key = line.substr(0, equals);
    const std::optional<std::string> value = Unescape(line.substr(equals + 1));
    if (!value) return "a broken escape in the value";
    return in_watermark_ ? ReadWatermark(key, *value) : ReadRow(key, *value);
  }

 private:
  static std::optional<int64_t> Number(const std::string& value) {
    int64_t number = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, number);
    // Every character must be consumed: "12" and "-3" parse, while "12x", " 12", "+12", "" and
    // values out of int64_t range give nullopt.
    if (error != std::errc() || stop != end || value.empty()) return std::nullopt;
    return number;
  }

  template <typename Owner, size_t N>
  static std::string SetNumber(const NumberField<Owner> (&fields)[N], Owner& owner,
                               std::string_view key, const std::string& value, bool& known) {
    for (const NumberField<Owner>& field : fields) {
      if (key != field.key) continue;
      known = true;
      const std::optional<int64_t> number = Number(value);
      if (!number) return std::string(key) + " is no number";
      field.set(owner, *number);
      return {};
    }
    // A key found in no table is not an error, so the line is skipped.
    return {};
  }

  std::string ReadRow(std::string_view key, const std::string& value) {
    JobRow& row = rows_.back();
    for (const TextField& field : kRowTexts) {
      if (key == field.key) {
        row.*field.member = value;
        // The source path is copied into the record as well, so the row and its record agree after
        // loading.
        if (key == "source") row.Record->SourceFile = value;
        return {};
      }
    }
    if (key == "checked" || key == "outcome" || key == "progress" || key == "zoom") {
      if (key == "checked") {
        if (value != "0" && value != "1") return "checked is neither 0 nor 1";
        row.Checked = value == "1";
      } else if (key == "progress") {
        row.Progress = value;
      } else if (key == "zoom") {
        row.Record->ZoomMode = value;
      } else {
        bool found = false;
        for (const auto& [outcome, name] : kOutcomeNames) {
          if (value == name) {
            row.Outcome = outcome;
            found = true;
          }
        }
        if (!found) return "an unknown outcome";
      }
      return {};
    }
    bool known = false;
    return SetNumber(kRecordNumbers, *row.Record, key, value, known);
  }

  std::string ReadWatermark(std::string_view key, const std::string& value) {
    // Watermark keys always go to the last watermark of the last row.
    TWmRec& mark = rows_.back().Record->Watermarks.back();
    // The text keys match no number field, so SetNumber below returns no error for them.
    if (key == "text") mark.WmText = value;
    if (key == "font") mark.WmFont.Name = value;
    if (key == "image") mark.ImageFile = value;
    bool known = false;
    return SetNumber(kWatermarkNumbers, mark, key, value, known);
  }

  std::vector<JobRow>& rows_;
  bool in_watermark_ = false;
};

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

// A source named relative to the folder the program was started in (a command line's file)
// is kept with that folder, so that the next start, wherever it runs, finds it.
std::string StoredSource(const std::string& source) {
  // Empty and '/'-rooted paths are kept as written, and so is a relative path when absolute()
  // fails. Started in /work/videos, "../in/./clip.mp4" is stored as "/work/in/clip.mp4".
  if (source.empty() || source.front() == '/') return source;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(source, error);
  return error ? source : absolute.lexically_normal().string();
}

std::string JobListText(const JobList& list) {
  std::ostringstream out;
  out << kHeader << '\n';
  for (int index = 0; index < list.Count(); ++index) {
    const JobRow& row = list.Row(index);
    const TlvFilesRecord& record = *row.Record;
    out << "[job]\n";
    for (const TextField& field : kRowTexts) {
      const std::string& value = row.*field.member;
      // Only the source path is made absolute; the other texts are written as the row holds them.
      Line(out, field.key, field.member == &JobRow::Caption ? StoredSource(value) : value);
    }
    out << "checked=" << (row.Checked ? 1 : 0) << '\n';
    out << "outcome=" << OutcomeName(row.Outcome) << '\n';
    Line(out, "progress", KeptProgress(row));
    Line(out, "zoom", record.ZoomMode);
    // Numbers are written without Escape because their decimal text needs none.
    for (const auto& field : kRecordNumbers) out << field.key << '=' << field.get(record) << '\n';
    for (const TWmRec& mark : record.Watermarks) {
      out << "[watermark]\n";
      Line(out, "text", mark.WmText);
      Line(out, "font", mark.WmFont.Name);
      Line(out, "image", mark.ImageFile);
      for (const auto& field : kWatermarkNumbers)
        out << field.key << '=' << field.get(mark) << '\n';
    }
  }
  return out.str();
}

std::optional<std::vector<JobRow>> ParseJobListText(const std::string& text, std::string& error) {
  std::istringstream in(text);
  std::string line;
  // The header must match exactly; any other first line rejects the whole file.
  if (!std::getline(in, line) || line != kHeader) {
    error = "line 1 is not \"" + std::string(kHeader) + "\"";
    return std::nullopt;
  }
  std::vector<JobRow> rows;
  RowReader reader(rows);
  // Numbering starts at 2 after the header and counts the skipped blank lines too, so a message
  // names the file's real line.
  for (int number = 2; std::getline(in, line); ++number) {
    if (line.empty()) continue;
    if (const std::string wrong = reader.Read(line); !wrong.empty()) {
      error = "line " + std::to_string(number) + ": " + wrong;
      return std::nullopt;
    }
  }
  // This check runs after every line is read, because "source" may appear anywhere in its section.
  for (size_t index = 0; index < rows.size(); ++index) {
    if (rows[index].Caption.empty()) {
      error = "job " + std::to_string(index + 1) + " names no source";
      return std::nullopt;
    }
  }
  return rows;
}

std::string WriteJobListFile(const std::string& path, const JobList& list) {
  // A nonzero result is passed to strerror as an errno value; an empty return means success.
  if (const int error = platform::ReplaceFile(path, JobListText(list)); error != 0)
    return "The job list cannot be written to " + path + ": " + std::strerror(error);
  return {};
}

JobListLoad ReadJobListFile(const std::string& path, JobList& list) {
  JobListLoad load;
  // A file that does not exist is not an error: the result has no rows and no notes.
  if (!Exists(path)) return load;
  std::string error;
  std::optional<std::vector<JobRow>> rows;
  const platform::RegularFileRead read = platform::ReadRegularFile(path, kMostFileBytes);
  if (read.error != 0) {
    error = read.reason;
  } else {
    rows = ParseJobListText(read.bytes, error);
  }
  if (!rows) {
    const std::string aside = path + ".bad";
    std::string note = "The job list " + path + " cannot be read (" + error + ")";
    // Renaming keeps the unreadable file apart from the next write to `path`, which would
    // otherwise replace it.
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
      note += ": it was moved to " + aside + " and the list starts empty.";
    } else {
      note +=
          " nor moved aside (" + std::string(std::strerror(errno)) + "): the list starts empty.";
    }
    load.notes.push_back(note);
    return load;
  }
  for (JobRow& row : *rows) {
    // A missing source is still listed, with "Missing" in its Progress column and a note, so it is
    // not dropped from the saved list.
    if (!Exists(row.Caption)) {
      row.Progress = "Missing";
      load.notes.push_back("The source " + row.Caption +
                           " is missing: Start leaves it out until it is back.");
    }
    // Append reports each loaded row to the observer and the on-changed handler, just as a row
    // added by hand.
    list.Append(std::move(row));
    ++load.rows;
  }
  return load;
}

// kQueued marks a row that a batch took but never finished.
std::vector<int> UnfinishedRows(const JobList& list) {
  std::vector<int> rows;
  for (int row = 0; row < list.Count(); ++row)
    if (list.Row(row).Outcome == RowOutcome::kQueued) rows.push_back(row);
  return rows;
}

void CheckUnfinishedRows(JobList& list) {
  // Checks exactly the queued rows and unchecks all others, so only the rows the interrupted batch
  // left are converted.
  for (int row = 0; row < list.Count(); ++row)
    list.SetChecked(row, list.Row(row).Outcome == RowOutcome::kQueued);
}

void ForgetUnfinishedRows(JobList& list) {
  // SetOutcome with kNone leaves the Progress text as it is and empties the reason.
  for (const int row : UnfinishedRows(list)) list.SetOutcome(row, RowOutcome::kNone);
}

}  // namespace korvex::workflow
