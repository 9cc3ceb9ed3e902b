// What HOSTXFR needs from the operating system besides the router: checks
// of the caller's pointers, the step trace, and memory. The Windows build
// answers with IsBadReadPtr/IsBadWritePtr/IsBadCodePtr and
// OutputDebugString; native tests answer from their own lists.
#ifndef TARN_HOSTXFR_PLATFORM_H
#define TARN_HOSTXFR_PLATFORM_H

#include <cstddef>
#include <cstdlib>

#include "transfer_function.h"

namespace tarn::hostxfr {

class Platform {
 public:
  virtual ~Platform() = default;

  virtual bool CanRead(const void *address, size_t length) = 0;
  virtual bool CanWrite(void *address, size_t length) = 0;
  virtual bool CanCall(TF_WAIT_HOOK hook) = 0;
  // One line of the step trace.
  virtual void Trace(const char *text) = 0;
  // Zero-filled memory, or NULL when there is none.
  virtual void *Allocate(size_t size) { return std::calloc(1, size); }
  virtual void Release(void *block) { std::free(block); }
};

}  // namespace tarn::hostxfr

#endif
