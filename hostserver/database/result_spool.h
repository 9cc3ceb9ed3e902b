// The coded records of a reply, kept in a temporary file of their own while
// the statement reads the database, and sent from there once the read has
// ended: a PC that takes its records slowly holds no read of the database.
#ifndef TARN_HOSTSERVER_DATABASE_RESULT_SPOOL_H
#define TARN_HOSTSERVER_DATABASE_RESULT_SPOOL_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "reply_stream.h"

namespace tarn::host::db {

class ResultSpool {
 public:
  // Throws HostError when no temporary file can be made.
  ResultSpool();
  ~ResultSpool();
  ResultSpool(const ResultSpool &) = delete;
  ResultSpool &operator=(const ResultSpool &) = delete;
  // Appends bytes; throws HostError when the temporary storage is full.
  void write(const std::vector<uint8_t> &bytes);
  // Puts everything written into the reply, from the start. False once the
  // PC has interrupted; throws HostError when the file cannot be read back.
  bool send(ReplyWriter &writer);

 private:
  std::FILE *file_;
};

}  // namespace tarn::host::db

#endif
