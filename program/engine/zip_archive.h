// Zip archives as workbooks use them: members compressed with deflate
// (zlib; on a second thread while the next bytes are gathered), written as
// a stream with a data descriptor behind each member,
// and read piece by piece from the archive, never beyond the size a member
// records nor, read whole, beyond a bound (a zip bomb is refused).
// No zip64, no encryption, no archives split across files.
#ifndef TARN_PROGRAM_ENGINE_ZIP_ARCHIVE_H
#define TARN_PROGRAM_ENGINE_ZIP_ARCHIVE_H

#include <cstddef>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarn::program {

class ZipWriter {
 public:
  // Takes the bytes of the archive in order; false when they were not written.
  using Sink = std::function<bool(const void *, size_t)>;
  explicit ZipWriter(Sink sink) : sink_(std::move(sink)) {}
  ~ZipWriter();
  ZipWriter(const ZipWriter &) = delete;
  ZipWriter &operator=(const ZipWriter &) = delete;

  // One member at a time: start it, write its bytes, end it. Each returns
  // false once a write failed.
  bool StartMember(const char *name);
  bool Write(const void *bytes, size_t n);
  bool EndMember();
  // The central directory; the archive is complete.
  bool Finish();

 private:
  struct Entry {
    std::string Name;
    uint32_t Crc, Compressed, Size, Offset;
  };
  // Bytes of a member gathered before they are deflated at once.
  static constexpr size_t kBatch = 1u << 16;
  // The sink, and the deflate stream and the member's checksum, are used by
  // the deflating thread while a batch is handed over, else by the caller's.
  bool Put(const void *bytes, size_t n);
  bool Deflate(const void *bytes, size_t n, bool finish);
  // The gathered bytes handed to the deflating thread, once it took the
  // batch before; with `finish`, the member's last, waited for.
  bool Hand(bool finish);
  void Deflating();

  Sink sink_;
  std::vector<Entry> entries_;
  uint32_t offset_ = 0;  // bytes of the archive written so far
  void *stream_ = nullptr;
  std::atomic<bool> failed_{false};
  // The batch being gathered, and the one handed over (`handed_` until the
  // deflating thread is done with it).
  std::vector<unsigned char> pending_, batch_;
  bool handed_ = false, finishing_ = false, stopping_ = false;
  std::mutex lock_;
  std::condition_variable changed_;
  std::thread deflating_;
};

class ZipReader;

// Reads `n` bytes at `offset` of an archive; false when it cannot.
using ZipSource = std::function<bool(uint64_t offset, void *bytes, size_t n)>;

// An archive held in memory, which must outlive the source.
ZipSource MemorySource(const std::string &archive);

// A member's bytes piece by piece, never more than it records.
class ZipMemberStream {
 public:
  ZipMemberStream() = default;
  ~ZipMemberStream();
  ZipMemberStream(const ZipMemberStream &) = delete;
  ZipMemberStream &operator=(const ZipMemberStream &) = delete;
  // Appends up to `most` further bytes to `out`: their number, 0 after the
  // last (its checksum right), -1 when the data are damaged.
  long Read(std::string &out, size_t most);

 private:
  friend class ZipReader;
  static constexpr size_t kInputPiece = 1u << 16;
  // The next piece of the member's data from the archive, when all was taken.
  bool TakeInput();
  void Consumed(size_t availableAfter);
  // True when the deflate data end here, with nothing more to give.
  bool AtStreamEnd();

  ZipSource source_;
  uint64_t offset_ = 0;  // of the data not yet read from the archive
  uint64_t left_ = 0;    // bytes of the data not yet read
  // The piece read and the bytes of it used: none once it is used up, so
  // that data which end before their deflate stream give nothing more.
  std::string input_;
  size_t taken_ = 0;
  void *stream_ = nullptr;  // inflating; none for a stored member
  uint32_t expected_ = 0;   // the size recorded
  uint32_t produced_ = 0;
  uint32_t crc_ = 0, expectedCrc_ = 0;
  bool ended_ = false;
};

class ZipReader {
 public:
  enum class Status { Ok, Missing, Damaged, TooLarge };
  // False when the archive is not a zip archive this reader understands.
  // One in memory must outlive the reader and its streams.
  bool Open(ZipSource source, uint64_t size);
  bool Open(const std::string &archive);
  // The member's bytes. TooLarge when it holds more than `limit` bytes,
  // Damaged when its data do not inflate to the size and checksum recorded.
  Status Read(const std::string &name, size_t limit, std::string *out) const;
  // The member as a stream.
  Status Stream(const std::string &name, ZipMemberStream *stream) const;

 private:
  struct Entry {
    std::string Name;
    uint16_t Method;
    uint32_t Crc, Compressed, Size, Offset;
  };
  const Entry *Find(const std::string &name) const;
  // Where the member's data start in the archive; false when they lie outside it.
  bool DataOf(const Entry &entry, uint64_t *at) const;

  ZipSource source_;
  uint64_t size_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace tarn::program

#endif
