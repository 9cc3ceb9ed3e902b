// Stand-ins for the platform services of the program core in native tests:
// texts from a small table, messages and boxes recorded, help and record
// trace answered as a test sets them.
#ifndef TARN_PROGRAM_CORE_TESTS_FAKE_PLATFORM_H
#define TARN_PROGRAM_CORE_TESTS_FAKE_PLATFORM_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tarn_wintypes.h"

namespace tarn::program {

struct ShownMessage {
  std::string Text;
  std::string Caption;  // "(default)" for a box without caption
  unsigned Type;
  bool Plain;  // a plain box rather than the message routine
};

struct FakePlatform {
  std::vector<ShownMessage> Messages;
  std::vector<int> Answers;            // answers of the message routine, in order; then IDOK
  std::vector<std::string> HelpCalls;  // "file command data"
  std::vector<std::string> HelpFilesThatWork;
  std::string RecordTrace;
  bool RecordTraceFails = false;
  DWORD FreeBytes = 1000000;
  std::map<unsigned, std::string> SystemErrors;  // the system's messages by error code
  std::map<unsigned, std::string> Texts;         // texts of another language library, in place of the US ones
  int Dispatches = 0;
  std::function<void()> OnDispatch;
};

extern FakePlatform Fake;

// Resets the fake and the program-wide state the core keeps between calls.
void ResetFakePlatform();

}  // namespace tarn::program

#endif
