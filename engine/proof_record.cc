/*
 * Writes a proof record as one line, the tag and nine decimal numbers, and reads a line back only
 * when it has exactly that form and consistent values. Vouches matches a record against the
 * current source and destination; VouchesComplete further demands a finished copy left untouched.
 */
#include "engine/proof_record.h"

#include <charconv>
#include <vector>

namespace tarnbeck::engine {
namespace {

constexpr std::string_view kTag = "tarnbeck-proof-1";

// Whole decimal numbers separated by single blanks, after the tag.
std::optional<std::vector<std::int64_t>> Numbers(std::string_view text, std::size_t count) {
  std::vector<std::int64_t> numbers;
  std::size_t at = 0;
  while (at < text.size()) {
    // Each number needs exactly one blank before it; e.g. " 1 -2 3" with count 3 gives {1, -2, 3},
    // while a double blank, a trailing blank, a plus sign or " 1x" gives nullopt.
    if (text[at] != ' ') return std::nullopt;
    ++at;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() + at) return std::nullopt;
    at = static_cast<std::size_t>(end - text.data());
    numbers.push_back(value);
  }
  if (numbers.size() != count) return std::nullopt;
  return numbers;
}

}  // namespace

std::string FormatRecord(const ProofRecord& r) {
  std::string text(kTag);
  // The order here is the order in which ParseRecord indexes the numbers; identities go through a
  // signed cast that ParseRecord reverses.
  for (const std::int64_t n :
       {static_cast<std::int64_t>(r.source.device), static_cast<std::int64_t>(r.source.number),
        r.source_size, r.source_modified_ns, static_cast<std::int64_t>(r.destination.device),
        static_cast<std::int64_t>(r.destination.number), r.confirmed,
        std::int64_t{r.complete ? 1 : 0}, r.destination_modified_ns}) {
    text += ' ';
    text += std::to_string(n);
  }
  return text;
}

std::optional<ProofRecord> ParseRecord(std::string_view text) {
  if (text.substr(0, kTag.size()) != kTag) return std::nullopt;
  const auto n = Numbers(text.substr(kTag.size()), 9);
  if (!n) return std::nullopt;
  const std::vector<std::int64_t>& v = *n;
  // E.g. a source size of 100 with confirmed 120, a negative size, or a complete value of 2 are
  // all refused.
  if (v[2] < 0 || v[6] < 0 || v[6] > v[2] || (v[7] != 0 && v[7] != 1)) return std::nullopt;
  return ProofRecord{
      .source = {static_cast<std::uint64_t>(v[0]), static_cast<std::uint64_t>(v[1])},
      .source_size = v[2],
      .source_modified_ns = v[3],
      .destination = {static_cast<std::uint64_t>(v[4]), static_cast<std::uint64_t>(v[5])},
      .confirmed = v[6],
      .complete = v[7] == 1,
      .destination_modified_ns = v[8],
  };
}

bool Vouches(const ProofRecord& record, const platform::FileInfo& source,
             const platform::FileInfo& destination) {
  // A record left by a copy that ended (stopped, failed) names the time the destination had then;
  // any later write changes it.
  const bool left_as_it_was = record.destination_modified_ns == 0 ||
                              record.destination_modified_ns == destination.modified_ns;
  // A destination longer than the confirmed length passes: only that prefix is vouched for.
  return record.source == source.identity && record.source_size == source.size &&
         record.source_modified_ns == source.modified_ns &&
         record.destination == destination.identity && destination.size >= record.confirmed &&
         left_as_it_was;
}

bool VouchesComplete(const ProofRecord& record, const platform::FileInfo& source,
                     const platform::FileInfo& destination) {
  // A record with destination time 0 passes Vouches but fails here unless the destination's time
  // is also 0.
  return Vouches(record, source, destination) && record.complete &&
         record.confirmed == source.size && destination.size == source.size &&
         destination.modified_ns == record.destination_modified_ns;
}

}  // namespace tarnbeck::engine
