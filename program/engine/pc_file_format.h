// The PC file types behind one interface. A run takes the format of its PC
// file type once (PcFileFormatOf); the field table asks it how a host field
// maps into the PC record, the download's record writer hands it each field
// to write, and the upload's record builder asks it how the records and
// fields of the file are laid out.
#ifndef TARN_PROGRAM_ENGINE_PC_FILE_FORMAT_H
#define TARN_PROGRAM_ENGINE_PC_FILE_FORMAT_H

#include <cstddef>
#include <cstdint>

#include "tarn_wintypes.h"
#include "transfer_request.h"

namespace tarn::program {

struct FieldTemplate;
struct TransferRun;

// PC data type, computed PC length and the bytes it adds to PcRecordLength
// besides the PC length (separators, quotes, DIF entry lines).
struct FieldMapping {
  WORD PcDataType;
  WORD PcLength;
  WORD Extra;
};

// How the records and fields of a PC file type are laid out.
struct PcFileLayout {
  bool Text;            // characters: ASCII text, BASIC sequential, DIF
  bool LinePerRecord;   // one line per record: ASCII text, BASIC sequential
  bool Columns;         // fields in fixed text columns: ASCII text
  bool CommaSeparated;  // fields separated by commas, strings quoted: BASIC sequential
  bool EntryPerField;   // one DIF entry per field, a tuple per record: DIF
  bool BasicNumbers;    // numbers in BASIC's binary forms: BASIC random
  bool HostForms;       // fields left as the host sent them: no conversion
  int RecordExtra;      // bytes a record adds besides its fields (line end, tuple header)
  // Bytes a field adds besides its PC length: strings, numbers, other types.
  WORD StringExtra, NumberExtra, OtherExtra;
};

// One field of a received record as the record writer hands it over.
struct ReceivedField {
  BYTE *Data;    // the field's host bytes, converted in place where the format needs
  size_t Used;   // null-map format: the bytes that hold the value (the varying length)
  bool Varying;  // Used replaces the trimmed length
  bool IsNull;
  bool NullMap;  // the record came in the null-map format
};

class PcFileFormat {
 public:
  constexpr PcFileFormat(char code, const PcFileLayout &layout) : code_(code), layout_(layout) {}
  virtual ~PcFileFormat() = default;

  char Code() const { return code_; }
  const PcFileLayout &Layout() const { return layout_; }
  // Fields sit at fixed columns or offsets, each taking its PC length.
  bool FixedLayout() const { return layout_.Columns || !layout_.Text; }

  // The mapping of one field (HostLength and Scale already split).
  virtual FieldMapping Map(BYTE hostDataType, WORD hostLength, SHORT scale) const;

  // Download: the file was created (false when writing failed), and its
  // records were written, before the trailer.
  virtual bool StartFile(TransferRun &) const { return true; }
  virtual void EndFile(TransferRun &) const {}
  // Download: a record starts, one of its fields after the first starts, a
  // field is written, the record ends (not called when printing).
  virtual void StartRecord(TransferRun &) const {}
  virtual void BetweenFields(TransferRun &) const {}
  virtual void WriteField(TransferRun &run, const FieldTemplate &field, const ReceivedField &value) const;
  virtual void EndRecord(TransferRun &) const {}
  // A zoned value (digit bytes, the sign in the high nibble of the last)
  // and a binary value (integer * 10^-Scale) in this type's form.
  virtual void WriteDecimalText(TransferRun &run, const BYTE *digits, int count, const FieldTemplate &field,
                                bool isNull) const;
  virtual void WriteBinaryText(TransferRun &run, int32_t integer, const FieldTemplate &field, bool isNull) const;

 protected:
  virtual void WriteHex(TransferRun &run, const FieldTemplate &field, const ReceivedField &value) const;
  virtual void WriteCharacter(TransferRun &run, const char *text, size_t trimmed, const FieldTemplate &field,
                              const ReceivedField &value) const;
  virtual void WriteBinary(TransferRun &run, BYTE *data, const FieldTemplate &field, bool isNull) const;
  virtual void WriteDecimal(TransferRun &run, BYTE *data, const FieldTemplate &field, bool packed, bool isNull) const;
  virtual void WriteOtherType(TransferRun &run, const FieldTemplate &field, const ReceivedField &value) const;

 private:
  char code_;
  PcFileLayout layout_;
};

// The format of a PC file type code (kPcFile*); an unknown code gives that
// of ASCII text.
const PcFileFormat &PcFileFormatOf(char pcFileType);

}  // namespace tarn::program

#endif
