#include "result_spool.h"

#include "host_error.h"

namespace tarn::host::db {
namespace {

constexpr size_t kChunk = 64 * 1024;

[[noreturn]] void no_room() {
  throw HostError("IWS9899 The host has not enough temporary storage for the result of the statement.");
}

}  // namespace

ResultSpool::ResultSpool() : file_(std::tmpfile()) {
  if (!file_) no_room();
  std::setvbuf(file_, nullptr, _IOFBF, kChunk);
}

ResultSpool::~ResultSpool() { std::fclose(file_); }

void ResultSpool::write(const std::vector<uint8_t> &bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) no_room();
}

bool ResultSpool::send(ReplyWriter &writer) {
  if (std::fflush(file_) != 0) no_room();
  std::rewind(file_);
  std::vector<uint8_t> chunk(kChunk);
  for (;;) {
    const size_t n = std::fread(chunk.data(), 1, chunk.size(), file_);
    if (n == 0) {
      if (std::ferror(file_)) throw HostError("IWS9899 The host could not read back the result of the statement.");
      return !writer.interrupted();
    }
    if (!writer.put(chunk.data(), n)) return false;
  }
}

}  // namespace tarn::host::db
