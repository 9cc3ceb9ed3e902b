// The host browsers' help in Wine's viewer: F1 and the Help button in the
// file browser and the field browser, opened from each Browse button of the
// request dialogs against the host server the fixture started, show the
// browser's topic.
#include "help_viewer.h"
#include "host_session.h"
#include "resource_ids.h"

namespace {

using namespace tarnxfr_test;

const char kFilesCaption[] = "Browse AS/400 Files";
const char kFieldsCaption[] = "Browse Database Fields";
const char kUploadCaption[] = "Personal Computer To AS/400 (Upload)";
const char kFilesTopic[] = "Browsing the host's files";
const char kFieldsTopic[] = "The field browser and criteria builder";

class BrowserHelp : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(Exists(App("TARNXFRH.US"))) << "the help file is not built";
    ASSERT_TRUE(CloseViewers()) << "a help viewer stayed open";
  }
  void TearDown() override {
    if (process_.hProcess) Stop();
    EXPECT_TRUE(WaitFor([] { return Viewers().empty(); })) << "the help viewer stayed after the program ended";
    CloseViewers();
    HostSession::TearDown();
  }

  Dialog NewRequest(WORD direction, const char *caption) {
    Launch();
    Command(direction);
    Command(IDM_FILE_NEW);
    return WaitDialog(caption);
  }

  // Opens the browser from `button`, asks for help with F1 and with its Help
  // button (the viewer put on the contents between), and cancels it.
  void ExpectBrowserHelp(const Dialog &caller, int button, const char *caption, int list, const char *topic) {
    SCOPED_TRACE("Browse button " + std::to_string(button));
    Dialog browser = OpenBrowser(caller, button, caption, list);
    ASSERT_TRUE(browser.Open());
    PostMessageA(browser.Control(IDCANCEL), WM_KEYDOWN, VK_F1, 0);
    EXPECT_TRUE(ShowsTopic(topic)) << "F1";
    ASSERT_TRUE(WinHelpA(main_, App("TARNXFRH.US").c_str(), HELP_CONTENTS, 0));
    EXPECT_TRUE(ShowsTopic("Contents"));
    browser.Press(IDC_HELP_BUTTON);
    EXPECT_TRUE(ShowsTopic(topic)) << "the Help button";
    CloseWith(browser, IDCANCEL);
    caller.Settle();
  }
};

TEST_F(BrowserHelp, DownloadBrowsers) {
  Dialog download = NewRequest(IDM_OPTIONS_DOWNLOAD, kDownloadCaption);
  ASSERT_TRUE(download.Open());
  ExpectBrowserHelp(download, IDC_DL_HOSTFILE_BROWSE, kFilesCaption, IDC_BF_ROWS, kFilesTopic);
  download.Type(IDC_HOSTFILE, "SALES/CUSTOMER, SALES/ORDERS");
  download.Settle();
  for (int button : {IDC_DL_JOINBY_BROWSE, IDC_DL_GROUPBY_BROWSE, IDC_DL_SELECT_BROWSE, IDC_DL_WHERE_BROWSE,
                     IDC_DL_HAVING_BROWSE, IDC_DL_ORDERBY_BROWSE})
    ExpectBrowserHelp(download, button, kFieldsCaption, IDC_FC_FIELDS, kFieldsTopic);
}

TEST_F(BrowserHelp, UploadBrowsers) {
  Dialog upload = NewRequest(IDM_OPTIONS_UPLOAD, kUploadCaption);
  ASSERT_TRUE(upload.Open());
  ExpectBrowserHelp(upload, IDC_UL_HOSTFILE_BROWSE, kFilesCaption, IDC_BF_ROWS, kFilesTopic);
  if (!upload.Enabled(IDC_UL_REFFILE_BROWSE)) upload.Click(IDC_UL_CREATE_FILES);
  upload.Settle();
  ExpectBrowserHelp(upload, IDC_UL_REFFILE_BROWSE, kFilesCaption, IDC_BF_ROWS, kFilesTopic);
}

}  // namespace
