/*
 * Implements the log backends and picks one from the environment. `DefaultLogBackend` tries the
 * ring settings first, then plain "clog", then the enable variable, and falls through to the next
 * rule when a setting does not parse or its ring cannot be allocated. The ring backends store
 * records until one reaches the flush severity, then move them, oldest first, into an inner
 * backend. The shared ring works under a mutex, while the per-thread variant keeps its records in
 * thread-local storage and takes no lock.
 */
#include "cloud/internal/log_impl.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "absl/strings/str_split.h"
#include "cloud/internal/getenv.h"
#include "cloud/internal/parse_decimal.h"

namespace korvel {
namespace cloud {
namespace internal {
namespace {

// Indexed by the numeric value of `Severity`, so the order must follow the enum and there must be
// an entry for each value up to `kHighest`; `SeverityName` and `ParseSeverity` both rely on it.
constexpr char const* kSeverityNames[] = {
    "TRACE",   "DEBUG", "INFO",     "NOTICE", "WARNING",
    "ERROR",   "CRITICAL", "ALERT", "FATAL",
};

bool AtLeast(Severity a, Severity b) {
  return static_cast<std::int32_t>(a) >= static_cast<std::int32_t>(b);
}

// Also the inner backend of both rings, so a TRACE record held in a ring is dropped when the ring
// is flushed.
std::shared_ptr<LogBackend> DebugClog() {
  return std::make_shared<StdClogBackend>(Severity::kDebug);
}

// The records of one thread for `PerThreadCircularBufferBackend`, shared by
// every instance used on that thread.
struct ThreadRing {
  // `begin` and `end` are running counts, not slots: the slot is the count modulo the buffer size,
  // and `end - begin` is the number of records held.
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::vector<LogRecord> buffer;
};

ThreadRing& CurrentThreadRing() {
  // Created on a thread's first use and destroyed when that thread ends. No other thread reaches
  // it through this function, so the ring needs no lock.
  thread_local ThreadRing ring;
  return ring;
}

std::shared_ptr<LogBackend> ClogFromEnableVariable() {
  auto value = GetEnv("KORVEL_CLOUD_CPP_ENABLE_CLOG");
  // Printing to the host's standard error needs a setting that asks for it.
  if (!value.has_value()) return StdClogBackend::Silent();
  auto severity = ParseSeverity(*value);
  // "WARNING" gives that threshold, while "warning" matches no name and gives DEBUG.
  return std::make_shared<StdClogBackend>(severity.value_or(Severity::kDebug));
}

}  // namespace

char const* SeverityName(Severity severity) {
  auto const i = static_cast<std::int32_t>(severity);
  if (i < 0 || i > static_cast<std::int32_t>(Severity::kHighest)) return nullptr;
  return kSeverityNames[i];
}

std::optional<Severity> ParseSeverity(absl::string_view text) {
  for (std::int32_t i = 0; i <= static_cast<std::int32_t>(Severity::kHighest);
       ++i) {
    if (text == kSeverityNames[i]) return static_cast<Severity>(i);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> ParseBufferSize(absl::string_view text) {
  auto value = ParseDecimalInt64(text);
  // The upper bound is checked before the cast: 2147483647 is accepted and 2147483648 gives
  // nothing.
  if (!value || *value <= 0 ||
      *value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*value);
}

StdClogBackend::StdClogBackend(Severity threshold)
    : StdClogBackend(threshold, false) {}

// Lowering the threshold to FATAL means a FATAL record passes it whatever value the caller gave.
// Silence therefore needs its own flag.
StdClogBackend::StdClogBackend(Severity threshold, bool silent)
    : threshold_(AtLeast(threshold, Severity::kFatal) ? Severity::kFatal
                                                      : threshold),
      silent_(silent) {}

std::shared_ptr<StdClogBackend> StdClogBackend::Silent() {
  // The two-argument constructor is private and out of reach of `std::make_shared`, hence the
  // plain `new`.
  return std::shared_ptr<StdClogBackend>(
      new StdClogBackend(Severity::kFatal, true));
}

void StdClogBackend::Process(LogRecord const& record) {
  if (silent_) return;
  std::lock_guard<std::mutex> lk(mu_);
  if (!AtLeast(record.severity, threshold_)) return;
  // Earlier output of the process comes first.
  std::cout << std::flush;
  std::cerr << std::flush;
  std::clog << record << "\n";
  // Lesser records may stay in the stream's buffer until a later flush; from WARNING on they are
  // pushed out at once.
  if (AtLeast(record.severity, Severity::kWarning)) std::clog << std::flush;
}

void StdClogBackend::ProcessWithOwnership(LogRecord record) { Process(record); }

void StdClogBackend::Flush() {
  if (silent_) return;
  std::lock_guard<std::mutex> lk(mu_);
  std::clog << std::flush;
}

CircularBufferBackend::CircularBufferBackend(std::uint32_t size,
                                             Severity min_flush_severity,
                                             std::shared_ptr<LogBackend> backend)
    // A ring needs at least one slot: the slot index is a remainder.
    : buffer_(std::max<std::uint32_t>(size, 1)),
      min_flush_severity_(min_flush_severity),
      backend_(std::move(backend)) {}

void CircularBufferBackend::Process(LogRecord const& record) {
  ProcessWithOwnership(record);
}

void CircularBufferBackend::ProcessWithOwnership(LogRecord record) {
  std::unique_lock<std::mutex> lk(mu_);
  auto const n = static_cast<std::uint32_t>(buffer_.size());
  // Read before the move below, since the flush decision comes after the record has been given
  // away.
  auto const severity = record.severity;
  buffer_[end_ % n] = std::move(record);
  ++end_;
  // A full ring has just overwritten its oldest record, so `begin_` moves past it. With n = 3, the
  // fourth record goes to slot 3 % 3 = 0, `end_` becomes 4, and 4 - 0 > 3 moves `begin_` to 1.
  if (end_ - begin_ > n) ++begin_;
  if (AtLeast(severity, min_flush_severity_)) FlushImpl(std::move(lk));
}

void CircularBufferBackend::Flush() { FlushImpl(std::unique_lock<std::mutex>(mu_)); }

// Takes over the caller's lock, so a record and the flush it triggers form one step. The lock
// stays held while the inner backend runs, which must therefore not log back into this ring.
void CircularBufferBackend::FlushImpl(std::unique_lock<std::mutex> lk) {
  auto const n = static_cast<std::uint32_t>(buffer_.size());
  for (auto i = begin_; i != end_; ++i) {
    if (backend_) backend_->ProcessWithOwnership(std::move(buffer_[i % n]));
  }
  // Reset even without an inner backend; the records held are then simply discarded.
  begin_ = 0;
  end_ = 0;
  if (backend_) backend_->Flush();
  lk.unlock();
}

PerThreadCircularBufferBackend::PerThreadCircularBufferBackend(
    std::uint32_t size, Severity min_flush_severity,
    std::shared_ptr<LogBackend> backend)
    : size_(std::max<std::uint32_t>(size, 1)),
      min_flush_severity_(min_flush_severity),
      backend_(std::move(backend)) {}

void PerThreadCircularBufferBackend::Process(LogRecord const& record) {
  ProcessWithOwnership(record);
}

void PerThreadCircularBufferBackend::ProcessWithOwnership(LogRecord record) {
  auto& ring = CurrentThreadRing();
  // The first record on a thread allocates the ring, with the size of the instance that received
  // it.
  if (ring.buffer.empty()) {
    try {
      ring.buffer.resize(size_);
    } catch (std::bad_alloc const&) {
      // No room for this thread's ring: logging never fails the caller, so
      // the record is dropped and the next record tries again.
      return;
    } catch (std::length_error const&) {
      // `resize` throws this when the count exceeds what a vector can ever hold; the record is
      // dropped here too.
      return;
    }
  }
  // Taken from the ring, not from `size_`, because another instance may have sized the buffer on
  // this thread.
  auto const n = static_cast<std::uint32_t>(ring.buffer.size());
  auto const severity = record.severity;
  ring.buffer[ring.end % n] = std::move(record);
  ++ring.end;
  if (ring.end - ring.begin > n) ++ring.begin;
  if (AtLeast(severity, min_flush_severity_)) Flush();
}

// Hands over the calling thread's records only. Several threads may enter the inner backend at
// once, so it has to do its own locking, as `StdClogBackend` does. On a thread without a ring n is
// 0, but the two counts are equal and the remainder is never computed.
void PerThreadCircularBufferBackend::Flush() {
  auto& ring = CurrentThreadRing();
  auto const n = static_cast<std::uint32_t>(ring.buffer.size());
  for (auto i = ring.begin; i != ring.end; ++i) {
    if (backend_) backend_->ProcessWithOwnership(std::move(ring.buffer[i % n]));
  }
  ring.begin = 0;
  ring.end = 0;
  if (backend_) backend_->Flush();
}

std::shared_ptr<LogBackend> DefaultLogBackend() {
  auto const config =
      GetEnv("KORVEL_CLOUD_CPP_EXPERIMENTAL_LOG_CONFIG").value_or("");
  // The fields are views into `config`, which has to outlive them.
  std::vector<absl::string_view> const fields = absl::StrSplit(config, ',');
  if (fields.size() == 3 &&
      (fields[0] == "lastN" || fields[0] == "thread-lastN")) {
    auto size = ParseBufferSize(fields[1]);
    auto severity = ParseSeverity(fields[2]);
    // Both parts must parse; "lastN,0,ERROR" fails on the size and goes on to the enable variable.
    if (size && severity) {
      try {
        if (fields[0] == "lastN") {
          return std::make_shared<CircularBufferBackend>(*size, *severity,
                                                         DebugClog());
        }
        return std::make_shared<PerThreadCircularBufferBackend>(
            *size, *severity, DebugClog());
      } catch (std::bad_alloc const&) {
        // A ring too large for this process: use the next rule.
      } catch (std::length_error const&) {
      }
    }
  }
  if (fields.size() == 1 && fields[0] == "clog") return DebugClog();
  return ClogFromEnableVariable();
}

}  // namespace internal
}  // namespace cloud
}  // namespace korvel
