// The members that open REPLACE statements are writing, across all the
// conversations of one server: a second REPLACE into one of them is refused
// at its open instead of silently overwriting the first when both end.
#ifndef TARN_HOSTSERVER_DATABASE_MEMBER_LOCKS_H
#define TARN_HOSTSERVER_DATABASE_MEMBER_LOCKS_H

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

  // key: "LIB/FILE(MEMBER)". Null while another holds it.
  std::unique_ptr<Hold> try_hold(const std::string &key) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!held_.insert(key).second) return nullptr;
    return std::make_unique<Hold>(*this, key);
  }

 private:
  void release(const std::string &key) {
    std::lock_guard<std::mutex> guard(lock_);
    held_.erase(key);
  }
  std::mutex lock_;
  std::set<std::string> held_;
};

}  // namespace tarn::host::db

#endif
