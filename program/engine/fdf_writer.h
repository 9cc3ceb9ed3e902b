// PC file description files (.FDF) written beside downloaded PC files, and
// the default description file name of a PC file.
#ifndef TARN_PROGRAM_ENGINE_FDF_WRITER_H
#define TARN_PROGRAM_ENGINE_FDF_WRITER_H

#include <string>

#include "transfer_request.h"

namespace tarn::program {

struct TransferRun;

// The description text of the current field table: PCFDF, PCFT, PCFO (when
// the host accepts options), one PCFL line per field, in the OEM character
// set, ended by Ctrl-Z.
std::string FdfText(TransferRun &run, char pcFileType);

// Writes the request's FdfFile from the current field table. False when the
// file could not be created or written; run.LastFileError then holds the DOS
// error of the create (0 when the create succeeded).
bool WriteFdf(TransferRun &run);

// The PC file name with its extension replaced by ".FDF"; "" when the
// result would be longer than kMaxPathLength. Only a point in the last path
// component starts an extension.
std::string DefaultFdfNameFor(const std::string &pcFile);

// Sets the FdfFile of `request` to the default name when its PcFile is set
// and its FdfFile is empty.
void DefaultFdfName(TransferRequest &request);

}  // namespace tarn::program

#endif
