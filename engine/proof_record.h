// What the copy engine writes down about a destination it copies, so that a later job can trust
// what it finds there without reading it again.
//
// A record vouches for a destination only while everything it names still holds: the same source
// file (device and number), unchanged (size and modification time as recorded), and the same
// destination file, not shorter than the length the record confirms, and bearing the time the
// record names when it names one. It confirms only bytes that
// had reached the device when it was written. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace tarnbeck::engine {

struct ProofRecord {
  platform::FileIdentity source;
  std::int64_t source_size = 0;
  std::int64_t source_modified_ns = 0;
  platform::FileIdentity destination;
  // The destination's first `confirmed` bytes are the source's and were on the device.
  std::int64_t confirmed = 0;
  // The engine completed the destination (confirmed is the source's size).
  bool complete = false;
  // The destination's modification time as the engine left it: set by the engine when complete
  // (the source's time), its time when a copy ended unfinished (stopped, failed); 0 while a copy
  // was under way (a copy that was killed leaves 0: its own last writes changed the time).
  std::int64_t destination_modified_ns = 0;
  bool operator==(const ProofRecord&) const = default;
};

// One line of text; ParseRecord(FormatRecord(r)) == r.
std::string FormatRecord(const ProofRecord& record);
// nullopt for anything that is not a record of this form (another program's, a damaged one).
std::optional<ProofRecord> ParseRecord(std::string_view text);

// True when `record` vouches for the first `record.confirmed` bytes of `destination` as those of
// `source` (see above).
bool Vouches(const ProofRecord& record, const platform::FileInfo& source,
             const platform::FileInfo& destination);

// True when `record` vouches for `destination` as a whole copy of `source` that the engine
// completed: it vouches, it is complete, and the destination is as the engine left it (its size
// and its modification time).
bool VouchesComplete(const ProofRecord& record, const platform::FileInfo& source,
                     const platform::FileInfo& destination);

}  // namespace tarnbeck::engine
