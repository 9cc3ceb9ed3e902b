// The pictures of the host browsers, filled from the demonstration host
// that tools/screens/host-scenes.sh starts (its port in
// TARN_SCREENS_DIR\host\port). Not a test: make-screens.sh runs it.
#include <cstdlib>

#include "host_session.h"
#include "resource_ids.h"
#include "screen_taking.h"

namespace {

using namespace tarnxfr_test;

// Drives the real program through its download dialog and takes a picture at each browser state
// worth showing. The fixture supplies the output folder and the host's port file; the single test
// then walks one download dialog through the file browser and the field browser.
class BrowserScreens : public HostSession {
 protected:
  void SetUp() override {
    const char *folder = std::getenv("TARN_SCREENS_DIR");
    if (!folder) GTEST_SKIP() << "TARN_SCREENS_DIR is not set";
    // Set before the base SetUp, because PortFile() builds its path from this member.
    folder_ = folder;
    HostSession::SetUp();
  }
  std::string PortFile() const override { return folder_ + "\\host\\port"; }

  std::string folder_;
};

TEST_F(BrowserScreens, FilesAndFields) {
  Launch();
  Command(IDM_FILE_NEW);
  // No direction command is sent first, so this relies on the program starting out set to
  // download.
  Dialog download = WaitDialog(kDownloadCaption);
  ASSERT_TRUE(download.Open());

  download.Type(IDC_HOSTFILE, "SALES/");
  Dialog files = OpenBrowser(download, IDC_DL_HOSTFILE_BROWSE, "Browse AS/400 Files", IDC_BF_ROWS);
  ASSERT_TRUE(Pick(files, IDC_BF_ROWS, "SALES/ORDERS"));
  // Taken before OK, which replaces these rows with the file's members.
  TakeScreen(folder_, "browse-files", files.Window());
  files.Press(IDOK);  // several members: they are listed
  EXPECT_TRUE(Listed(files, IDC_BF_ROWS));
  ASSERT_TRUE(Pick(files, IDC_BF_ROWS, "SALES/ORDERS(Y2023)"));
  TakeScreen(folder_, "browse-members", files.Window());
  CloseWith(files, IDOK);

  download.Type(IDC_HOSTFILE, "DEMO/TYPES");
  Dialog fields = OpenBrowser(download, IDC_DL_WHERE_BROWSE, "Browse Database Fields", IDC_FC_FIELDS);
  ASSERT_TRUE(Pick(fields, IDC_FC_FIELDS, "CHR"));
  fields.Click(IDC_FC_LIKE);
  // Goes in at the selection the LIKE click left; Click returns only once the dialog has handled
  // it, so the order holds.
  SendMessageA(fields.Control(IDC_FC_CLAUSE), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("M%"));
  fields.Click(IDC_FC_AND);
  ASSERT_TRUE(Pick(fields, IDC_FC_FIELDS, "BIN2"));
  fields.Click(IDC_FC_GT);
  SendMessageA(fields.Control(IDC_FC_CLAUSE), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("0"));
  TakeScreen(folder_, "browse-fields", fields.Window());
  CloseWith(fields, IDOK);

  // Two files: their fields named with the file, joined on the one they share.
  download.Type(IDC_HOSTFILE, "SALES/CUSTOMER, SALES/ORDERS");
  fields = OpenBrowser(download, IDC_DL_JOINBY_BROWSE, "Browse Database Fields", IDC_FC_FIELDS);
  ASSERT_TRUE(Pick(fields, IDC_FC_FIELDS, "CUSTOMER.CUSTNO"));
  fields.Click(IDC_FC_EQ);
  // Picking writes the name into the clause, which now reads CUSTOMER.CUSTNO = ORDERS.CUSTNO.
  ASSERT_TRUE(Pick(fields, IDC_FC_FIELDS, "ORDERS.CUSTNO"));
  TakeScreen(folder_, "browse-fields-join", fields.Window());
  CloseWith(fields, IDOK);
  // The request is never run; only the pictures are wanted.
  CloseWith(download, IDC_CLOSE);
}

}  // namespace
