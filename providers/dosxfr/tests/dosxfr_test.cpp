// DOSXFR.DLL under Wine against the DOS machine: the search for STF.EXE in
// each configuration, the checks answered without it, the DOS buffers, the
// ANSI/OEM conversions, the trace boxes, and transfers that STF.EXE carries
// to a tarnhost started by the fixture (system DOSXHOST).
#include <cstring>

#include "dos_machine.h"
#include "dos_machine_fixture.h"
#include "transfer_function.h"

namespace {

using namespace dos_test;

const char kStfAt61[] = "[Resident]\r\nSTF=61\r\n";

class Dosxfr : public DosMachineTest {
 protected:
  // Loads DOSXFR.DLL on a machine booted from `ini`.
  void Load(const std::string &ini) {
    library_.reset();
    Machine(ini);
    library_.reset(new Library("DOSXFR.DLL"));
    ASSERT_TRUE(*library_);
    stf_ = library_->Entry<PFN_EHNTF_STF>("EHNTF_STF");
    ASSERT_NE(nullptr, stf_);
  }
  WORD Call(BYTE function, const char *system = nullptr, WORD length = 0, char *buffer = nullptr,
            WORD bufferLength = TF_REQUEST_BUFFER_SIZE, BYTE conversion = 1) {
    return stf_(nullptr, nullptr, &id_, function, buffer ? buffer : buffer_, bufferLength, length, system, conversion,
                &returned_, &returnLength_, &second_);
  }
  WORD Open(const char *statement, const char *system = nullptr) {
    std::strcpy(buffer_, statement);
    return Call(TF_OPEN_TRANSFER, system, static_cast<WORD>(std::strlen(statement)));
  }
  void TearDown() override { library_.reset(); }

  std::unique_ptr<Library> library_;
  PFN_EHNTF_STF stf_ = nullptr;
  DWORD id_ = 0;
  char buffer_[TF_REQUEST_BUFFER_SIZE] = {};
  char *returned_ = nullptr;
  WORD returnLength_ = 0, second_ = 0;
};

TEST_F(Dosxfr, ExportsAtTheirOrdinals) {
  Load(kStfAt61);
  EXPECT_EQ(reinterpret_cast<void *>(stf_), reinterpret_cast<void *>(library_->Entry<PFN_EHNTF_STF>(3)));
  auto wep = library_->Entry<WORD(WINAPI *)(int)>(1);
  ASSERT_NE(nullptr, wep);
  EXPECT_EQ(1, wep(0));
  EXPECT_EQ(reinterpret_cast<void *>(wep), library_->Entry<void *>("WEP"));
}

// STF.EXE is looked for at 0x60 to 0x69 by its signature; without it every
// call answers 254 before any check.
TEST_F(Dosxfr, FindsStfOnlyBetween60And69) {
  const struct {
    const char *ini;
    WORD code;
  } cases[] = {
      {"[Resident]\r\n", TF_RC_STF_NOT_LOADED},
      {"[Resident]\r\nSTF=60\r\n", TF_RC_NO_STATEMENT},
      {"[Resident]\r\nSTF=69\r\n", TF_RC_NO_STATEMENT},
      {"[Resident]\r\nSTF=6A\r\n", TF_RC_STF_NOT_LOADED},
      {"[Resident]\r\nSTF=5F\r\n", TF_RC_STF_NOT_LOADED},
      // The router's handler at 0x64 is no STF.EXE; STF.EXE after it is found.
      {"[Resident]\r\nAPPC=64\r\nSTF=66\r\n", TF_RC_NO_STATEMENT},
      // A failing limit ends the search; a selector that cannot be freed
      // leaves the program unfound; without a selector there is no search.
      {"[Machine]\r\nFailDpmi=8\r\n[Resident]\r\nSTF=60\r\n", TF_RC_STF_NOT_LOADED},
      {"[Machine]\r\nFailDpmi=1\r\n[Resident]\r\nSTF=60\r\n", TF_RC_STF_NOT_LOADED},
      {"[Machine]\r\nFailDpmi=0\r\n[Resident]\r\nSTF=60\r\n", TF_RC_STF_NOT_LOADED},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ini);
    Load(c.ini);
    EXPECT_EQ(c.code, Call(TF_GET_RECORDS));
    EXPECT_EQ(
        TF_RC_STF_NOT_LOADED == c.code ? TF_RC_STF_NOT_LOADED : TF_RC_BAD_RETURN_ADDRESS,
        stf_(nullptr, nullptr, &id_, TF_GET_RECORDS, buffer_, 4096, 0, nullptr, 0, nullptr, &returnLength_, &second_));
  }
}

TEST_F(Dosxfr, ChecksAnsweredWithoutStf) {
  Load(kStfAt61);
  EXPECT_EQ(TF_RC_BAD_RETURN_ADDRESS, stf_(nullptr, nullptr, &id_, TF_GET_RECORDS, buffer_, 4096, 0, nullptr, 0,
                                           nullptr, &returnLength_, &second_));
  EXPECT_EQ(TF_RC_BAD_RETURN_LENGTH,
            stf_(nullptr, nullptr, &id_, TF_GET_RECORDS, buffer_, 4096, 0, nullptr, 0, &returned_, nullptr, &second_));
  EXPECT_EQ(TF_RC_BAD_RETURN_SECOND, stf_(nullptr, nullptr, &id_, TF_GET_RECORDS, buffer_, 4096, 0, nullptr, 0,
                                          &returned_, &returnLength_, nullptr));
  EXPECT_EQ(TF_RC_SYSTEM_TOO_LONG, Call(TF_GET_RECORDS, "SYSTEM(TOOLONG8)X"));
  EXPECT_EQ(TF_RC_NO_STATEMENT, Call(TF_GET_RECORDS, "SYSTEM(EXACTLY8)"));  // 16 characters pass
  EXPECT_EQ(TF_RC_NO_STATEMENT, Call(TF_END_ALL));
  EXPECT_EQ(TF_RC_NULL_BUFFER, stf_(nullptr, nullptr, &id_, TF_GET_RECORDS, nullptr, 4096, 0, nullptr, 0, &returned_,
                                    &returnLength_, &second_));
  EXPECT_EQ(TF_RC_BAD_BUFFER, Call(TF_GET_RECORDS, nullptr, 0, buffer_, 4095));
  EXPECT_EQ(0u, id_);
}

// The open takes the DOS request buffer and identifier 1 before it looks at
// the buffer; the statement is left in the OEM set; end all gives them up.
TEST_F(Dosxfr, OpenTakesTheBufferAndLeavesTheStatementInOem) {
  SavedFile router("EHNAPPC.INI");
  router.Write("[Systems]\r\n");  // no system: STF.EXE answers that the router does not run
  Load(kStfAt61);
  EXPECT_EQ(TF_RC_BAD_BUFFER, Call(TF_OPEN_TRANSFER, nullptr, 0, buffer_, 100));
  EXPECT_EQ(1u, id_);
  id_ = 0;
  EXPECT_EQ(TF_RC_ROUTER_NOT_RUNNING, Open("SELECT * FROM \xC4PFEL/\xE9T\xE9"));
  EXPECT_EQ(0u, id_);  // the buffer was there already
  EXPECT_EQ("SELECT * FROM \x8ePFEL/\x82T\x82", std::string(buffer_));
  EXPECT_EQ(TF_RC_ROUTER_NOT_RUNNING, Call(TF_END_CONVERSATION));
  EXPECT_EQ(0u, id_);
  EXPECT_EQ(TF_RC_NO_STATEMENT, Call(TF_GET_RECORDS));
  EXPECT_EQ(TF_RC_ROUTER_NOT_RUNNING, Open("SELECT * FROM A/B"));
  EXPECT_EQ(1u, id_);
}

TEST_F(Dosxfr, DosMemoryShortageAndDpmiFailure) {
  Load("[Machine]\r\nFreeMemory=16\r\n[Resident]\r\nSTF=61\r\n");
  EXPECT_EQ(TF_RC_NO_MEMORY, Open("SELECT * FROM A/B"));
  EXPECT_EQ(0u, id_);
  EXPECT_EQ(TF_RC_NO_MEMORY, Call(TF_GET_RECORDS, "SYSTEM(SYS1    )", 0, nullptr, TF_REQUEST_BUFFER_SIZE));
  // The system buffer of a call is given back: its 17 bytes fit again and again.
  Load("[Machine]\r\nFreeMemory=40\r\n[Resident]\r\nSTF=61\r\n");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TF_RC_NO_STATEMENT, Call(TF_GET_RECORDS, "SYSTEM(S)"));

  Load("[Machine]\r\nFailDpmi=300\r\n[Resident]\r\nSTF=61\r\n");
  EXPECT_EQ(DPMI_LINEAR_MEMORY_UNAVAILABLE, Open("SELECT * FROM A/B"));
  EXPECT_EQ(1u, id_);
}

TEST_F(Dosxfr, TraceBoxesAndCancel) {
  SavedFile settings("TARN.INI");
  settings.Write("[FTS]\r\nTraceSTF=yes please\r\n");
  SavedFile router("EHNAPPC.INI");
  router.Write("[Systems]\r\n");
  std::vector<SeenBox> boxes;
  {
    BoxAnswerer answerer(IDOK);
    Load(kStfAt61);
    EXPECT_EQ(TF_RC_ROUTER_NOT_RUNNING, Open("SELECT * FROM A/B", "SYSTEM(S1      )"));
    answerer.Stop();
    boxes = answerer.Boxes();
  }
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ("PC Support/400 Transfer Function DOS API Trace", boxes[0].Caption);
  EXPECT_EQ(0u, boxes[0].Text.find("Invoking software interrupt 61\nAL\t= 01\nAH\t= 01\nDI\t= 0000\nES\t= "))
      << boxes[0].Text;
  EXPECT_NE(std::string::npos, boxes[0].Text.find("\nBX\t= 0000\n")) << boxes[0].Text;
  EXPECT_NE(std::string::npos, boxes[0].Text.find("CX\t= 0011\nDX\t= 1000\nSystem\t= \"SYSTEM(S1      )\"\n"
                                                  "Buffer\t= \"SELECT * FROM A/B\""))
      << boxes[0].Text;
  EXPECT_EQ(0u, boxes[1].Text.find("Returned from software interrupt 61\nAL\t= 42\nAH\t= 50\n")) << boxes[1].Text;

  {
    BoxAnswerer answerer(IDCANCEL);
    EXPECT_EQ(TF_RC_ROUTER_NOT_RUNNING, Open("SELECT * FROM A/B"));
    EXPECT_EQ(TF_RC_ROUTER_NOT_RUNNING, Open("SELECT * FROM A/B"));
    answerer.Stop();
    EXPECT_EQ(1u, answerer.Boxes().size());  // Cancel ended the trace
  }
}

// Statements carried to the host by STF.EXE: templates with their names in
// ANSI, records, the host's message in ANSI, and a new conversation after
// the end of the last.
TEST_F(Dosxfr, TransfersThroughStf) {
  Load(kStfAt61);
  ASSERT_EQ(TF_RC_OK, Open("SELECT CUSTNO, NAME FROM SALES/CUSTOMER WHERE CUSTNO < 1003", "SYSTEM(DOSXHOST)"));
  EXPECT_EQ(1u, id_);
  std::vector<std::string> names;
  while (Call(TF_GET_TEMPLATE) == TF_RC_OK) {
    const TemplateRecord *t = reinterpret_cast<const TemplateRecord *>(returned_);
    names.push_back(std::string(t->name, sizeof t->name).substr(0, 6));
  }
  EXPECT_EQ((std::vector<std::string>{"CUSTNO", "NAME  "}), names);
  int records = 0;
  WORD code;
  while ((code = Call(TF_GET_RECORDS)) == TF_RC_OK) {
    ++records;
    EXPECT_EQ(returned_, buffer_ + (returned_ - buffer_));
    EXPECT_GT(returnLength_, 0);
  }
  EXPECT_EQ(TF_RC_END_OF_DATA, code);
  EXPECT_EQ(2, records);
  EXPECT_EQ(TF_RC_OK, Call(TF_CLOSE_TRANSFER));

  const WORD refused = Open("SELECT * FROM SALES/NOSUCH", "SYSTEM(DOSXHOST)");
  EXPECT_NE(TF_RC_OK, refused);
  EXPECT_NE(std::string::npos, std::string(returned_, returnLength_).find("NOSUCH"))
      << std::string(returned_, returnLength_);

  EXPECT_EQ(TF_RC_OK, Call(TF_END_CONVERSATION));
  EXPECT_EQ(0u, id_);
  EXPECT_EQ(TF_RC_NO_STATEMENT, Call(TF_GET_RECORDS));
  EXPECT_EQ(TF_RC_OK, Open("SELECT CUSTNO FROM SALES/CUSTOMER", "SYSTEM(DOSXHOST)"));
  EXPECT_EQ(1u, id_);
  EXPECT_EQ(TF_RC_OK, Call(TF_END_ALL));
  EXPECT_EQ(0u, id_);
}

// A buffer shorter than the nBufferLength the caller gives: 8225, as from
// HOSTXFR, and no byte touched beyond what the caller's lengths allow. The
// buffer ends where inaccessible memory begins.
TEST_F(Dosxfr, NoByteBeyondTheCallersBuffer) {
  Load(kStfAt61);
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const DWORD page = system.dwPageSize;
  char *pages = static_cast<char *>(VirtualAlloc(nullptr, 2 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(nullptr, pages);
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &old));
  char *const shortBuffer = pages + page - 100;
  const struct {
    const char *name;
    BYTE function;
    WORD requestLength;
    const char *afterwards;  // the buffer's first bytes after the call
  } cases[] = {
      {"records into 100 bytes", TF_GET_RECORDS, 0, "SELECT \xC4"},
      {"an open of 8 bytes", TF_OPEN_TRANSFER, 8, "SELECT \x8E"},
      {"an open longer than the buffer", TF_OPEN_TRANSFER, 200, "SELECT \xC4"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::memcpy(shortBuffer, "SELECT \xC4", 9);
    EXPECT_EQ(TF_RC_BAD_BUFFER, Call(c.function, nullptr, c.requestLength, shortBuffer, TF_REQUEST_BUFFER_SIZE));
    EXPECT_EQ(std::string(c.afterwards), std::string(shortBuffer));
  }
  VirtualFree(pages, 0, MEM_RELEASE);
}

// A record that holds a character the PC set lacks comes with 768 and is
// returned as STF.EXE gives it, like a record that comes with 0: only host
// message texts are taken from the OEM set into ANSI.
TEST_F(Dosxfr, ARecordWithUntranslatableDataIsNotTakenForAMessage) {
  Load(kStfAt61);
  char statement[] = "REPLACE * INTO DEMO/DX768 CRTFILE(YES) FILETYPE(DATA) RCDLEN(4) CRTMBR(YES)";
  std::strcpy(buffer_, statement);
  ASSERT_EQ(TF_RC_OK, Call(TF_OPEN_TRANSFER, "SYSTEM(DOSXHOST)", WORD(std::strlen(statement)), nullptr,
                           TF_REQUEST_BUFFER_SIZE, TF_CONV_NONE));
  // A, A umlaut, circled R (not in code page 437), blank; A, A umlaut, blanks.
  for (const char *record : {"\xC1\x63\xAF\x40", "\xC1\x63\x40\x40"}) {
    std::memcpy(buffer_, record, 4);
    ASSERT_EQ(TF_RC_OK, Call(TF_SEND_RECORDS, nullptr, 4, nullptr, TF_REQUEST_BUFFER_SIZE, TF_CONV_NONE));
  }
  ASSERT_EQ(TF_RC_OK, Call(TF_CLOSE_TRANSFER, nullptr, 0, nullptr, TF_REQUEST_BUFFER_SIZE, TF_CONV_NONE));

  ASSERT_EQ(TF_RC_OK, Open("SELECT * FROM DEMO/DX768", "SYSTEM(DOSXHOST)"));
  while (Call(TF_GET_TEMPLATE) == TF_RC_OK) {
  }
  EXPECT_EQ(TF_RC_UNTRANSLATABLE_IN, Call(TF_GET_RECORDS));
  ASSERT_EQ(4, returnLength_);
  const std::string untranslatable(returned_, returnLength_);
  EXPECT_EQ(TF_RC_OK, Call(TF_GET_RECORDS));
  ASSERT_EQ(4, returnLength_);
  const std::string translatable(returned_, returnLength_);
  EXPECT_EQ("A\x8E  ", translatable) << "the OEM set";
  EXPECT_EQ(translatable.substr(0, 2), untranslatable.substr(0, 2));
  EXPECT_EQ(' ', untranslatable[3]);
  EXPECT_EQ(TF_RC_OK, Call(TF_END_ALL));
}

}  // namespace
