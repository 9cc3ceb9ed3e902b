#include "request_rules.h"

namespace tarn::program {

bool NamesSeveralFiles(const std::string &from) {
  bool inParentheses = false;
  for (char c : from) {
    if (c == '(')
      inParentheses = true;
    else if (c == ')')
      inParentheses = false;
    else if (c == ',' && !inParentheses)
      return true;
  }
  return false;
}

char CreateObjectsOf(bool createFiles, bool createMembers) {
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
