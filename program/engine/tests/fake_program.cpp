// The scripted Transfer Function and the recording message routines.
#include "fake_program.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "field_table.h"
#include "output_sink.h"
#include "print_output.h"
#include "program_state.h"
#include "transfer_request.h"

namespace tarn::program {

namespace {

// Plays the host and the program's message, log and disk routines, so that the engine runs without
// either. The engine enters through CallTransferFunction, which notes the call and passes it to
// Open, Template, Record or Send. These follow the script in TheHost and exchange data through
// RequestBuffer and the call block. Open picks the list to play and rewinds it; records and sends
// are refused until it has done so and again after a close. ResetFakeProgram must run before a
// test writes its script, since it replaces the script and the program's global state.
FakeHost TheHost;
FakeProgram TheProgram;
// Owns the memory that IoBuffer points to. A new size may move it, so the reset sets IoBuffer
// again after each assign.
std::vector<uint8_t> TheIoBuffer;
// Not reset between tests, so a conversation number does not come back in a later test. The first
// one given out is 101.
DWORD NextConversation = 100;

bool StartsWith(const std::string &text, const char *prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

WORD Open(CallBlock *block) {
  FakeHost &h = TheHost;
  const std::string statement(RequestBuffer, block->RequestLength);
  // Noted before any return code is chosen, so refused statements appear in the list too.
  h.Statements.push_back(statement);
  if (StartsWith(statement, "OPTIONS")) {
    if (h.OptionsRc != 0 && !h.OptionsMessage.empty()) {
      std::snprintf(HostMessage, sizeof HostMessage, "%s", h.OptionsMessage.c_str());
      block->ReturnLength = static_cast<WORD>(h.OptionsMessage.size());
    }
    // OPTIONS opens nothing: the list being played, the positions and the count of open statements
    // stay as they are.
    return h.OptionsRc;
  }
  const bool replace = StartsWith(statement, "REPLACE");
  const bool warned = replace && h.OpenRc == TF_RC_HOST_WARNING;
  // A warning on REPLACE still opens the statement. On other statements the same code ends the
  // call here, before anything is opened.
  if (h.OpenRc != 0 && !warned) return h.OpenRc;
  const bool count = statement.find("COUNT(*)") != std::string::npos;
  if (count && h.CountOpenRc != 0) return h.CountOpenRc;
  // Count and data statements have separate lists. The pointer also tells Template and Record
  // which kind is open.
  h.Playing = count ? &h.CountRecords : &h.Records;
  h.Position = 0;
  h.TemplatePosition = 0;
  ++h.OpenStatements;
  const WORD fields = static_cast<WORD>(count ? 1 : h.Templates.size());
  if (warned) {
    // With a warning the number of fields travels in ReturnCodeSecond, and ReturnLength stays at
    // the 0 set by CallTransferFunction.
    block->ReturnCodeSecond = fields;
    return TF_RC_HOST_WARNING;
  }
  block->ReturnLength = fields;
  return 0;
}

WORD Send(CallBlock *block) {
  FakeHost &h = TheHost;
  if (!h.Playing) return TF_RC_NO_STATEMENT;
  // Kept even if this send is made to fail, so Sent holds the attempts and not just the successes.
  h.Sent.emplace_back(RequestBuffer, block->RequestLength);
  h.SendConversions.push_back(block->Conversion);
  // The record is already in the list, so size - 1 is its index from 0: a SendFailAt of 2 fails
  // the third send, and -1 matches none.
  return static_cast<int>(h.Sent.size()) - 1 == h.SendFailAt ? h.SendRc : 0;
}

WORD Template(CallBlock *block) {
  FakeHost &h = TheHost;
  const bool count = h.Playing == &h.CountRecords;
  // The position does not move on a failure, so asking again fails again. Count statements are not
  // affected.
  if (!count && static_cast<int>(h.TemplatePosition) == h.TemplateFailAt) return h.TemplateRc;
  // A count has one field, a 4-byte binary number, made here so that tests need not script it.
  TemplateRecord t = count ? MakeTemplate(TF_HOST_BINARY, "COUNT", 4, 0) : TemplateRecord{};
  if (!count) {
    if (h.TemplatePosition >= h.Templates.size()) return TF_RC_END_OF_DATA;
    t = h.Templates[h.TemplatePosition];
  }
  ++h.TemplatePosition;
  // Template and record both come back in RequestBuffer, so the next call overwrites them and the
  // engine must take what it needs first.
  std::memcpy(RequestBuffer, &t, sizeof t);
  block->ReturnAddress = RequestBuffer;
  block->ReturnLength = sizeof t;
  return 0;
}

WORD Record(CallBlock *block) {
  FakeHost &h = TheHost;
  h.RecordConversions.push_back(block->Conversion);
  if (!h.Playing) return TF_RC_NO_STATEMENT;
  // Hands out the first record RepeatFirstRecord times, so a long run needs just one scripted
  // record. Records must not be empty then.
  const bool repeat = h.Playing == &h.Records && h.RepeatFirstRecord > 0;
  const size_t available = repeat ? h.RepeatFirstRecord : h.Playing->size();
  // EndRc lets a test break off the data; a count still ends normally. The position stays put, so
  // further calls get the same answer.
  if (h.Position >= available) return h.Playing == &h.Records ? h.EndRc : TF_RC_END_OF_DATA;
  // Gets the index from 0 before the record is copied. A hook that sets TransferCancelled
  // therefore still sees this record delivered.
  if (h.BeforeRecord && h.Playing == &h.Records) h.BeforeRecord(h.Position);
  const std::string &r = (*h.Playing)[repeat ? 0 : h.Position];
  ++h.Position;
  // The length is not checked here, so a scripted record must fit RequestBuffer.
  std::memcpy(RequestBuffer, r.data(), r.size());
  block->ReturnAddress = RequestBuffer;
  block->ReturnLength = static_cast<WORD>(r.size());
  return 0;
}

// The host link of the runs: the host's side of each call, and the
// conversation state the program's client keeps.
class FakeHostLink final : public HostLink {
 public:
  WORD Call(HWND, BYTE function, CallBlock *block) override {
    FakeHost &h = TheHost;
    h.Functions.push_back(function);
    block->ReturnAddress = nullptr;
    block->ReturnLength = 0;
    block->ReturnCodeSecond = 0;
    switch (function) {
      case TF_OPEN_TRANSFER:
        HostMessage[0] = '\0';
        TransferCancelled = false;
        if (ConversationId == 0 || CurrentRequest.SystemName != LastSystemName) {
          ConversationId = ++NextConversation;
          LastSystemName = CurrentRequest.SystemName;
          OptionsSupported = true;
        }
        block->Conversion = 0;
        return Open(block);
      case TF_GET_TEMPLATE:
        return Template(block);
      case TF_GET_RECORDS:
        return Record(block);
      case TF_SEND_RECORDS:
        return Send(block);
      case TF_CLOSE_TRANSFER:
        ++h.Closes;
        if (h.DuringClose) h.DuringClose();
        if (h.OpenStatements > 0) --h.OpenStatements;
        h.Playing = nullptr;
        return h.CloseRc;
      case TF_END_ALL:
      case TF_END_CONVERSATION:
        if (h.OpenStatements > 0) ++h.Abandoned;
        h.OpenStatements = 0;
        h.Playing = nullptr;
        SentOptions.SystemName.clear();
        ConversationId = 0;
        return 0;
      default:
        return TF_RC_UNKNOWN_FUNCTION;
    }
  }
};
FakeHostLink TheLink;

}  // namespace

TemplateRecord MakeTemplate(BYTE hostType, const char *name, WORD length, BYTE scale, BYTE flags) {
  TemplateRecord t{};
  t.hostType = hostType;
  const bool numeric = hostType == TF_HOST_BINARY || hostType == TF_HOST_ZONED || hostType == TF_HOST_PACKED;
  if (numeric) {
    // Numeric fields keep the length in the first byte and the decimal places in the second, so
    // their length must stay below 256.
    t.length[0] = static_cast<BYTE>(length);
    t.length[1] = scale;
    // A packed byte holds two digits, except that the last half byte is the sign: 3 bytes give 5
    // digits.
    t.digits = static_cast<BYTE>(hostType == TF_HOST_PACKED ? 2 * length - 1 : length);
  } else {
    // Other types use both bytes for the length, low byte first: 400 is X'190' and is stored as
    // X'90', X'01'.
    t.length[0] = static_cast<BYTE>(length);
    t.length[1] = static_cast<BYTE>(length >> 8);
  }
  // The name is padded with blanks and has no terminator. It must not be longer than the field.
  std::memset(t.name, ' ', sizeof t.name);
  std::memcpy(t.name, name, std::strlen(name));
  t.flags = flags;
  return t;
}

// The reset assigns to this object and does not replace it, so a reference kept by a test stays
// valid.
FakeHost &Host() { return TheHost; }
FakeProgram &Program() { return TheProgram; }

void ResetFakeProgram(size_t ioBufferSize) {
  TheHost = FakeHost();
  TheProgram = FakeProgram();
  TheIoBuffer.assign(ioBufferSize, 0);
  IoBuffer = ioBufferSize ? TheIoBuffer.data() : nullptr;
  IoBufferSize = ioBufferSize;
  CurrentRequest = TransferRequest();
  CurrentOptions = TransferOptions();
  Settings.BatchMode = false;
  Settings.GetRecordCount = false;
  Settings.TraceTemplates = false;
  Settings.TraceFDF = false;
  Settings.TraceFileIO = false;
  OptionsSupported = true;
  SentOptions = SentOptionsRecord();
  SuppressHostMessage = false;
  TransferCancelled = false;
  UploadCommitting = false;
  HostMessage[0] = '\0';
  ConversationId = 0;
  LastSystemName.clear();
  for (int i = 0; i < 256; ++i) EbcdicToAsciiTable[i] = static_cast<uint8_t>(i);
  // Enough of EBCDIC for the tests: blank, digits, upper-case letters.
  EbcdicToAsciiTable[0x40] = ' ';
  for (int i = 0; i < 10; ++i) EbcdicToAsciiTable[0xF0 + i] = static_cast<uint8_t>('0' + i);
  for (int i = 0; i < 9; ++i) {
    EbcdicToAsciiTable[0xC1 + i] = static_cast<uint8_t>('A' + i);
    EbcdicToAsciiTable[0xD1 + i] = static_cast<uint8_t>('J' + i);
  }
  for (int i = 0; i < 8; ++i) EbcdicToAsciiTable[0xE2 + i] = static_cast<uint8_t>('S' + i);
  // Upward: blank, digits, letters and some punctuation; everything else
  // has no translation (0).
  for (int i = 0; i < 256; ++i) AsciiToEbcdicTable[i] = 0;
  for (int e = 0x40; e < 256; ++e) {
    const uint8_t a = EbcdicToAsciiTable[e];
    if (a == ' ' || (a >= '0' && a <= '9') || (a >= 'A' && a <= 'Z')) AsciiToEbcdicTable[a] = static_cast<uint8_t>(e);
  }
  for (int i = 0; i < 9; ++i) {
    AsciiToEbcdicTable['a' + i] = static_cast<uint8_t>(0x81 + i);
    AsciiToEbcdicTable['j' + i] = static_cast<uint8_t>(0x91 + i);
  }
  for (int i = 0; i < 8; ++i) AsciiToEbcdicTable['s' + i] = static_cast<uint8_t>(0xA2 + i);
  const char *punctuation = ".,-'\"/:";
  const uint8_t codes[] = {0x4B, 0x6B, 0x60, 0x7D, 0x7F, 0x61, 0x7A};
  for (int i = 0; punctuation[i]; ++i) AsciiToEbcdicTable[static_cast<uint8_t>(punctuation[i])] = codes[i];
  ReleaseFieldTable(CurrentRun);
  CurrentRun.LengthsFromDescription = false;
  Printer = nullptr;
  CurrentRun.Calls = CallBlock();
  CurrentRun.Host = &TheLink;
}

const char *FakeText(unsigned number) {
  static const std::map<unsigned, const char *> kTexts = {
      {86, "Warning"},
      {96, "Error reading file %s:"},
      {97, "Error writing file %s:"},
      {100, "Invalid File Description File:\r\n%s."},
      {101, "\r\nRequired PCFDF entry not found."},
      {102, "\r\nRequired file type (PCFT) entry not found."},
      {103, "\r\nNon-numeric file type indicator for PCFT entry."},
      {104, "\r\nInvalid file type indicator for PCFT entry."},
      {105, "\r\nOne or more options (PCFO) format indicators is invalid."},
      {106, "\r\nNo field definition (PCFL) entries found."},
      {107, "\r\nInvalid field definition (PCFL) entry.\r\nField number = %d."},
      {108, "\r\nInvalid data type in field definition (PCFL) entry.\r\nField number = %d."},
      {109,
       "\r\nInvalid length in field definition (PCFL) entry.\r\nMinimum field length is 1.\r\n"
       "Field number = %d."},
      {111, "DIF file %s format is invalid.\r\nReturn Code = %u, Record = %ld, Field = %s."},
      {137,
       "Disk space for output file %s may be insufficient:\r\n\r\nBytes required (max):\t%ld\r\n"
       "Bytes available:\t\t%ld"},
      {138,
       "Records of output file %s need %ld bytes; the output buffer (IOBufferSize) has %ld.  "
       "Request Cancelled."},
      {139,
       "Records of PC file %s need %ld bytes; the input buffer (IOBufferSize) has %ld.  "
       "Request Cancelled."},
      {144, "Output file %s already exists.  Replace?"},
      {145, "Receiving file . . ."},
      {146, "File received."},
      {147, "Opening AS/400 file . . ."},
      {148, "A PC file description file is required to transfer data."},
      {149, "Sending file . . ."},
      {150, "File sent."},
      {157, "Setting AS/400 file transfer options . . ."},
      {158, "Unable to initialize file transfer options.  Request Cancelled."},
      {159,
       "Commas are not allowed as date, time, or decimal separators when transferring BASIC "
       "Sequential files."},
      {151, "Cancel file transfer?"},
      {152, "File Transfer in Progress"},
      {153, "Cancelling file transfer.  Please wait . . ."},
      {154, "&OK"},
      {160, "File Transfer Progress - "},
      {161, "AS/400 to PC (Download)"},
      {162, "PC to AS/400 (Upload)"},
      {163, "AS/400 file is empty or no records meet the selection criteria."},
      {166, "Getting AS/400 record count . . ."},
      {168, "Data for this field is missing.\r\nDefault values will be used.\r\nRecord = %ld, Field = %s."},
      {169,
       "Untranslatable character data found.\r\nHost character is set to X'00'.\r\n"
       "Record = %ld, Field = %s."},
      {170,
       "Data in this field is too long for AS/400 field.\r\nData will be truncated.\r\n"
       "Record = %ld, Field = %s."},
      {173,
       "Data in this field is too short for AS/400 field.\r\nData will be padded.\r\n"
       "Record = %ld, Field = %s."},
      {171,
       "Numeric data has too many digits for AS/400 field.\r\nMaximum value will be used.\r\n"
       "Record = %ld, Field = %s."},
      {172, "Extra data was found at the end of record.\r\nExtra data will not be transferred.\r\nRecord = %ld."},
      {174, "The transfer did not complete."},
      {175, "PC file type %c is not valid.  Request Cancelled."},
      {155, "Retrieving records . . ."},
      {156, "File transfer cancelled."},
      {176, "Total time"},
      {177, "Number of bytes transferred"},
      {178, "Number of records transferred"},
      {179, "Bytes per minute: %.0lf   Bytes per second: %.0lf\r\n"},
      {180, "Records per minute: %.0lf   Records per second: %.0lf\r\n"},
      {187, "Records"},
      {199, "Cancel"},
      {224, "PC file %s cannot be read.\r\n%s\r\nRecord = %ld."},
      {225, "A quoted field does not end, or text follows its closing quote."},
      {226, "A byte order mark was found after the start of the file."},
      {228, "The file is not an Excel workbook (.xlsx)."},
      {230, "A part of the workbook is damaged."},
      {231, "Column heading %s names no field of the AS/400 file."},
      {232, "PC file %s cannot be written.\r\nA workbook sheet holds at most %lu rows, the heading row among them."},
      {233, "Column heading %s appears more than once."},
      {4098, "File not found."},
      {4104, "Not enough memory."},
      {8193, "Transfer request length not valid."},
      {8200, "Total length of record exceeds 4096 bytes."},
  };
  static char buffer[256];
  const auto it = kTexts.find(number);
  if (it != kTexts.end()) return it->second;
  std::snprintf(buffer, sizeof buffer, "%04X", number);
  return buffer;
}

// The program's routines, as the engine calls them.

const char *LoadText(unsigned number) {
  static char buffer[256];
  // Returns the same buffer each time, so a caller that needs two texts must copy the first before
  // loading the second. Longer texts are cut to 255 characters.
  std::snprintf(buffer, sizeof buffer, "%s", FakeText(number));
  return buffer;
}

int ShowMessage(HWND, const char *text, const char *caption, unsigned type) {
  TheProgram.Messages.push_back({text, caption ? caption : "", type});
  // With no answer scripted the user presses OK. Otherwise the first answer is used and removed.
  if (TheProgram.Answers.empty()) return IDOK;
  const int answer = TheProgram.Answers.front();
  TheProgram.Answers.erase(TheProgram.Answers.begin());
  return answer;
}

int AskUser(HWND owner, const char *text, const char *caption, unsigned type) {
  // Questions share the list and the answers of plain messages, so a message shown before a
  // question uses up an answer too.
  return ShowMessage(owner, text, caption, type);
}

void ReportFileError(HWND, unsigned messageNumber, const char *path, unsigned code) {
  // Kept apart from Messages and takes no answer, so a test has to look for file errors in their
  // own list.
  TheProgram.FileErrors.push_back({messageNumber, path, code});
}

DWORD FreeDiskBytes(const char *) { return TheProgram.FreeBytes; }

void WriteLog(const char *text) { TheProgram.Log += text; }

void DispatchPendingMessages() {
  // Counted before the hook runs, so the hook already sees the current call in the count.
  ++TheProgram.Dispatches;
  if (TheProgram.OnDispatch) TheProgram.OnDispatch();
}

}  // namespace tarn::program
