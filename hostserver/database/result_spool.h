// The records of a reply, in host form, on their way from the read of the
// database to the PC. The read writes them here and never waits for the PC: they are
// held in memory while the PC keeps up and spilled to a temporary file of
// their own when it falls behind, so a PC that takes its records slowly (or
// not at all) holds no read of the database longer than the read itself,
// and the host's memory stays the same whatever the size of the result.
// One thread writes, another may take at the same time.
#ifndef TARN_HOSTSERVER_DATABASE_RESULT_SPOOL_H
#define TARN_HOSTSERVER_DATABASE_RESULT_SPOOL_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "reply_stream.h"

namespace tarn::host::db {

class ResultSpool {
 public:
  // Bytes the spool moves at a time.
  static constexpr size_t kChunk = 64 * 1024;
  // memory: bytes held in memory; the rest waits in the file.
  explicit ResultSpool(size_t memory = 16 * kChunk);
  ~ResultSpool();
  ResultSpool(const ResultSpool &) = delete;
  ResultSpool &operator=(const ResultSpool &) = delete;

  // The writing side. Appends bytes (dropped once the taker has given up);
  // throws HostError when the temporary storage is full.
  void write(const uint8_t *bytes, size_t n);
  void write(const std::vector<uint8_t> &bytes) { write(bytes.data(), bytes.size()); }
  // True once the memory is full: the bytes should start going out.
  bool memory_full() const;
  // Bytes written so far.
  uint64_t size() const { return size_; }
  // Everything is written: the taker gets the rest, then the end.
  void close();

  // The taking side, in the order written. kEnd once the spool is closed
  // and empty, or abandoned; kNothingYet when no byte came within wait. Throws HostError
  // when the file cannot be read back.
  enum class Take { kBytes, kNothingYet, kEnd };
  Take take(std::vector<uint8_t> *bytes, std::chrono::milliseconds wait);
  // The bytes will not be taken: writing goes on in vain, so the writer
  // should stop (abandoned() answers true).
  void abandon();
  bool abandoned() const { return abandoned_; }

 private:
  void hand_over();         // the chunk being filled, to memory or the file
  void spill(uint64_t at);  // the chunk being filled, into the file at this offset

  const size_t memory_;
  std::vector<uint8_t> filling_;  // the writer's alone, as is size_
  uint64_t size_ = 0;
  mutable std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<std::vector<uint8_t>> held_;  // oldest first; older than anything in the file
  size_t held_bytes_ = 0;
  std::FILE *file_ = nullptr;  // made at the first spill
  uint64_t written_ = 0;       // end of the bytes in the file
  uint64_t taken_ = 0;         // start of the bytes in the file not yet taken
  bool closed_ = false;
  std::atomic<bool> abandoned_{false};
};

// Puts the records a spool holds into a reply, each coded in runs: on the
// calling thread once everything is written, or on a thread of its own
// started while the writing goes on.
class SpoolSender {
 public:
  // The spool holds records of record_length bytes, back to back.
  SpoolSender(ResultSpool &spool, size_t record_length, ReplyWriter &writer, ReplyChannel &reply);
  // A sending still under way is abandoned and waited for.
  ~SpoolSender();
  SpoolSender(const SpoolSender &) = delete;
  SpoolSender &operator=(const SpoolSender &) = delete;

  // Sends what the spool holds and what comes, on a thread of its own.
  void start();
  bool started() const { return started_; }
  // For the writing side, now and then: true when the PC has asked to stop.
  // Until the sending starts the reply is asked; afterwards the sending
  // thread watches the PC and this tells what it found.
  bool stop_requested();
  // Closes the spool and sends the rest (all of it when not started). False
  // once the PC has interrupted or asked to stop; throws HostError when the
  // spool cannot be read back.
  bool finish();

 private:
  bool pump();
  bool put_records(const std::vector<uint8_t> &bytes);
  bool put_record(const uint8_t *record);

  ResultSpool &spool_;
  const size_t record_length_;
  std::vector<uint8_t> carry_;  // the start of a record the next bytes end
  std::vector<uint8_t> runs_;   // of one record
  ReplyWriter &writer_;
  ReplyChannel &reply_;
  bool started_ = false;
  std::thread thread_;
  bool sent_ = false;    // what the thread's pump answered
  std::string failure_;  // why the thread could not read the spool back
};

}  // namespace tarn::host::db

#endif
