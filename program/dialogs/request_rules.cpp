/*
 * Answers the dialogs' questions about a request from plain values, without touching a window or
 * keeping state. The upload functions translate between check boxes and the stored character in
 * both directions, so a change to one side needs the same change to the other.
 */
#include "request_rules.h"

namespace tarn::program {

size_t LastOuterComma(const std::string &names) {
  size_t last = std::string::npos;
  // A flag, not a depth: the first ")" ends the list however many "(" came before. In "A/F1,
  // B/F(M1,M2)" the result is 4, as the second comma is skipped.
  bool inParentheses = false;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == '(')
      inParentheses = true;
    else if (names[i] == ')')
      inParentheses = false;
    else if (names[i] == ',' && !inParentheses)
      last = i;
  }
  return last;
}

bool NamesSeveralFiles(const std::string &from) { return LastOuterComma(from) != std::string::npos; }

char CreateObjectsOf(bool createFiles, bool createMembers) {
  // Creating files takes precedence, so both boxes ticked give kCreateFiles, which
  // ChecksCreateMembers also reads as members ticked.
  if (createFiles) return kCreateFiles;
  return createMembers ? kCreateMembers : kCreateNothing;
}

bool ChecksCreateFiles(char createObjects) { return createObjects == kCreateFiles; }

bool ChecksCreateMembers(char createObjects) {
  return createObjects == kCreateFiles || createObjects == kCreateMembers;
}

UploadEnabling UploadEnablingOf(char useFdf, char hostFileType, bool createFiles, bool createMembers) {
  const bool described = useFdf == kYes;
  UploadEnabling e;
  e.Description = described;
  e.PcFileTypes = !described;
  e.FileType = createFiles && described;
  e.RecordLength = createFiles && !described;
  e.AuthorityText = createFiles;
  e.MemberText = createFiles || createMembers;
  e.ShowsSource = !described || hostFileType == kHostSourceFile;
  return e;
}

unsigned NumberOfText(const std::string &text) {
  NumberText number;
  SetNumberText(number, text);
  return number.Value;
}

bool TimeSeparatorsApply(int timeFormat) { return timeFormat == 1; }

bool DateSeparatorsApply(int dateFormat) { return dateFormat >= 1 && dateFormat <= 4; }

}  // namespace tarn::program
