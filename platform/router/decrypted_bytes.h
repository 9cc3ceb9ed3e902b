// The bytes a secure channel has decrypted and its reader has not taken
// yet; both platforms' TLS layers keep them the same way.
#ifndef TARN_PLATFORM_ROUTER_DECRYPTED_BYTES_H
#define TARN_PLATFORM_ROUTER_DECRYPTED_BYTES_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarn::router {

class DecryptedBytes {
 public:
  bool empty() const { return taken_ == bytes_.size(); }
  void add(const uint8_t *data, size_t n) { bytes_.insert(bytes_.end(), data, data + n); }
  // Moves up to n of the oldest bytes into buffer; returns how many.
  size_t take(uint8_t *buffer, size_t n) {
    const size_t step = std::min(n, bytes_.size() - taken_);
    std::copy(bytes_.begin() + static_cast<long>(taken_), bytes_.begin() + static_cast<long>(taken_ + step), buffer);
    taken_ += step;
    if (taken_ == bytes_.size()) {
      bytes_.clear();
      taken_ = 0;
    }
    return step;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t taken_ = 0;
};

}  // namespace tarn::router

#endif
