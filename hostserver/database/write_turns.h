// The one writer of the database within a server: the conversations that
// store an upload take turns, in the order they come, so that a store waits
// for the one before it instead of meeting SQLite's write lock, where a busy
// timeout turns a long queue into "database is locked".
#ifndef TARN_HOSTSERVER_DATABASE_WRITE_TURNS_H
#define TARN_HOSTSERVER_DATABASE_WRITE_TURNS_H

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tarn::host::db {

class WriteTurns {
 public:
  // The turn of one writer: taken when made (after every writer that came
  // before it), given to the next when it ends.
  class Turn {
   public:
    explicit Turn(WriteTurns &turns) : turns_(turns) {
      std::unique_lock<std::mutex> guard(turns_.lock_);
      const uint64_t mine = turns_.next_++;
      turns_.done_.wait(guard, [&] { return turns_.serving_ == mine; });
    }
    ~Turn() {
      {
        std::lock_guard<std::mutex> guard(turns_.lock_);
        ++turns_.serving_;
      }
      turns_.done_.notify_all();
    }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

   private:
    WriteTurns &turns_;
  };

 private:
  std::mutex lock_;
  std::condition_variable done_;
  uint64_t next_ = 0;     // the ticket of the next writer to come
  uint64_t serving_ = 0;  // the ticket of the writer whose turn it is
};

}  // namespace tarn::host::db

#endif
