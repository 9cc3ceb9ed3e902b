// The REPLACE statement of an upload: the fields sent, the AS/400 file and
// member they go into, and what the host is to create for them.
#ifndef TARN_PROGRAM_ENGINE_REPLACE_STATEMENT_H
#define TARN_PROGRAM_ENGINE_REPLACE_STATEMENT_H

#include <string>

#include "field_table.h"
#include "transfer_request.h"

namespace tarn::program {

// The statement text of an upload request. With a PC file description the
// field list names its `count` fields, otherwise it is "*". Texts are taken
// exactly as typed.
std::string BuildReplaceStatement(const TransferRequest &request, const FieldTemplate *fields, int count,
                                  bool described);

}  // namespace tarn::program

#endif
