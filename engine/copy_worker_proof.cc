// The copy worker's proof of a destination that is already there: what is compared of it, what a
// record of the engine's own lets it trust, and the torn tail of a crash that is cut back.
#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "engine/copy_worker.h"

namespace tarnbeck::engine {

void CopyWorker::DecideExisting(std::stop_token stop, Item& item) {
  FileResult& r = item.result;
  const std::int64_t source_size = item.source_info.size;
  const std::int64_t dest_size = item.destination_info.size;
  if (source_size < dest_size) {
    r.outcome = Outcome::OutcomeSourceShorter;
    return;
  }
  std::optional<ProofRecord> found;
  if (const std::optional<std::string> text = ReadRecord(item)) found = ParseRecord(*text);
  const bool vouched = found && Vouches(*found, item.source_info, item.destination_info);
  if (source_size > dest_size && !job_.verify) {
    // Continued unchecked, as asked: the copy must never be taken for proven later, so it keeps
    // no record.
    RemoveRecord(item);
    item.record.reset();
    return;
  }
  if (source_size == dest_size && vouched &&
      VouchesComplete(*found, item.source_info, item.destination_info)) {
    r.outcome = Outcome::OutcomeAlreadyComplete;  // the engine completed it, and nothing changed
    return;
  }
  // Where the record vouches, only the head and the bytes beyond what it confirmed are compared;
  // elsewhere the destination is compared whole.
  const std::int64_t head = std::min({kHeadSize, source_size, dest_size});
  const std::int64_t trusted = vouched ? found->confirmed : 0;
  const Comparison compared = CompareHeadAndRest(stop, item, head, trusted);
  switch (compared.end) {
    case Comparison::End::kStopped:
    case Comparison::End::kFailed:
      return;
    case Comparison::End::kDiffer:
      if (vouched && compared.first_difference >= trusted && trusted >= head) {
        // Only the tail that the engine wrote beyond what reached the device differs: a crash
        // tore it. It is cut back to what the record confirms and copied again.
        item.record->confirmed = trusted;
        CutTornTail(item, trusted);
        return;
      }
      r.outcome = Outcome::OutcomeHeadMismatch;
      return;
    case Comparison::End::kSame:
      break;
  }
  if (source_size == dest_size) {
    // The same bytes; complete once they are on the device too (pages a killed copy or another
    // program left unwritten are written now).
    if (const platform::Status synced = item.destination->Sync(); !synced.ok()) {
      r.outcome = Outcome::OutcomeDestOpenError;
      r.error = ErrorOf(Side::kDestination, synced);
      return;
    }
    r.outcome = Outcome::OutcomeAlreadyComplete;
    // Proven whole: a later job may trust it without reading it again, as long as nothing writes
    // it. A write sets the modification time to the time of the write; only a destination that
    // bears its source's time (as the engine leaves its copies) tells such a write apart for
    // certain, whatever the file system's clock granularity.
    if (item.record && item.destination_info.modified_ns == item.source_info.modified_ns) {
      item.record->confirmed = dest_size;
      item.record->complete = true;
      item.record->destination_modified_ns = item.destination_info.modified_ns;
      WriteRecord(item);
    }
  } else if (item.record) {
    item.record->confirmed = vouched ? std::max(found->confirmed, head) : 0;
  }
}

CopyWorker::Comparison CopyWorker::CompareHeadAndRest(std::stop_token stop, Item& item,
                                                      std::int64_t head, std::int64_t from) {
  FileResult& r = item.result;
  Comparison compared = Compare(stop, item, 0, head);
  if (compared.end == Comparison::End::kSame) {
    compared = Compare(stop, item, std::max(head, from), item.destination_info.size);
  }
  if (compared.end == Comparison::End::kStopped) r.loop_end = CopyLoopEnd::kStopped;
  if (compared.end == Comparison::End::kFailed) {
    r.outcome = compared.error.side == Side::kSource ? Outcome::OutcomeSourceOpenError
                                                     : Outcome::OutcomeDestOpenError;
    r.error = compared.error;
  }
  return compared;
}

CopyWorker::Comparison CopyWorker::Compare(std::stop_token stop, Item& item, std::int64_t from,
                                           std::int64_t to) {
  Comparison result;
  for (std::int64_t at = from; at < to;) {
    if (stop.stop_requested()) {
      result.end = Comparison::End::kStopped;
      return result;
    }
    const std::int64_t length = std::min(kTransferBytes, to - at);
    const auto size = static_cast<std::size_t>(length);
    const std::span a(buffer_.get(), size);
    const std::span b(verify_buffer_.get(), size);
    auto read_a = item.source->ReadAt(at, a);
    if (!read_a.ok()) {
      result = {.end = Comparison::End::kFailed, .error = ErrorOf(Side::kSource, read_a.status())};
      return result;
    }
    auto read_b = item.destination->ReadAt(at, b);
    if (!read_b.ok()) {
      result = {.end = Comparison::End::kFailed,
                .error = ErrorOf(Side::kDestination, read_b.status())};
      return result;
    }
    const std::int64_t both = std::min(read_a.value(), read_b.value());
    const auto compared = static_cast<std::size_t>(both);
    std::int64_t same = both;
    if (std::memcmp(a.data(), b.data(), compared) != 0) {
      same = std::mismatch(a.begin(), a.begin() + both, b.begin()).first - a.begin();
    }
    if (same < length) {
      // A difference, or one file ended early (it changed under us): either way they differ.
      result.end = Comparison::End::kDiffer;
      result.first_difference = at + same;
      return result;
    }
    at += length;
    board_.FilePosition.store(at, std::memory_order_relaxed);  // the bar shows the comparison
  }
  return result;
}

void CopyWorker::CutTornTail(Item& item, std::int64_t length) {
  FileResult& r = item.result;
  if (const platform::Status cut = item.destination->Truncate(length); !cut.ok()) {
    r.outcome = Outcome::OutcomeHeadMismatch;  // left as it is: what differs stays for the user
    return;
  }
  item.destination_info.size = length;
  if (item.record) item.record->confirmed = std::min(item.record->confirmed, length);
}

}  // namespace tarnbeck::engine
