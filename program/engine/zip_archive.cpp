// Writing and reading zip archives with zlib's raw deflate.
#include "zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace tarn::program {

namespace {

// Record signatures. Put32 writes the low byte first, so this one stands in the archive as 50 4B
// 03 04, "PK" and two numbers.
constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kDataDescriptor = 0x08074b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndOfDirectory = 0x06054b50;
constexpr uint16_t kVersion = 20;          // deflate
constexpr uint16_t kSizesFollow = 0x0008;  // crc and sizes in the data descriptor
constexpr uint16_t kUtf8Names = 0x0800;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kStored = 0;
// The year since 1980, the month and the day, packed into 33. With a fixed date and a time of 0,
// the output does not depend on the clock.
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
// A negative window size tells zlib to write and expect bare deflate data, without its own header
// and checksum, as zip members hold them; 15 stands for a 32 KiB window.
constexpr int kRawDeflate = -15;
// zlib's fastest level: a sheet's rows repeat so much that the higher
// levels cost several times the time for a few per cent of size.
constexpr int kLevel = Z_BEST_SPEED;

void Put16(std::string &out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string &out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The bytes go through uint8_t because a signed `char` of 0x80 or more would otherwise spread its
// sign into the upper bits. Callers make sure that both bytes lie within `s`.
uint32_t Get16(const std::string &s, size_t at) {
  return static_cast<uint8_t>(s[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8);
}
uint32_t Get32(const std::string &s, size_t at) { return Get16(s, at) | (Get16(s, at + 2) << 16); }

z_stream *Stream(void *p) { return static_cast<z_stream *>(p); }

}  // namespace

// The thread uses the stream, the entries and the sink, so its batch is waited for and the thread
// joined before anything is freed. `stream_` is still set here when a member was started but not
// ended.
ZipWriter::~ZipWriter() {
  if (deflating_.joinable()) {
    {
      std::unique_lock<std::mutex> hold(lock_);
      changed_.wait(hold, [this] { return !handed_; });
      stopping_ = true;
    }
    changed_.notify_all();
    deflating_.join();
  }
  if (stream_) {
    deflateEnd(Stream(stream_));
    delete Stream(stream_);
  }
}

bool ZipWriter::Put(const void *bytes, size_t n) {
  // After a failure nothing more reaches the sink, so the archive gets no bytes behind a gap.
  if (failed_) return false;
  // Offsets beyond 4 GiB need zip64: the archive fails rather than wraps.
  if (n > UINT32_MAX - offset_ || (n > 0 && !sink_(bytes, n))) failed_ = true;
  offset_ += static_cast<uint32_t>(n);
  return !failed_;
}

bool ZipWriter::StartMember(const char *name) {
  // Noted before the header is written, so that the offset is that of the local header, which the
  // central directory must point to.
  entries_.push_back({name, 0, 0, 0, offset_});
  std::string header;
  Put32(header, kLocalHeader);
  Put16(header, kVersion);
  Put16(header, kSizesFollow | kUtf8Names);
  Put16(header, kDeflated);
  Put16(header, 0);
  Put16(header, kDosDate);
  // Checksum and sizes are not known yet; kSizesFollow announces them in the descriptor that
  // EndMember writes.
  Put32(header, 0);
  Put32(header, 0);
  Put32(header, 0);
  Put16(header, static_cast<uint32_t>(std::strlen(name)));
  Put16(header, 0);
  header += name;
  auto *stream = new z_stream();
  if (deflateInit2(stream, kLevel, Z_DEFLATED, kRawDeflate, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    delete stream;
    failed_ = true;
    return false;
  }
  stream_ = stream;
  return Put(header.data(), header.size());
}

// Empties the output buffer into the sink until zlib has no more to give: without `finish` that is
// when it leaves room in the buffer, with it when it reports the end of the stream. A stream error
// sets `failed_`, which makes Put return false and so ends the loop.
bool ZipWriter::Deflate(const void *bytes, size_t n, bool finish) {
  z_stream *z = Stream(stream_);
  z->next_in = static_cast<Bytef *>(const_cast<void *>(bytes));
  z->avail_in = static_cast<uInt>(n);
  unsigned char out[1u << 16];
  int rc;
  do {
    z->next_out = out;
    z->avail_out = sizeof out;
    rc = deflate(z, finish ? Z_FINISH : Z_NO_FLUSH);
    if (rc == Z_STREAM_ERROR) failed_ = true;
    if (!Put(out, sizeof out - z->avail_out)) return false;
  } while (finish ? rc != Z_STREAM_END : z->avail_out == 0);
  return true;
}

bool ZipWriter::Write(const void *bytes, size_t n) {
  if (failed_ || !stream_) return false;
  // The deflating thread may be updating `Crc` of this same entry meanwhile; this side touches
  // only `Size`.
  Entry &entry = entries_.back();
  if (n > UINT32_MAX - entry.Size) {
    failed_ = true;
    return false;
  }
  entry.Size += static_cast<uint32_t>(n);
  const auto *from = static_cast<const unsigned char *>(bytes);
  pending_.insert(pending_.end(), from, from + n);
  // A batch is whatever has gathered once kBatch is reached: writes of 60000 and 10000 bytes go
  // over as one batch of 70000.
  return pending_.size() < kBatch || Hand(false);
}

// Without `finish` it returns before its own batch is deflated, so a failure there shows only in a
// later call.
bool ZipWriter::Hand(bool finish) {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return !handed_; });
  if (failed_) return false;
  if (!deflating_.joinable()) deflating_ = std::thread([this] { Deflating(); });
  // The two buffers change places, and clearing keeps their capacity, so they are reused from
  // batch to batch.
  batch_.swap(pending_);
  pending_.clear();
  handed_ = true;
  finishing_ = finish;
  changed_.notify_all();
  // After this wait the checksum and `offset_` are settled, and EndMember can use them.
  if (finish) changed_.wait(hold, [this] { return !handed_; });
  return !failed_;
}

void ZipWriter::Deflating() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return handed_ || stopping_; });
    if (!handed_) return;
    const bool finish = finishing_;
    // Deflating runs unlocked so that the caller can go on gathering. `handed_` stays true
    // meanwhile and keeps Hand from swapping `batch_` away.
    hold.unlock();
    Entry &entry = entries_.back();
    // (zlib takes a null buffer, which an empty batch may have, for a new checksum.)
    if (!batch_.empty())
      entry.Crc = static_cast<uint32_t>(crc32(entry.Crc, batch_.data(), static_cast<uInt>(batch_.size())));
    // Runs for an empty batch too: with `finish`, a member without bytes still needs a complete
    // deflate stream.
    Deflate(batch_.data(), batch_.size(), finish);
    hold.lock();
    handed_ = false;
    changed_.notify_all();
  }
}

bool ZipWriter::EndMember() {
  if (failed_ || !stream_) return false;
  const bool finished = Hand(true);
  // Hand has waited for the thread even when it returns false, so the stream is idle and is freed
  // on either path.
  deflateEnd(Stream(stream_));
  delete Stream(stream_);
  stream_ = nullptr;
  if (!finished) return false;
  Entry &entry = entries_.back();
  // What was written since the local header, less its 30 fixed bytes and the name. With a 15-byte
  // name at offset 0 and `offset_` at 545, that is 500. It has to be worked out before the
  // descriptor moves `offset_` on.
  entry.Compressed = offset_ - entry.Offset - 30 - static_cast<uint32_t>(entry.Name.size());
  std::string descriptor;
  Put32(descriptor, kDataDescriptor);
  Put32(descriptor, entry.Crc);
  Put32(descriptor, entry.Compressed);
  Put32(descriptor, entry.Size);
  return Put(descriptor.data(), descriptor.size());
}

bool ZipWriter::Finish() {
  const uint32_t start = offset_;
  std::string directory;
  for (const Entry &e : entries_) {
    Put32(directory, kCentralHeader);
    Put16(directory, kVersion);
    Put16(directory, kVersion);
    Put16(directory, kSizesFollow | kUtf8Names);
    Put16(directory, kDeflated);
    Put16(directory, 0);
    Put16(directory, kDosDate);
    Put32(directory, e.Crc);
    Put32(directory, e.Compressed);
    Put32(directory, e.Size);
    Put16(directory, static_cast<uint32_t>(e.Name.size()));
    Put16(directory, 0);  // extra field
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, e.Offset);
    directory += e.Name;
  }
  // Taken now, because the end record is appended to the same string and does not count towards
  // the directory's size.
  const uint32_t directorySize = static_cast<uint32_t>(directory.size());
  Put32(directory, kEndOfDirectory);
  Put16(directory, 0);
  Put16(directory, 0);
  Put16(directory, static_cast<uint32_t>(entries_.size()));
  Put16(directory, static_cast<uint32_t>(entries_.size()));
  Put32(directory, directorySize);
  Put32(directory, start);
  Put16(directory, 0);
  return Put(directory.data(), directory.size());
}

ZipSource MemorySource(const std::string &archive) {
  return [&archive](uint64_t offset, void *bytes, size_t n) {
    // Testing the offset first keeps the subtraction from wrapping: of 100 bytes, 20 at offset 90
    // are refused, as only 10 remain.
    if (offset > archive.size() || n > archive.size() - offset) return false;
    std::memcpy(bytes, archive.data() + offset, n);
    return true;
  };
}

bool ZipReader::Open(const std::string &archive) { return Open(MemorySource(archive), archive.size()); }

bool ZipReader::Open(ZipSource source, uint64_t size) {
  source_ = std::move(source);
  size_ = size;
  entries_.clear();
  constexpr size_t kEndSize = 22;
  if (size < kEndSize) return false;
  // The end record, behind at most a 65535-byte comment.
  const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(size, kEndSize + 65535));
  std::string tail(tailSize, '\0');
  if (!source_(size - tailSize, &tail[0], tailSize)) return false;
  // Searches backwards from the last place where the record fits. Without an archive comment the
  // first try finds it.
  size_t end = tailSize - kEndSize;
  while (Get32(tail, end) != kEndOfDirectory) {
    if (end == 0) return false;
    --end;
  }
  const size_t count = Get16(tail, end + 10);
  const uint32_t directorySize = Get32(tail, end + 12);
  const uint32_t directoryAt = Get32(tail, end + 16);
  // Both values come from the archive, so they are checked against its size before a string of
  // that length is made.
  if (directoryAt > size || directorySize > size - directoryAt) return false;
  std::string directory(directorySize, '\0');
  if (directorySize > 0 && !source_(directoryAt, &directory[0], directorySize)) return false;
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    if (at + 46 > directory.size() || Get32(directory, at) != kCentralHeader) return false;
    const size_t nameLength = Get16(directory, at + 28);
    // The extra field and the comment are stepped over, not kept. If they lead past the directory,
    // the check at the next record fails.
    const size_t skip = nameLength + Get16(directory, at + 30) + Get16(directory, at + 32);
    if (at + 46 + nameLength > directory.size()) return false;
    entries_.push_back({directory.substr(at + 46, nameLength), static_cast<uint16_t>(Get16(directory, at + 10)),
                        Get32(directory, at + 16), Get32(directory, at + 20), Get32(directory, at + 24),
                        Get32(directory, at + 42)});
    at += 46 + skip;
  }
  return true;
}

// The first entry wins when a name occurs twice. The pointer leads into `entries_` and holds until
// the next Open.
const ZipReader::Entry *ZipReader::Find(const std::string &name) const {
  for (const Entry &e : entries_)
    if (e.Name == name) return &e;
  return nullptr;
}

// The lengths of name and extra field are taken from the local header, as its extra field may
// differ from the one in the directory. Stored members must record equal sizes, which lets the
// stream copy them without inflating.
bool ZipReader::DataOf(const Entry &entry, uint64_t *at) const {
  std::string local(30, '\0');
  if (!source_(entry.Offset, &local[0], local.size()) || Get32(local, 0) != kLocalHeader) return false;
  *at = uint64_t{entry.Offset} + 30 + Get16(local, 26) + Get16(local, 28);
  return *at <= size_ && entry.Compressed <= size_ - *at &&
         (entry.Method == kDeflated || (entry.Method == kStored && entry.Compressed == entry.Size));
}

// Expects a newly made stream: it sets the source, the position and the expected values, but does
// not reset the count, the checksum or the end mark of an earlier member. A stored member leaves
// `stream_` null, by which Read knows to copy.
ZipReader::Status ZipReader::Stream(const std::string &name, ZipMemberStream *stream) const {
  const Entry *entry = Find(name);
  if (!entry) return Status::Missing;
  uint64_t data = 0;
  if (!DataOf(*entry, &data)) return Status::Damaged;
  stream->source_ = source_;
  stream->offset_ = data;
  stream->left_ = entry->Compressed;
  stream->expected_ = entry->Size;
  stream->expectedCrc_ = entry->Crc;
  if (entry->Method == kDeflated) {
    auto *z = new z_stream();
    if (inflateInit2(z, kRawDeflate) != Z_OK) {
      delete z;
      return Status::Damaged;
    }
    stream->stream_ = z;
  }
  return Status::Ok;
}

ZipReader::Status ZipReader::Read(const std::string &name, size_t limit, std::string *out) const {
  const Entry *entry = Find(name);
  if (!entry) return Status::Missing;
  // Refused on the recorded size, before any memory is reserved. The stream gives no more than
  // that size, so the limit also holds for what the data inflate to.
  if (entry->Size > limit) return Status::TooLarge;
  ZipMemberStream stream;
  const Status status = Stream(name, &stream);
  if (status != Status::Ok) return status;
  out->clear();
  out->reserve(entry->Size);
  long n;
  while ((n = stream.Read(*out, 1 << 16)) > 0) {
  }
  return n == 0 ? Status::Ok : Status::Damaged;
}

ZipMemberStream::~ZipMemberStream() {
  if (stream_) {
    inflateEnd(Stream(stream_));
    delete Stream(stream_);
  }
}

// Also true when the data are used up and `input_` stays empty, so callers test for that
// themselves.
bool ZipMemberStream::TakeInput() {
  if (!input_.empty() || left_ == 0) return true;
  input_.resize(static_cast<size_t>(std::min<uint64_t>(left_, kInputPiece)));
  if (!source_(offset_, &input_[0], input_.size())) return false;
  offset_ += input_.size();
  left_ -= input_.size();
  return true;
}

// Needed when all the recorded bytes are out but inflate has not yet met the end of its stream,
// for instance because the end code lies in the next piece. One spare output byte shows whether
// more data would come: if it is filled, the member holds more than it records.
bool ZipMemberStream::AtStreamEnd() {
  z_stream *z = Stream(stream_);
  unsigned char spare = 0;
  for (;;) {
    if (!TakeInput()) return false;
    z->next_in = reinterpret_cast<Bytef *>(input_.empty() ? nullptr : &input_[taken_]);
    z->avail_in = static_cast<uInt>(input_.size() - taken_);
    z->next_out = &spare;
    z->avail_out = 1;
    const int rc = inflate(z, Z_NO_FLUSH);
    Consumed(z->avail_in);
    if (rc == Z_STREAM_END) return z->avail_out == 1;
    if (z->avail_out == 0 || rc != Z_OK || (input_.empty() && left_ == 0)) return false;
  }
}

// zlib reports what it left over: with 1000 of 65536 bytes left, `taken_` becomes 64536. A piece
// used up is cleared, which is TakeInput's sign to fetch the next.
void ZipMemberStream::Consumed(size_t availableAfter) {
  taken_ = input_.size() - availableAfter;
  if (taken_ == input_.size()) {
    input_.clear();
    taken_ = 0;
  }
}

long ZipMemberStream::Read(std::string &out, size_t most) {
  if (ended_) return 0;
  const size_t start = out.size();
  // For a member of 100000 bytes read 65536 at a time, a full first piece leaves a room of 34464
  // for the second, and only then is the spare byte added.
  const size_t room = std::min<size_t>(most, expected_ - produced_);
  // Up to the recorded size, one byte beyond it: data that fill that byte
  // hold more than they say.
  const size_t spare = room == expected_ - produced_ ? 1 : 0;
  out.resize(start + room + spare);
  Bytef *target = reinterpret_cast<Bytef *>(&out[start]);
  size_t got = 0;
  bool streamEnd = false, damaged = false;
  while (got < room + spare && !streamEnd && !damaged) {
    if (!TakeInput()) {
      damaged = true;
      break;
    }
    const size_t available = input_.size() - taken_;
    if (!stream_) {
      const size_t n = std::min(room - got, available);
      std::memcpy(target + got, input_.data() + taken_, n);
      got += n;
      Consumed(available - n);
      streamEnd = input_.empty() && left_ == 0;
      // A stored member that can copy nothing while data remain would loop for ever, so it counts
      // as damaged.
      if (n == 0 && !streamEnd) damaged = true;
      continue;
    }
    z_stream *z = Stream(stream_);
    z->next_in = reinterpret_cast<Bytef *>(available ? &input_[taken_] : nullptr);
    z->avail_in = static_cast<uInt>(available);
    z->next_out = target + got;
    z->avail_out = static_cast<uInt>(room + spare - got);
    const int rc = inflate(z, Z_NO_FLUSH);
    const size_t produced = room + spare - got - z->avail_out;
    got += produced;
    Consumed(z->avail_in);
    streamEnd = rc == Z_STREAM_END;
    // No progress with all the data taken: they end too early.
    if ((rc != Z_OK && !streamEnd) || (produced == 0 && !streamEnd && input_.empty() && left_ == 0)) damaged = true;
    // A call may thus give fewer bytes than `most`; 0 is kept for the end, so the loop goes on
    // while nothing has come out.
    if (got > 0 && !streamEnd) break;  // a piece at a time
  }
  // More than `room` means the spare byte was filled. `out` goes back to its length before the
  // call.
  if (damaged || got > room) {
    out.resize(start);
    return -1;
  }
  out.resize(start + got);
  // The checksum runs on from piece to piece. `target` still holds, since `out` has only been
  // shortened since it was taken.
  crc_ = static_cast<uint32_t>(crc32(crc_, target, static_cast<uInt>(got)));
  produced_ += static_cast<uint32_t>(got);
  if (streamEnd || produced_ == expected_) {
    // The end: all the bytes recorded, and nothing more in the data.
    if (produced_ != expected_ || crc_ != expectedCrc_ || (!streamEnd && stream_ && !AtStreamEnd())) return -1;
    ended_ = true;
  }
  return static_cast<long>(got);
}

}  // namespace tarn::program
