// Errors that the host answers with a status report: an "IWS" message text
// and, for errors found at a place in the statement, its offset.
#ifndef TARN_HOSTSERVER_DATABASE_HOST_ERROR_H
#define TARN_HOSTSERVER_DATABASE_HOST_ERROR_H

#include <stdexcept>
#include <string>

namespace tarn::host::db {

struct HostError : std::runtime_error {
  // offset: 0-based position in the statement text, or -1.
  HostError(const std::string &message, int offset = -1) : std::runtime_error(message), offset(offset) {}
  int offset;
};

}  // namespace tarn::host::db

#endif
