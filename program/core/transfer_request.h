// The current transfer request document and the program-wide transfer options.
// Platform-free: the request file reader and writer, the dialogs and the
// transfer runs all work on these records.
#ifndef TARN_PROGRAM_CORE_TRANSFER_REQUEST_H
#define TARN_PROGRAM_CORE_TRANSFER_REQUEST_H

#include <string>

namespace tarn::program {

// Yes/no fields are the characters '1' and '2'.
enum YesNo : char {
  kYes = '1',
  kNo = '2',
};

enum PcFileType : char {
  kPcFileAsciiText = '1',
  kPcFileDosRandom = '2',
  kPcFileBasicSequential = '3',
  kPcFileBasicRandom = '4',
  kPcFileDif = '5',
  kPcFileNoConversion = '6',
  kPcFileDosRandomType2 = '8',
  // Spreadsheet files. Request and description files carry these codes
  // only when they are used, so builds without them refuse such a file.
  kPcFileCsv = 'C',
  kPcFileWorkbook = 'X',
};

// How a CSV file separates its fields, and its character set.
enum CsvSeparator : char {
  kCsvComma = '1',
  kCsvSemicolon = '2',
  kCsvTab = '3',
};
enum CsvEncoding : char {
  kCsvUtf8Bom = '1',
  kCsvUtf8 = '2',
  kCsvAnsi = '3',  // Windows code page 1252
  kCsvOem = '4',   // code page 437
};

// The options of the spreadsheet file types: a heading row of field names
// (CSV and workbooks), the separator and character set (CSV).
struct TableOptions {
  char HeadingRow = kYes;
  char Separator = kCsvComma;
  char Encoding = kCsvUtf8Bom;
};

// CSV and workbooks: files of rows and cells.
inline bool IsTableFileType(char type) { return type == kPcFileCsv || type == kPcFileWorkbook; }

enum OutputDevice : char {
  kOutputDisplay = '1',
  kOutputPrinter = '2',
  kOutputDisk = '3',
};

// Upload: what the host creates for the request.
enum CreateObjects : char {
  kCreateMembers = '1',
  kCreateFiles = '2',
  kCreateNothing = '3',
};

enum HostFileType : char {
  kHostSourceFile = '1',
  kHostDataFile = '2',
};

enum PublicAuthority : char {
  kAuthorityReadWrite = '1',
  kAuthorityReadOnly = '2',
  kAuthorityAll = '3',
  kAuthorityNone = '4',
};

enum class Direction {
  Download,  // AS/400 to PC: display, printer or PC file
  Upload,    // PC file to AS/400
};

// A number field as the dialogs show it and the request file holds it, with
// its decimal value. An empty or non-numeric text has the value 0.
struct NumberText {
  std::string Text;
  unsigned Value = 0;
};

// Sets both halves from a text: the value is its leading decimal number;
// when that is 0 the text is emptied.
void SetNumberText(NumberText &field, const std::string &text);

// Longest path the program holds (request files, PC files, descriptions,
// recent files): the 259 characters of a Win32 path.
constexpr size_t kMaxPathLength = 259;

// One request. Single-character fields hold the code characters above and are
// taken as they stand: out-of-range codes are kept, not rejected.
struct TransferRequest {
  program::Direction Direction = program::Direction::Download;
  std::string Description;  // at most 40 characters
  std::string HostFile;     // download FROM (1472) or upload TO (44)
  std::string SystemName;   // at most 8; "" is the router's default system
  std::string PcFile;       // at most kMaxPathLength
  std::string FdfFile;      // at most kMaxPathLength
  char PcFileType = kPcFileAsciiText;
  TableOptions Table;  // with PcFileType kPcFileCsv or kPcFileWorkbook

  // Download.
  std::string Select = "*";
  std::string Where;
  std::string OrderBy;
  std::string JoinBy;
  std::string GroupBy;
  std::string Having;
  char MissingFields = kYes;
  char ReservedJoinOption = '2';
  char OutputDevice = kOutputDisk;
  char ReplaceFile = kNo;
  char SaveFdf = kYes;
  char ReservedDiskOption = '3';
  NumberText LineLength{"80", 80};
  char TruncateRecords = kYes;
  char PrintHeadings = kYes;  // '1' every page, '2' first page only
  NumberText PageLength{"66", 66};
  char ReservedPrintOption = '1';

  // Upload.
  char UseFdf = kYes;
  char CreateObjects = kCreateNothing;
  char HostFileType = kHostDataFile;
  NumberText RecordLength;
  char PublicAuthority = kAuthorityReadWrite;
  std::string ReferenceFile;
  std::string FileText;
  std::string MemberText;

  bool Modified = false;
};

// All fields to their defaults; the direction stays.
void ResetRequestFields(TransferRequest &request);

// Program-wide conventions sent to the host with every transfer and carried
// in the last line of a request file. Codes start at 1.
struct TransferOptions {
  int TimeFormat = 1;           // 1..7, kTimeFormatNames
  int TimeSeparator = 1;        // 1..6, kTimeSeparatorChars
  int DateFormat = 1;           // 1..10, kDateFormatNames
  int DateSeparator = 2;        // 1..7, kDateSeparatorChars
  int DecimalSeparator = 1;     // 1..3, kDecimalSeparatorChars
  int IgnoreDecimalErrors = 2;  // 1 yes, 2 no
  char DecimalChar = '.';       // the effective decimal character
  bool UseAnsi = false;         // PC files in the ANSI character set
};

// Code tables: code n is entry n - 1.
extern const char kTimeSeparatorChars[];        // ":., ND"
extern const char kDateSeparatorChars[];        // "/-., ND"
extern const char kDecimalSeparatorChars[];     // ".,D"
extern const char *const kTimeFormatNames[7];   // "HMS" ... "DFT"
extern const char *const kDateFormatNames[10];  // "MDY" ... "DFT"

// The character of a code in one of the tables above, or '?' out of range.
char CodeChar(const char *table, int code);
// The name of a code, or "" out of range.
const char *TimeFormatName(int code);
const char *DateFormatName(int code);

}  // namespace tarn::program

#endif
