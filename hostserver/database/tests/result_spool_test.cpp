// The spool between the read of a reply and its sending: bytes leave in the
// order they came across memory and file, the sending starts while the read
// goes on and codes each record in runs, and a PC that gives up stops the
// read.
#include "result_spool.h"

#include <condition_variable>
#include <mutex>

#include "host_fixture.h"

namespace tarn::host::db::test {
namespace {

constexpr size_t kChunk = ResultSpool::kChunk;

// Bytes that tell their place in the stream.
Bytes pattern(size_t from, size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((from + i) * 7 + (from + i) / 251);
  return b;
}

// Takes what the spool holds now (the spool stays open).
Bytes take_held(ResultSpool &spool, size_t chunks) {
  Bytes out, piece;
  for (size_t i = 0; i < chunks; ++i) {
    EXPECT_EQ(spool.take(&piece, std::chrono::milliseconds(0)), ResultSpool::Take::kBytes);
    out.insert(out.end(), piece.begin(), piece.end());
  }
  return out;
}

TEST(ResultSpool, BytesLeaveInTheOrderTheyCameAcrossMemoryAndFile) {
  // Each step writes so many chunks, then takes so many; the rest after close.
  struct Step {
    size_t write, take;
  };
  struct Case {
    const char *name;
    size_t memory;
    std::vector<Step> steps;
    size_t tail;  // bytes written after the last whole chunk
  };
  const Case cases[] = {
      {"all in memory", 8 * kChunk, {{3, 1}, {2, 2}}, 100},
      {"memory full, then the file", 2 * kChunk, {{5, 0}}, 1},
      {"file only", 1, {{2, 1}, {3, 0}}, kChunk / 2},
      // The file drains: memory is used again, then the file from its start.
      {"file drained and used again", 2 * kChunk, {{4, 4}, {1, 0}, {4, 2}, {3, 1}}, 7},
      {"taken while the file still holds some", 2 * kChunk, {{6, 3}, {2, 3}, {1, 0}}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ResultSpool spool(c.memory);
    size_t written = 0;
    Bytes got;
    for (const Step &s : c.steps) {
      for (size_t i = 0; i < s.write; ++i, written += kChunk) spool.write(pattern(written, kChunk));
      const Bytes piece = take_held(spool, s.take);
      got.insert(got.end(), piece.begin(), piece.end());
    }
    spool.write(pattern(written, c.tail));
    written += c.tail;
    spool.close();
    Bytes piece;
    while (spool.take(&piece, std::chrono::milliseconds(0)) == ResultSpool::Take::kBytes)
      got.insert(got.end(), piece.begin(), piece.end());
    ASSERT_EQ(got.size(), written);
    EXPECT_TRUE(got == pattern(0, written));
  }
}

TEST(ResultSpool, MemoryFullTellsWhenTheSendingShouldStart) {
  ResultSpool spool(2 * kChunk);
  spool.write(pattern(0, kChunk));
  EXPECT_FALSE(spool.memory_full());
  spool.write(pattern(kChunk, kChunk - 1));
  EXPECT_FALSE(spool.memory_full());
  spool.write(pattern(2 * kChunk - 1, 1));
  EXPECT_TRUE(spool.memory_full());
}

// The messages a reply sends, seen from another thread.
class WatchedChannel : public Channel {
 public:
  bool send(const uint8_t *m, size_t n) override {
    {
      const std::lock_guard<std::mutex> guard(lock_);
      Channel::send(m, n);
    }
    sent_.notify_all();
    return true;
  }
  // Waits until a message has been sent; false when none came in time.
  bool wait_for_a_message() {
    std::unique_lock<std::mutex> guard(lock_);
    return sent_.wait_for(guard, std::chrono::seconds(60), [&] { return !messages.empty(); });
  }

 private:
  std::mutex lock_;
  std::condition_variable sent_;
};

Bytes stream_of(const std::vector<Bytes> &messages) {
  Bytes stream;
  for (const Bytes &m : messages) stream.insert(stream.end(), m.begin() + 4, m.end());
  return stream;
}

// Records of this many bytes straddle what the spool hands over at a time.
constexpr size_t kRecord = 96;

// The runs of each record of bytes, one after the other.
Bytes runs_of_records(const Bytes &bytes) {
  Bytes runs;
  for (size_t at = 0; at < bytes.size(); at += kRecord) append_runs(bytes.data() + at, kRecord, &runs);
  return runs;
}

TEST(SpoolSender, TheFirstRecordsGoOutWhileTheReadGoesOn) {
  ResultSpool spool(2 * kChunk);
  WatchedChannel channel;
  ReplyWriter writer(channel);
  SpoolSender sender(spool, kRecord, writer, channel);
  size_t written = 0;
  for (; !spool.memory_full(); written += kChunk) spool.write(pattern(written, kChunk));
  sender.start();
  // The read has not ended: more is written only once a message is out.
  ASSERT_TRUE(channel.wait_for_a_message());
  EXPECT_FALSE(sender.stop_requested());
  for (int i = 0; i < 5; ++i, written += kChunk) spool.write(pattern(written, kChunk));
  const size_t tail = kRecord - written % kRecord;  // to a whole record
  spool.write(pattern(written, tail));
  written += tail;
  ASSERT_TRUE(sender.finish());
  ASSERT_TRUE(writer.finish());
  EXPECT_TRUE(stream_of(channel.messages) == runs_of_records(pattern(0, written)));
  for (size_t i = 0; i + 1 < channel.messages.size(); ++i) EXPECT_EQ(channel.messages[i].size(), kMaxMessage);
}

TEST(SpoolSender, APcThatInterruptsStopsTheRead) {
  struct Case {
    const char *name;
    bool start;  // the sending runs while the read goes on
  };
  for (const Case c : {Case{"sending under way", true}, Case{"sending after the read", false}}) {
    SCOPED_TRACE(c.name);
    ResultSpool spool(kChunk);
    Channel channel(2);  // the second message is refused
    ReplyWriter writer(channel);
    SpoolSender sender(spool, kRecord, writer, channel);
    spool.write(pattern(0, kChunk));
    if (c.start) {
      sender.start();
      // The read keeps writing until it is told to stop.
      for (size_t written = kChunk; !sender.stop_requested(); written += kChunk) spool.write(pattern(written, kChunk));
      EXPECT_TRUE(spool.abandoned());
    } else {
      for (size_t written = kChunk; written < 8 * kChunk; written += kChunk) spool.write(pattern(written, kChunk));
    }
    EXPECT_FALSE(sender.finish());
    EXPECT_EQ(channel.messages.size(), 2u);
  }
}

}  // namespace
}  // namespace tarn::host::db::test
