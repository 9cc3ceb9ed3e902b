/*
 * Passes fixed-length records from the thread that reads the database to the one that sends them.
 * write gathers bytes into chunks, and hand_over queues each chunk in memory or spills it to a
 * temporary file; take gives them back in order to SpoolSender::pump, which codes each record and
 * puts it into the reply. The queue, the file offsets and closed_ are shared under lock_. The
 * writing side must close the spool for the taker to reach a normal end, while abandon stops both
 * sides early.
 */
#include "result_spool.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host_error.h"

namespace tarn::host::db {
namespace {

[[noreturn]] void no_room() {
  throw HostError("IWS9899 The host has not enough temporary storage for the result of the statement.");
}

[[noreturn]] void unreadable() { throw HostError("IWS9899 The host could not read back the result of the statement."); }

}  // namespace

ResultSpool::ResultSpool(size_t memory) : memory_(memory) { filling_.reserve(kChunk); }

ResultSpool::~ResultSpool() {
  if (file_) std::fclose(file_);
}

void ResultSpool::write(const uint8_t *bytes, size_t n) {
  size_ += n;
  while (n > 0 && !abandoned_) {
    // Of 70,000 bytes written to an empty spool, 65,536 are handed over and 4,464 stay in
    // filling_.
    const size_t take = std::min(kChunk - filling_.size(), n);
    filling_.insert(filling_.end(), bytes, bytes + take);
    bytes += take;
    n -= take;
    if (filling_.size() == kChunk) hand_over();
  }
}

bool ResultSpool::memory_full() const {
  const std::lock_guard<std::mutex> guard(lock_);
  // filling_ is not guarded by the lock, so only the writing thread may ask this.
  return held_bytes_ + filling_.size() >= memory_;
}

void ResultSpool::close() {
  // The last, partly filled chunk goes first: a taker that found the spool closed and empty would
  // end without it.
  if (!filling_.empty() && !abandoned_) hand_over();
  {
    const std::lock_guard<std::mutex> guard(lock_);
    closed_ = true;
  }
  arrived_.notify_all();
}

// Memory while nothing waits in the file and there is room; the file
// otherwise, so that the bytes leave in the order they came.
void ResultSpool::hand_over() {
  std::unique_lock<std::mutex> guard(lock_);
  // While bytes wait in the file, a new chunk must go behind them even if memory is free, since
  // take empties memory first.
  const bool file_drained = taken_ == written_;
  if (file_drained && held_bytes_ + filling_.size() <= memory_) {
    held_bytes_ += filling_.size();
    held_.push_back(std::move(filling_));
    guard.unlock();
    arrived_.notify_all();
  } else {
    // The taker reads only below written_, and never while the file is
    // drained: the file is used from its start again then.
    if (file_drained) taken_ = written_ = 0;
    // The file is written without the lock, so the taker is not held up; written_ moves only once
    // the bytes are there to read.
    const uint64_t at = written_;
    guard.unlock();
    spill(at);
    guard.lock();
    written_ = at + filling_.size();
    guard.unlock();
    arrived_.notify_all();
  }
  filling_ = std::vector<uint8_t>();
  filling_.reserve(kChunk);
}

void ResultSpool::spill(uint64_t at) {
  if (!file_ && !(file_ = std::tmpfile())) no_room();
  const int fd = fileno(file_);
  for (size_t done = 0; done < filling_.size();) {
    // pwrite and pread carry their own offsets, so both threads can use the one descriptor. A
    // short write goes on where it stopped.
    const ssize_t n = pwrite(fd, filling_.data() + done, filling_.size() - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) no_room();
    done += static_cast<size_t>(n);
  }
}

ResultSpool::Take ResultSpool::take(std::vector<uint8_t> *bytes, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> guard(lock_);
  if (!arrived_.wait_for(guard, wait, [&] { return abandoned_ || !held_.empty() || taken_ < written_ || closed_; }))
    return Take::kNothingYet;
  if (abandoned_) return Take::kEnd;
  if (!held_.empty()) {
    *bytes = std::move(held_.front());
    held_.pop_front();
    held_bytes_ -= bytes->size();
    return Take::kBytes;
  }
  if (taken_ == written_) return Take::kEnd;
  const uint64_t at = taken_;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, written_ - taken_));
  guard.unlock();
  bytes->resize(n);
  const int fd = fileno(file_);
  for (size_t done = 0; done < n;) {
    const ssize_t got = pread(fd, bytes->data() + done, n - done, static_cast<off_t>(at + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) unreadable();
    done += static_cast<size_t>(got);
  }
  guard.lock();
  // Moved only after the read, so that hand_over cannot take the file for drained and overwrite
  // bytes still being read.
  taken_ = at + n;
  return Take::kBytes;
}

void ResultSpool::abandon() {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    abandoned_ = true;
    held_.clear();
    held_bytes_ = 0;
  }
  arrived_.notify_all();
}

SpoolSender::SpoolSender(ResultSpool &spool, size_t record_length, ReplyWriter &writer, ReplyChannel &reply)
    : spool_(spool),
      record_length_(record_length),
      runs_(max_runs_length(record_length)),
      writer_(writer),
      reply_(reply) {
  carry_.reserve(record_length);
}

SpoolSender::~SpoolSender() {
  if (!thread_.joinable()) return;
  // Destroying a joinable thread would end the program. Abandoning wakes the pump, so that the
  // join can return.
  spool_.abandon();
  thread_.join();
}

void SpoolSender::start() {
  started_ = true;
  thread_ = std::thread([this] {
    try {
      sent_ = pump();
    } catch (const HostError &e) {
      // An exception leaving the thread function would end the program, so its text is kept for
      // finish to throw.
      spool_.abandon();
      failure_ = e.what();
    }
  });
}

bool SpoolSender::stop_requested() { return started_ ? spool_.abandoned() : reply_.stop_requested(); }

bool SpoolSender::finish() {
  // Closing comes first, or pump would wait for more bytes without end. sent_ and failure_ are
  // read only after the join and so need no lock.
  spool_.close();
  if (!started_) return pump();
  thread_.join();
  if (!failure_.empty()) throw HostError(failure_);
  return sent_;
}

bool SpoolSender::pump() {
  // How long the sending waits for the read before it looks at the PC.
  constexpr std::chrono::milliseconds kStopCheck(50);
  std::vector<uint8_t> bytes;
  for (;;) {
    switch (spool_.take(&bytes, kStopCheck)) {
      case ResultSpool::Take::kEnd:
        return !spool_.abandoned() && !writer_.interrupted();
      case ResultSpool::Take::kNothingYet:
        reply_.waiting_for_records();
        // The PC is asked only when no bytes came within the wait; while they flow, a failing
        // put_records ends the sending.
        if (reply_.stop_requested()) {
          spool_.abandon();
          return false;
        }
        break;
      case ResultSpool::Take::kBytes:
        if (!put_records(bytes)) {
          spool_.abandon();
          return false;
        }
        break;
    }
  }
}

// Records may straddle what the spool hands over at a time.
bool SpoolSender::put_records(const std::vector<uint8_t> &bytes) {
  // With records of 100 bytes, a first chunk of 65,536 holds 655 whole records and leaves 36 bytes
  // in carry_; the next chunk completes that record with its first 64.
  size_t at = 0;
  if (!carry_.empty()) {
    at = std::min(record_length_ - carry_.size(), bytes.size());
    carry_.insert(carry_.end(), bytes.begin(), bytes.begin() + at);
    if (carry_.size() < record_length_) return true;
    if (!put_record(carry_.data())) return false;
    carry_.clear();
  }
  for (; at + record_length_ <= bytes.size(); at += record_length_)
    if (!put_record(bytes.data() + at)) return false;
  carry_.assign(bytes.begin() + at, bytes.end());
  return true;
}

bool SpoolSender::put_record(const uint8_t *record) {
  // Each record is coded by itself, so no run crosses into the next and runs_ can be reused.
  return writer_.put(runs_.data(), code_runs(record, record_length_, runs_.data()));
}

}  // namespace tarn::host::db
