// The request dialogs' list of host systems: from KVAPPC's system list
// (EBCDIC names, translated with the loaded table) with the DOS bridge, from
// the router library otherwise; a failing call is reported and lists none.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_platform.h"
#include "messages.h"
#include "program_state.h"
#include "provider_binding.h"
#include "system_list.h"

namespace tarn::program {

namespace {

// "SYS1    ", "PROD    " in EBCDIC, then a zero byte; or a full list.
WORD SysListResult;
bool FullList;
WORD WINAPI FakeSysList(BYTE *names) {
  if (FullList) {
    std::memset(names, 0xC1, 256);  // 32 names "AAAAAAAA"
  } else {
    const BYTE two[] = {0xE2, 0xE8, 0xE2, 0xF1, 0x40, 0x40, 0x40, 0x40, 0xD7, 0xD9, 0xD6, 0xC4, 0x40, 0x40, 0x40, 0x40};
    std::memcpy(names, two, sizeof two);
  }
  return SysListResult;
}

WORD QueryResult;
WORD WINAPI FakeQuerySystems(HWND, WORD *count, char *entries) {
  EXPECT_GE(*count, 33);
  std::strcpy(entries, "S1");
  std::strcpy(entries + APPC_SYSTEM_ENTRY_SIZE, "HOST2");
  *count = 2;
  return QueryResult;
}

void LoadEbcdicTable() {
  for (int i = 0; i < 256; ++i) EbcdicToAsciiTable[i] = static_cast<uint8_t>(i);
  const char *letters = "ABCDEFGHI";
  for (int i = 0; i < 9; ++i) EbcdicToAsciiTable[0xC1 + i] = static_cast<uint8_t>(letters[i]);
  for (int i = 0; i < 9; ++i) EbcdicToAsciiTable[0xD1 + i] = static_cast<uint8_t>('J' + i);
  for (int i = 0; i < 8; ++i) EbcdicToAsciiTable[0xE2 + i] = static_cast<uint8_t>('S' + i);
  for (int i = 0; i < 10; ++i) EbcdicToAsciiTable[0xF0 + i] = static_cast<uint8_t>('0' + i);
  EbcdicToAsciiTable[0x40] = ' ';
}

TEST(HostSystemList, FromTheDosBridge) {
  ResetFakePlatform();
  LoadEbcdicTable();
  Provider.Bridge = true;
  Provider.SysList = FakeSysList;
  SysListResult = 0;
  FullList = false;
  std::vector<std::string> systems = {"old"};
  EXPECT_EQ(0, ListHostSystems(nullptr, systems));
  EXPECT_EQ((std::vector<std::string>{"SYS1    ", "PROD    "}), systems);

  FullList = true;  // 32 names fill the 256 bytes: the list ends with them
  EXPECT_EQ(0, ListHostSystems(nullptr, systems));
  EXPECT_EQ(32u, systems.size());
  EXPECT_EQ("AAAAAAAA", systems.back());
  EXPECT_TRUE(Fake.Messages.empty());

  SysListResult = 101;
  EXPECT_EQ(101, ListHostSystems(nullptr, systems));
  EXPECT_TRUE(systems.empty());
  ASSERT_EQ(1u, Fake.Messages.size());
  EXPECT_EQ("Unable to list host systems.\r\nReturn code = 101.", Fake.Messages[0].Text);
  EXPECT_EQ("Tarnview Transfer", Fake.Messages[0].Caption);
  EXPECT_EQ(MB_ICONSTOP, Fake.Messages[0].Type);
}

TEST(HostSystemList, FromTheRouterLibrary) {
  ResetFakePlatform();
  Provider.Bridge = false;
  Provider.QuerySystems = FakeQuerySystems;
  QueryResult = 0;
  std::vector<std::string> systems;
  EXPECT_EQ(0, ListHostSystems(nullptr, systems));
  EXPECT_EQ((std::vector<std::string>{"S1", "HOST2"}), systems);
  QueryResult = 53;
  EXPECT_EQ(53, ListHostSystems(nullptr, systems));
  EXPECT_TRUE(systems.empty());
  ASSERT_EQ(1u, Fake.Messages.size());
  EXPECT_EQ("Unable to list host systems.\r\nReturn code = 53.", Fake.Messages[0].Text);
}

}  // namespace

}  // namespace tarn::program
