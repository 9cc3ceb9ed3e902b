// The rules of the request and option dialogs that need no window: which
// controls a request enables, how the create check boxes map to the
// request, the ranges of the number fields. Platform-free.
#ifndef TARN_PROGRAM_DIALOGS_REQUEST_RULES_H
#define TARN_PROGRAM_DIALOGS_REQUEST_RULES_H

#include <string>

#include "transfer_request.h"

namespace tarn::program {

// The last comma of a list of names that lies outside parentheses (a "("
// opens, the next ")" closes; a member list is in parentheses), or npos.
size_t LastOuterComma(const std::string &names);
// Download FROM names more than one file: it has such a comma.
bool NamesSeveralFiles(const std::string &from);

// Upload: CreateObjects from the two check boxes, and back.
char CreateObjectsOf(bool createFiles, bool createMembers);
bool ChecksCreateFiles(char createObjects);
bool ChecksCreateMembers(char createObjects);

// Upload: the groups of controls the request enables.
struct UploadEnabling {
  bool Description;    // 441-443: with a PC file description
  bool PcFileTypes;    // 400-408: without one
  bool FileType;       // 621-626: file type and field reference file
  bool RecordLength;   // 631-632
  bool AuthorityText;  // 611-615 and 641-642
  bool MemberText;     // 652-653
  bool ShowsSource;    // the file type buttons show Source (else Data)
};
UploadEnabling UploadEnablingOf(char useFdf, char hostFileType, bool createFiles, bool createMembers);

// A number field checked against its range: the value a text reads as
// (leading decimal digits, 0 when there are none) and whether it lies in
// [Lowest, Highest].
struct NumberRange {
  unsigned Lowest, Highest;
  bool Holds(unsigned value) const { return value >= Lowest && value <= Highest; }
};
constexpr NumberRange kRecordLengthRange{16, 4108};
constexpr NumberRange kPageLengthRange{5, 127};
unsigned NumberOfText(const std::string &text);

// The line lengths of the print options, in button order from 511.
constexpr unsigned kLineLengths[] = {80, 132, 198, 230};

// File Transfer Options: the separators a format lets the user choose.
bool TimeSeparatorsApply(int timeFormat);  // hours minutes seconds only
bool DateSeparatorsApply(int dateFormat);  // MDY, DMY, YMD, Julian

}  // namespace tarn::program

#endif
