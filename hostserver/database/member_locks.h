// The members that open REPLACE statements are writing, across all the
// conversations of one server: a second REPLACE into one of them is refused
// at its open instead of silently overwriting the first when both end. It
// waits a little first, for a conversation that has just ended (a PC that
// stopped an upload and starts it again) to let its member go.
#ifndef TARN_HOSTSERVER_DATABASE_MEMBER_LOCKS_H
#define TARN_HOSTSERVER_DATABASE_MEMBER_LOCKS_H

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace tarn::host::db {

class MemberLocks {
 public:
  // Held while it lives.
  class Hold {
   public:
    Hold(MemberLocks &locks, std::string key) : locks_(locks), key_(std::move(key)) {}
    ~Hold() { locks_.release(key_); }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

   private:
    MemberLocks &locks_;
    std::string key_;
  };

  // key: "LIB/FILE(MEMBER)". Null when another holds it for wait_ms more.
  std::unique_ptr<Hold> hold(const std::string &key, int wait_ms) {
    std::unique_lock<std::mutex> guard(lock_);
    if (!released_.wait_for(guard, std::chrono::milliseconds(wait_ms), [&] { return !held_.count(key); }))
      return nullptr;
    held_.insert(key);
    return std::make_unique<Hold>(*this, key);
  }

 private:
  void release(const std::string &key) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      held_.erase(key);
    }
    released_.notify_all();
  }
  std::mutex lock_;
  std::condition_variable released_;
  std::set<std::string> held_;
};

}  // namespace tarn::host::db

#endif
