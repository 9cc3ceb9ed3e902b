// The request and option dialogs of TARNXFR.EXE under Wine, driven through
// their controls, with the stand-in providers of the core tests (one host
// system "S1"; transfers are not run here).
#include "dialog_driver.h"
#include "resource_ids.h"
#include "tarn_version.h"

namespace {

using namespace tarnxfr_test;

const char kDownloadCaption[] = "AS/400 To Personal Computer (Download)";
const char kUploadCaption[] = "Personal Computer To AS/400 (Upload)";

// Fixture for tests that drive the program through its menu. SetUp prepares libraries, settings
// and the work folder but does not start the program, so a test can still replace settings or
// environment before its first Launch or NewRequest.
class RequestDialogs : public DrivenTarnxfr {
 protected:
  void SetUp() override {
    DrivenTarnxfr::SetUp();
    ProvideLibraries(Libraries::Mode1);
    Settings("[Common]\r\nRouterType=Tarnview\r\n[FTS]\r\nSaveSettings=Yes\r\n");
    // The folder may be left from an earlier test. The call then fails and changes nothing, so its
    // result is not looked at.
    CreateDirectoryA(kFolder, nullptr);
  }

  // A new request of the direction, its dialog open.
  Dialog NewRequest(WORD direction = IDM_OPTIONS_DOWNLOAD) {
    // Stop() clears main_, so a call after it starts a new process, which meets the settings as
    // they are at that moment. A second call without Stop() uses the running program.
    if (!main_) Launch();
    // Both commands are posted to the same window and handled in that order, so the direction is
    // set before the new request opens its dialog.
    Command(direction);
    Command(IDM_FILE_NEW);
    return WaitDialog(direction == IDM_OPTIONS_DOWNLOAD ? kDownloadCaption : kUploadCaption);
  }

  // Presses a button and expects a message box with `text` and the focus
  // on `focus` afterwards.
  void ExpectRefusal(const Dialog &dialog, int button, const std::string &text, int focus) {
    // Press posts the click. A sent click would return only after the message box had closed, and
    // the box is closed by this same thread in AnswerBox.
    dialog.Press(button);
    const Box box = AnswerBox();
    EXPECT_EQ(text, box.Text);
    EXPECT_EQ("Tarnview Transfer", box.Caption);
    // The box is gone before the dialog has finished with the button; without this wait the focus
    // could be read too early.
    dialog.Settle();
    EXPECT_TRUE(dialog.Open());
    EXPECT_EQ(focus, dialog.Focus()) << text;
  }

  // The paths in the tests spell this folder out, so a change here has to be made in them too.
  static constexpr const char *kFolder = "C:\\TARNDLG";
};

TEST_F(RequestDialogs, DownloadDialogStartsOnFrom) {
  Dialog dialog = NewRequest();
  ASSERT_TRUE(dialog.Open());
  EXPECT_EQ(IDC_HOSTFILE, dialog.Focus());
  EXPECT_EQ(IDC_DL_HOSTFILE_BROWSE, dialog.DefaultButton());  // FROM has the focus
  EXPECT_EQ("*", dialog.Text(IDC_DL_SELECT));
  EXPECT_TRUE(dialog.Checked(IDC_DL_DISK));
  EXPECT_FALSE(dialog.Enabled(IDC_DL_JOINBY));
  EXPECT_EQ(1, dialog.ListCount(IDC_SYSTEM_NAME));
  EXPECT_EQ("S1", dialog.Text(IDC_SYSTEM_NAME));
  dialog.FocusOn(IDC_DL_WHERE);
  dialog.Settle();
  // The default button follows the focus: in a clause edit, Enter opens the browser of that
  // clause.
  EXPECT_EQ(IDC_DL_WHERE_BROWSE, dialog.DefaultButton());
  dialog.FocusOn(IDC_DESCRIPTION);
  dialog.Settle();
  EXPECT_EQ(IDC_RUN, dialog.DefaultButton());  // a clause edit lost the focus
}

TEST_F(RequestDialogs, JoinByFollowsTheFilesOfFrom) {
  Dialog dialog = NewRequest();
  dialog.Type(IDC_HOSTFILE, "SALES/CUSTOMER, SALES/ORDERS");
  EXPECT_TRUE(dialog.Enabled(IDC_DL_JOINBY));
  EXPECT_TRUE(dialog.Enabled(IDC_DL_MISSING_FIELDS));
  dialog.Type(IDC_DL_JOINBY, "CUSTOMER.CUSNUM = ORDERS.CUSNUM");
  // The only comma now stands between two members inside parentheses, so FROM names one file. JOIN
  // BY must then lose its text as well as its enabling, or a condition on two files would stay in
  // a request for one.
  dialog.Type(IDC_HOSTFILE, "SALES/CUSTOMER(M1,M2)");
  EXPECT_FALSE(dialog.Enabled(IDC_DL_JOINBY));
  EXPECT_FALSE(dialog.Enabled(IDC_DL_JOINBY_BROWSE));
  EXPECT_EQ("", dialog.Text(IDC_DL_JOINBY));
}

TEST_F(RequestDialogs, EmptySelectBecomesAStar) {
  Dialog dialog = NewRequest();
  dialog.Type(IDC_DL_SELECT, "");
  // The star is put in when SELECT loses the focus, so the focus has to move before the text is
  // read.
  dialog.FocusOn(IDC_DL_WHERE);
  dialog.Settle();
  EXPECT_EQ("*", dialog.Text(IDC_DL_SELECT));
}

TEST_F(RequestDialogs, OutputDeviceEnablesOptionsAndTo) {
  Dialog dialog = NewRequest();
  // The dialog opens on Disk, so Display comes first: it turns the controls off, and Printer and
  // Disk then have to turn them on again.
  dialog.Click(IDC_DL_DISPLAY);
  EXPECT_FALSE(dialog.Enabled(IDC_DL_OPTIONS));
  EXPECT_FALSE(dialog.Enabled(IDC_PCFILE));
  EXPECT_FALSE(dialog.Enabled(IDC_PCFILE_BROWSE));
  dialog.Click(IDC_DL_PRINTER);
  EXPECT_TRUE(dialog.Enabled(IDC_DL_OPTIONS));
  EXPECT_FALSE(dialog.Enabled(IDC_PCFILE));
  dialog.Click(IDC_DL_DISK);
  EXPECT_TRUE(dialog.Enabled(IDC_DL_OPTIONS));
  EXPECT_TRUE(dialog.Enabled(IDC_PCFILE));
}

// Each refusal of the download dialog: what the user filled in, the button
// pressed, the text shown and where the focus goes.
TEST_F(RequestDialogs, DownloadRefusals) {
  // One row: the fields to fill in, the output device and button to click, and the refusal
  // expected.
  struct Case {
    const char *From, *JoinBy, *PcFile;
    int Device, Button;
    const char *Text;
    int Focus;
  };
  // A row leaves empty the field it is about and fills those checked before it. The third row
  // names one file, so JOIN BY is not asked for and the missing TO is what gets refused. The
  // browse rows show that a clause browser needs FROM too.
  const Case cases[] = {
      {"", "", "C:\\TARNDLG\\X.TXT", IDC_DL_DISK, IDC_RUN, "An AS/400 file must be specified for FROM.", IDC_HOSTFILE},
      {"A/B, A/C", "", "C:\\TARNDLG\\X.TXT", IDC_DL_DISK, IDC_RUN, "A condition must be specified for JOIN BY.",
       IDC_DL_JOINBY},
      {"A/B", "", "", IDC_DL_DISK, IDC_RUN, "A PC file must be specified for TO.", IDC_PCFILE},
      {"", "", "", IDC_DL_DISK, IDC_DL_WHERE_BROWSE, "An AS/400 file must be specified for FROM.", IDC_HOSTFILE},
      {"", "", "", IDC_DL_DISK, IDC_DL_ORDERBY_BROWSE, "An AS/400 file must be specified for FROM.", IDC_HOSTFILE},
  };
  // One dialog serves all rows, so a row has to set its fields anew; what the row before it typed
  // is still there.
  Dialog dialog = NewRequest();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    dialog.Type(IDC_HOSTFILE, c.From);
    // FROM was typed first because it decides whether JOIN BY can be filled in: "A/B, A/C" enables
    // it, "A/B" does not.
    if (dialog.Enabled(IDC_DL_JOINBY)) dialog.Type(IDC_DL_JOINBY, c.JoinBy);
    dialog.Click(c.Device);
    dialog.Type(IDC_PCFILE, c.PcFile);
    ExpectRefusal(dialog, c.Button, c.Text, c.Focus);
  }
}

TEST_F(RequestDialogs, EmptySystemListIsReportedWhenItCloses) {
  // A process gets its environment when it starts, so this must come before NewRequest.
  Environment("TARN_FAKE_SYSTEMS", "0");
  Dialog dialog = NewRequest();
  EXPECT_EQ(0, dialog.ListCount(IDC_SYSTEM_NAME));
  // Tells the dialog that the list has closed without opening it. Posted, because the handler
  // shows a message box and a sent message would not return until the box was answered.
  PostMessageA(dialog.Window(), WM_COMMAND, MAKEWPARAM(IDC_SYSTEM_NAME, CBN_CLOSEUP),
               reinterpret_cast<LPARAM>(dialog.Control(IDC_SYSTEM_NAME)));
  const Box box = AnswerBox();
  EXPECT_EQ("No host systems connected.", box.Text);
  EXPECT_EQ("Warning", box.Caption);
}

TEST_F(RequestDialogs, FailingSystemListIsReported) {
  Environment("TARN_FAKE_SYSTEMS_RC", "17");
  Launch();
  // The commands are given here directly, because NewRequest would wait for the dialog while the
  // message box still needs an answer.
  Command(IDM_EDIT);
  const Box box = AnswerBox();
  EXPECT_EQ("Unable to list host systems.\r\nReturn code = 17.", box.Text);
  Dialog dialog = WaitDialog(kDownloadCaption);
  EXPECT_EQ(0, dialog.ListCount(IDC_SYSTEM_NAME));
  dialog.Type(IDC_SYSTEM_NAME, "S2");  // a name can still be typed
  EXPECT_EQ("S2", dialog.Text(IDC_SYSTEM_NAME));
}

TEST_F(RequestDialogs, UploadCreateBoxesGoTogether) {
  Dialog dialog = NewRequest(IDM_OPTIONS_UPLOAD);
  ASSERT_TRUE(dialog.Open());
  EXPECT_EQ(IDC_PCFILE, dialog.Focus());
  EXPECT_TRUE(dialog.Checked(IDC_UL_USE_FDF));
  EXPECT_FALSE(dialog.Enabled(IDC_PCFT_ASCII));
  EXPECT_FALSE(dialog.Enabled(IDC_UL_MEMBERTEXT));
  // One click has to check both boxes: creating a file includes creating its member.
  dialog.Click(IDC_UL_CREATE_FILES);
  EXPECT_TRUE(dialog.Checked(IDC_UL_CREATE_MEMBERS));
  for (int id : {IDC_UL_AUTH_READ_WRITE, IDC_UL_FILETEXT, IDC_UL_SOURCE, IDC_UL_REFFILE, IDC_UL_MEMBERTEXT})
    EXPECT_TRUE(dialog.Enabled(id)) << id;
  EXPECT_FALSE(dialog.Enabled(IDC_UL_RECLEN));  // a description gives the record
  // Create Members was checked by the click on Create Files, so this click takes it off, and
  // Create Files has to go with it. That disables both groups again.
  dialog.Click(IDC_UL_CREATE_MEMBERS);
  EXPECT_FALSE(dialog.Checked(IDC_UL_CREATE_FILES));
  for (int id :
       {IDC_UL_AUTH_READ_WRITE, IDC_UL_FILETEXT, IDC_UL_SOURCE, IDC_UL_REFFILE, IDC_UL_RECLEN, IDC_UL_MEMBERTEXT})
    EXPECT_FALSE(dialog.Enabled(id)) << id;
}

TEST_F(RequestDialogs, UploadWithoutDescriptionShowsSourceAndRecordLength) {
  Dialog dialog = NewRequest(IDM_OPTIONS_UPLOAD);
  dialog.Click(IDC_UL_USE_FDF);  // off
  dialog.Click(IDC_UL_CREATE_FILES);
  EXPECT_TRUE(dialog.Enabled(IDC_PCFT_ASCII));
  EXPECT_FALSE(dialog.Enabled(IDC_FDF_FILE));
  EXPECT_TRUE(dialog.Enabled(IDC_UL_RECLEN));
  // The reverse of the upload with a description: there the reference file is asked for and the
  // record length is disabled, here it is the other way round.
  EXPECT_FALSE(dialog.Enabled(IDC_UL_REFFILE));
  // Nobody clicked Source: without a description the dialog shows the host file as a source file.
  EXPECT_TRUE(dialog.Checked(IDC_UL_SOURCE));
  EXPECT_FALSE(dialog.Checked(IDC_UL_DATA));
}

TEST_F(RequestDialogs, UploadTakesTheDescriptionBesideThePcFile) {
  WriteAll("C:\\TARNDLG\\PARTS.TXT", "A\r\n");
  // The number after PCFT is the PC file type; 5 has to check the DIF button below.
  WriteAll("C:\\TARNDLG\\PARTS.FDF", "PCFDF\r\nPCFT 5\r\nPCFL PARTNO 1 7\r\n");
  Dialog dialog = NewRequest(IDM_OPTIONS_UPLOAD);
  dialog.Type(IDC_PCFILE, "C:\\TARNDLG\\PARTS.TXT");
  // The description is looked for when the PC file field loses the focus, under the same name with
  // the extension FDF.
  dialog.FocusOn(IDC_HOSTFILE);
  dialog.Settle();
  EXPECT_EQ("C:\\TARNDLG\\PARTS.FDF", dialog.Text(IDC_FDF_FILE));
  EXPECT_TRUE(dialog.Checked(IDC_PCFT_DIF));
  EXPECT_FALSE(dialog.Checked(IDC_PCFT_ASCII));
}

TEST_F(RequestDialogs, UploadRefusals) {
  // One row: the texts, the two check box states wanted, and the refusal expected. Reference and
  // RecordLength are typed only where their field is enabled.
  struct Case {
    const char *PcFile, *HostFile;
    bool Described, CreateFiles;
    const char *Reference, *RecordLength, *Text;
    int Focus;
  };
  // The record length is tried empty, which has a message of its own, and then just below the
  // range with 15, just above it with 4109, and as "abc", which reads as 0.
  const Case cases[] = {
      {"", "SALES/PARTS", true, false, "", "", "A PC file must be specified for FROM.", IDC_PCFILE},
      {"C:\\TARNDLG\\P.TXT", "", true, false, "", "", "An AS/400 file must be specified for TO.", IDC_HOSTFILE},
      {"C:\\TARNDLG\\P.TXT", "SALES/PARTS", true, true, "", "", "An AS/400 field reference file must be specified.",
       IDC_UL_REFFILE},
      {"C:\\TARNDLG\\P.TXT", "SALES/PARTS", false, true, "", "", "A value must be specified for Record length.",
       IDC_UL_RECLEN},
      {"C:\\TARNDLG\\P.TXT", "SALES/PARTS", false, true, "", "15",
       "Invalid value for Record length:\r\nValue must be between 16 and 4108.", IDC_UL_RECLEN},
      {"C:\\TARNDLG\\P.TXT", "SALES/PARTS", false, true, "", "4109",
       "Invalid value for Record length:\r\nValue must be between 16 and 4108.", IDC_UL_RECLEN},
      {"C:\\TARNDLG\\P.TXT", "SALES/PARTS", false, true, "", "abc",
       "Invalid value for Record length:\r\nValue must be between 16 and 4108.", IDC_UL_RECLEN},
  };
  Dialog dialog = NewRequest(IDM_OPTIONS_UPLOAD);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    dialog.Type(IDC_PCFILE, c.PcFile);
    dialog.Type(IDC_HOSTFILE, c.HostFile);
    // A click toggles, so the box is clicked only when its state differs from the row. The
    // description goes off once, at the fourth row, and stays off for the rest.
    if (dialog.Checked(IDC_UL_USE_FDF) != c.Described) dialog.Click(IDC_UL_USE_FDF);
    if (dialog.Checked(IDC_UL_CREATE_FILES) != c.CreateFiles) dialog.Click(IDC_UL_CREATE_FILES);
    // With Create Files on, a description enables the reference file and its absence enables the
    // record length, so no row fills in both.
    if (dialog.Enabled(IDC_UL_REFFILE)) dialog.Type(IDC_UL_REFFILE, c.Reference);
    if (dialog.Enabled(IDC_UL_RECLEN)) dialog.Type(IDC_UL_RECLEN, c.RecordLength);
    ExpectRefusal(dialog, IDC_RUN, c.Text, c.Focus);
  }
}

// Without Create Files neither the reference file nor the record length is
// asked for; an accepted record length is rewritten as plain decimal.
TEST_F(RequestDialogs, UploadChecksThatPass) {
  Dialog dialog = NewRequest(IDM_OPTIONS_UPLOAD);
  dialog.Type(IDC_PCFILE, "C:\\TARNDLG\\P.TXT");
  dialog.Type(IDC_HOSTFILE, "SALES/PARTS");
  dialog.Click(IDC_UL_USE_FDF);  // off
  dialog.Click(IDC_UL_CREATE_FILES);
  dialog.Type(IDC_UL_RECLEN, "0016");
  dialog.Press(IDC_RUN);
  // The run starts: its first message is not one of the dialog's.
  const Box box = AnswerBox();
  // Only the absence of the dialog's own text is checked, because the wording here belongs to the
  // run.
  EXPECT_EQ(std::string::npos, box.Text.find("Record length")) << box.Text;
  dialog.Settle();
  // "0016" is read as decimal 16, the lowest length accepted, and written back without its zeros.
  EXPECT_EQ("16", dialog.Text(IDC_UL_RECLEN));
}

TEST_F(RequestDialogs, DiskOptionsProposeTheDescriptionAndWantAName) {
  Dialog dialog = NewRequest();
  dialog.Type(IDC_PCFILE, "D:\\DATA\\CUST.TXT");
  dialog.Press(IDC_DL_OPTIONS);
  Dialog options = WaitDialog("Disk Output Options");
  ASSERT_TRUE(options.Open());
  // The proposed name is the TO path with its extension replaced: CUST.TXT gives CUST.FDF in the
  // same folder.
  EXPECT_EQ("D:\\DATA\\CUST.FDF", options.Text(IDC_FDF_FILE));
  EXPECT_TRUE(options.Checked(IDC_PCFT_ASCII));
  EXPECT_EQ(IDC_PCFT_ASCII, options.Focus());
  options.Type(IDC_FDF_FILE, "");
  // Type moved the focus to the description field, so its Browse button is the default now.
  EXPECT_EQ(IDC_FDF_BROWSE, options.DefaultButton());
  ExpectRefusal(options, IDOK, "A Description file must be specified.", IDC_FDF_FILE);
  options.Click(IDC_DO_SAVE_FDF);  // off: no name needed
  EXPECT_FALSE(options.Enabled(IDC_FDF_FILE));
  options.Click(IDC_PCFT_DIF);
  options.Press(IDOK);
  // Waits for the window to go, because WaitDialog finds dialogs by caption and could otherwise
  // take the closing one for the reopened one.
  EXPECT_TRUE(WaitFor([&] { return !options.Open(); }));
  // Reopened: the choices are in the request.
  dialog.Settle();
  dialog.Press(IDC_DL_OPTIONS);
  options = WaitDialog("Disk Output Options");
  EXPECT_TRUE(options.Checked(IDC_PCFT_DIF));
  EXPECT_FALSE(options.Checked(IDC_DO_SAVE_FDF));
  options.Press(IDCANCEL);
  EXPECT_TRUE(WaitFor([&] { return !options.Open(); }));
}

// CSV and workbooks among the PC file types; their options open from the
// button beside them, which only a spreadsheet type enables.
TEST_F(RequestDialogs, SpreadsheetTypesAndTheirOptions) {
  Dialog dialog = NewRequest();
  dialog.Type(IDC_PCFILE, "D:\\DATA\\CUST.CSV");
  dialog.Press(IDC_DL_OPTIONS);
  Dialog options = WaitDialog("Disk Output Options");
  ASSERT_TRUE(options.Open());
  EXPECT_FALSE(options.Enabled(IDC_TABLE_OPTIONS));
  options.Click(IDC_PCFT_CSV);
  EXPECT_TRUE(options.Enabled(IDC_TABLE_OPTIONS));
  options.Press(IDC_TABLE_OPTIONS);
  Dialog table = WaitDialog("Spreadsheet File Options");
  ASSERT_TRUE(table.Open());
  // These three are the defaults of a new request; the clicks below change each of them, so the
  // reopened dialog cannot pass by showing defaults.
  EXPECT_TRUE(table.Checked(IDC_TO_HEADING));
  EXPECT_TRUE(table.Checked(IDC_TO_COMMA));
  EXPECT_TRUE(table.Checked(IDC_TO_UTF8_BOM));
  table.Click(IDC_TO_HEADING);
  table.Click(IDC_TO_SEMICOLON);
  table.Click(IDC_TO_ANSI);
  table.Press(IDOK);
  EXPECT_TRUE(WaitFor([&] { return !table.Open(); }));
  // The options dialog has to finish with its button and take input again before it gets its own
  // OK.
  options.Settle();
  options.Press(IDOK);
  EXPECT_TRUE(WaitFor([&] { return !options.Open(); }));
  // Reopened: the type and its options are in the request; a workbook has
  // no separator or character set.
  dialog.Settle();
  dialog.Press(IDC_DL_OPTIONS);
  options = WaitDialog("Disk Output Options");
  EXPECT_TRUE(options.Checked(IDC_PCFT_CSV));
  options.Press(IDC_TABLE_OPTIONS);
  table = WaitDialog("Spreadsheet File Options");
  EXPECT_FALSE(table.Checked(IDC_TO_HEADING));
  // The options dialog was closed with OK as well, so the choices came through both dialogs into
  // the request and back.
  EXPECT_TRUE(table.Checked(IDC_TO_SEMICOLON));
  EXPECT_TRUE(table.Checked(IDC_TO_ANSI));
  table.Press(IDCANCEL);
  EXPECT_TRUE(WaitFor([&] { return !table.Open(); }));
  options.Settle();
  // The type is changed while the options dialog stays open, so the spreadsheet options have to
  // follow the button checked now and not the CSV type in the request.
  options.Click(IDC_PCFT_WORKBOOK);
  options.Press(IDC_TABLE_OPTIONS);
  table = WaitDialog("Spreadsheet File Options");
  EXPECT_TRUE(table.Enabled(IDC_TO_HEADING));
  EXPECT_FALSE(table.Enabled(IDC_TO_SEMICOLON));
  EXPECT_FALSE(table.Enabled(IDC_TO_ANSI));
  table.Press(IDCANCEL);
  EXPECT_TRUE(WaitFor([&] { return !table.Open(); }));
  options.Settle();
  options.Press(IDCANCEL);
  EXPECT_TRUE(WaitFor([&] { return !options.Open(); }));
}

TEST_F(RequestDialogs, UploadOffersTheSpreadsheetTypes) {
  Dialog dialog = NewRequest(IDM_OPTIONS_UPLOAD);
  dialog.Click(IDC_UL_USE_FDF);  // off: the PC file type counts
  EXPECT_TRUE(dialog.Enabled(IDC_PCFT_WORKBOOK));
  EXPECT_FALSE(dialog.Enabled(IDC_TABLE_OPTIONS));
  dialog.Click(IDC_PCFT_WORKBOOK);
  EXPECT_TRUE(dialog.Enabled(IDC_TABLE_OPTIONS));
  // The workbook button is still the one chosen, yet the options button goes off: with a
  // description in use the choice no longer counts.
  dialog.Click(IDC_UL_USE_FDF);  // on: the description tells the type
  EXPECT_FALSE(dialog.Enabled(IDC_PCFT_WORKBOOK));
  EXPECT_FALSE(dialog.Enabled(IDC_TABLE_OPTIONS));
}

TEST_F(RequestDialogs, PrintOptionsPageLength) {
  struct Case {
    const char *Typed;
    bool Accepted;
    const char *Text;
  };
  // The order matters: the check after the loop expects the value of the last accepted row, so a
  // new accepted row belongs above "12x".
  const Case cases[] = {
      {"", false, "A value must be specified for Page length."},
      {"4", false, "Invalid value for Page length:\r\nValue must be between 5 and 127."},
      {"128", false, "Invalid value for Page length:\r\nValue must be between 5 and 127."},
      {"999", false, "Invalid value for Page length:\r\nValue must be between 5 and 127."},
      {"5", true, ""},
      {"127", true, ""},
      {"12x", true, ""},
  };
  Dialog dialog = NewRequest();
  dialog.Click(IDC_DL_PRINTER);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Typed);
    // The dialog is opened anew for each row, since an accepted value closes it.
    dialog.Press(IDC_DL_OPTIONS);
    Dialog options = WaitDialog("Print Output Options");
    ASSERT_TRUE(options.Open());
    options.Type(IDC_PO_PAGE_LENGTH, c.Typed);
    if (c.Accepted) {
      options.Press(IDOK);
      EXPECT_TRUE(WaitFor([&] { return !options.Open(); }));
      dialog.Settle();
      continue;
    }
    ExpectRefusal(options, IDOK, c.Text, IDC_PO_PAGE_LENGTH);
    // A refusal leaves the dialog open, so Cancel ends it and the refused text does not reach the
    // request.
    options.Press(IDCANCEL);
    EXPECT_TRUE(WaitFor([&] { return !options.Open(); }));
    dialog.Settle();
  }
  // The last accepted page length, read as 12.
  dialog.Press(IDC_DL_OPTIONS);
  Dialog options = WaitDialog("Print Output Options");
  EXPECT_EQ("12", options.Text(IDC_PO_PAGE_LENGTH));
  EXPECT_TRUE(options.Checked(IDC_PO_LINE_80));
  options.Press(IDCANCEL);
  EXPECT_TRUE(WaitFor([&] { return !options.Open(); }));
}

TEST_F(RequestDialogs, TransferOptionsSeparatorsFollowTheFormats) {
  // Replaces the settings of SetUp, which works because the program has not been started yet.
  Settings("[Common]\r\nRouterType=Tarnview\r\n[FTS]\r\nSaveSettings=Yes\r\nOptions=1,1,1,2,1,2\r\n");
  CatchHelp();
  Launch();
  Command(IDM_OPTIONS_OPTIONS);
  Dialog options = WaitDialog("File Transfer Options");
  ASSERT_TRUE(options.Open());
  EXPECT_EQ(IDCANCEL, options.Focus());
  // This format has a fixed separator, so the separator buttons go off; HMS below takes one and
  // turns them on again.
  options.Click(IDC_FTO_TIME_USA);
  // Relies on the ids of the time separators following one another from colon to default, as the
  // loop over the date separators does for its own.
  for (int id = IDC_FTO_TIME_SEP_COLON; id <= IDC_FTO_TIME_SEP_DEFAULT; ++id) EXPECT_FALSE(options.Enabled(id)) << id;
  options.Click(IDC_FTO_TIME_HMS);
  EXPECT_TRUE(options.Enabled(IDC_FTO_TIME_SEP_COMMA));
  options.Click(IDC_FTO_DATE_ISO);
  for (int id = IDC_FTO_DATE_SEP_SLASH; id <= IDC_FTO_DATE_SEP_DEFAULT; ++id) EXPECT_FALSE(options.Enabled(id)) << id;
  options.Click(IDC_FTO_DATE_JUL);
  EXPECT_TRUE(options.Enabled(IDC_FTO_DATE_SEP_DASH));
  // F1 in the dialog asks for its help context.
  PostMessageA(options.Control(IDCANCEL), WM_KEYDOWN, VK_F1, 0);
  EXPECT_TRUE(WaitFor([&] { return !HelpShown().empty(); }));
  // The wait only notes a failure and goes on; this stops the test before the first element of an
  // empty list is read.
  ASSERT_FALSE(HelpShown().empty());
  EXPECT_EQ(static_cast<unsigned>(HELP_CONTEXT), HelpShown()[0].Command);
  EXPECT_EQ(600u, HelpShown()[0].Data);
  options.Click(IDC_FTO_DECIMAL_COMMA);
  options.Press(IDOK);
  EXPECT_TRUE(WaitFor([&] { return !options.Open(); }));
  // Ends the program first, so that settings it writes while closing are in the profile too.
  Stop();
  // Against "1,1,1,2,1,2" two numbers have changed: the third, the date format, from 1 to 4 for
  // JUL, and the fifth, the decimal separator, from 1 to 2 for the comma. The time format went to
  // USA and back to HMS, so the first is 1 again.
  EXPECT_EQ("1,1,4,2,2,2", ProfileNow("FTS", "Options"));
}

TEST_F(RequestDialogs, HelpButtonsShowTheContextOfTheirDialog) {
  CatchHelp();
  Dialog dialog = NewRequest();
  dialog.Press(IDC_HELP_BUTTON);
  // Waiting for the count to reach one, then two, then three keeps the requests in the order of
  // the presses, which the checks by index below need.
  EXPECT_TRUE(WaitFor([&] { return HelpShown().size() == 1; }));
  dialog.Settle();
  dialog.Press(IDC_DL_OPTIONS);
  Dialog options = WaitDialog("Disk Output Options");
  options.Press(IDC_HELP_BUTTON);
  EXPECT_TRUE(WaitFor([&] { return HelpShown().size() == 2; }));
  options.Press(IDCANCEL);
  EXPECT_TRUE(WaitFor([&] { return !options.Open(); }));
  dialog.Settle();
  dialog.Press(IDC_CLOSE);
  EXPECT_TRUE(WaitFor([&] { return !dialog.Open(); }));
  // The direction is changed only after the download dialog has closed; Edit then opens the
  // request dialog of the new direction.
  Command(IDM_OPTIONS_UPLOAD);
  Command(IDM_EDIT);
  Dialog upload = WaitDialog(kUploadCaption);
  upload.Press(IDC_HELP_BUTTON);
  EXPECT_TRUE(WaitFor([&] { return HelpShown().size() == 3; }));
  const std::vector<HelpRequest> shown = HelpShown();
  ASSERT_EQ(3u, shown.size());
  // In the order pressed: the download dialog, its disk options, the upload dialog.
  EXPECT_EQ(200u, shown[0].Data);
  EXPECT_EQ(400u, shown[1].Data);
  EXPECT_EQ(300u, shown[2].Data);
  // Closing a request dialog ends the help viewer.
  bool quit = false;
  // Goes through the raw list, because HelpShown() leaves HELP_QUIT out.
  for (const HelpRequest &request : HelpRequests()) quit = quit || request.Command == HELP_QUIT;
  EXPECT_TRUE(quit);
}

// Esc closes every dialog wherever the focus is: a request dialog as its
// Close does, keeping what was typed, the others as their Cancel.
TEST_F(RequestDialogs, EscClosesEveryDialogWhereverTheFocusIs) {
  // Esc with the focus on `id`; the dialog must go.
  auto escape = [](const Dialog &dialog, int id) {
    SCOPED_TRACE(dialog.Caption() + " focus " + std::to_string(id));
    ASSERT_TRUE(dialog.Open());
    dialog.FocusOn(id);
    dialog.Settle();
    dialog.Key(VK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return !dialog.Open(); })) << "Esc left the dialog open";
  };
  Dialog download = NewRequest();
  download.Type(IDC_DESCRIPTION, "Kept by Esc");
  escape(download, IDC_DL_DISK);
  for (int id : {IDC_HOSTFILE, IDC_DESCRIPTION, IDC_DL_WHERE_BROWSE, IDC_RUN, IDC_DL_DISK, IDC_SYSTEM_NAME}) {
    Command(IDM_EDIT);
    download = WaitDialog(kDownloadCaption);
    EXPECT_EQ("Kept by Esc", download.Text(IDC_DESCRIPTION));
    escape(download, id);
  }
  const struct {
    int Device, Focus;
    const char *Caption;
  } options[] = {
      {IDC_DL_DISK, IDC_PCFT_DIF, "Disk Output Options"},
      {IDC_DL_DISK, IDC_FDF_FILE, "Disk Output Options"},
      {IDC_DL_DISK, IDOK, "Disk Output Options"},
      {IDC_DL_PRINTER, IDC_PO_PAGE_LENGTH, "Print Output Options"},
      {IDC_DL_PRINTER, IDC_PO_LINE_132, "Print Output Options"},
  };
  Command(IDM_EDIT);
  download = WaitDialog(kDownloadCaption);
  for (const auto &o : options) {
    download.Click(o.Device);
    download.Press(IDC_DL_OPTIONS);
    escape(WaitDialog(o.Caption), o.Focus);
    download.Settle();
  }
  download.Click(IDC_DL_DISK);
  download.Press(IDC_DL_OPTIONS);
  Dialog disk = WaitDialog("Disk Output Options");
  disk.Click(IDC_PCFT_CSV);
  disk.Press(IDC_TABLE_OPTIONS);
  escape(WaitDialog("Spreadsheet File Options"), IDC_TO_SEMICOLON);
  disk.Settle();
  escape(disk, IDC_TABLE_OPTIONS);
  download.Settle();
  escape(download, IDC_CLOSE);

  Command(IDM_OPTIONS_UPLOAD);
  EXPECT_EQ("Save current changes?", AnswerBox(IDNO).Text);
  Command(IDM_EDIT);
  Dialog upload = WaitDialog(kUploadCaption);
  upload.Type(IDC_HOSTFILE, "SALES/PARTS");
  escape(upload, IDC_RUN);
  for (int id : {IDC_PCFILE, IDC_UL_USE_FDF, IDC_UL_CREATE_FILES, IDC_HELP_BUTTON, IDC_SYSTEM_NAME}) {
    Command(IDM_EDIT);
    upload = WaitDialog(kUploadCaption);
    EXPECT_EQ("SALES/PARTS", upload.Text(IDC_HOSTFILE));
    escape(upload, id);
  }
  for (int id : {IDC_FTO_TIME_HMS, IDC_FTO_USE_ANSI, IDOK}) {
    Command(IDM_OPTIONS_OPTIONS);
    escape(WaitDialog("File Transfer Options"), id);
  }
  Command(IDM_HELP_ABOUT);
  escape(WaitDialog("About Tarnview Transfer"), IDOK);
}

// Tab stops once in each group of radio buttons and the arrows move inside
// it: File Transfer Options has five groups, two check boxes and three
// buttons to Tab through.
TEST_F(RequestDialogs, TabStopsOnceInEachRadioGroup) {
  Settings("[Common]\r\nRouterType=Tarnview\r\n[FTS]\r\nOptions=1,1,1,2,1,2\r\n");  // every group enabled
  Launch();
  Command(IDM_OPTIONS_OPTIONS);
  Dialog options = WaitDialog("File Transfer Options");
  ASSERT_TRUE(options.Open());
  std::vector<int> visited;
  const int start = options.Focus();
  do {
    options.Key(VK_TAB);
    options.Settle();
    visited.push_back(options.Focus());
  } while (visited.back() != start && visited.size() < 50);
  std::string order;
  for (int id : visited) order += std::to_string(id) + " ";
  EXPECT_EQ(10u, visited.size()) << order;
  int radios = 0;
  for (int id : visited) radios += (id >= IDC_FTO_TIME_HMS && id <= IDC_FTO_DECIMAL_DEFAULT) ? 1 : 0;
  EXPECT_EQ(5, radios);
  // The arrows walk the time formats and stop at neither end of the group.
  options.FocusOn(IDC_FTO_TIME_HMS);
  options.Settle();
  options.Key(VK_DOWN);
  options.Settle();
  EXPECT_EQ(IDC_FTO_TIME_ISO, options.Focus());
  EXPECT_TRUE(options.Checked(IDC_FTO_TIME_ISO));  // and chooses it
  options.Key(VK_UP);
  options.Settle();
  options.Key(VK_UP);
  options.Settle();
  EXPECT_EQ(IDC_FTO_TIME_JOB, options.Focus());  // round to the group's last button
  options.Press(IDCANCEL);
  EXPECT_TRUE(WaitFor([&] { return !options.Open(); }));

  // The download dialog's output devices are one stop as well.
  Dialog download = NewRequest();
  download.FocusOn(IDC_DL_ORDERBY_BROWSE);
  download.Settle();
  download.Key(VK_TAB);
  download.Settle();
  const int device = download.Focus();
  EXPECT_TRUE(device >= IDC_DL_DISPLAY && device <= IDC_DL_DISK) << device;
  download.Key(VK_TAB);
  download.Settle();
  EXPECT_EQ(IDC_DL_OPTIONS, download.Focus());
}

// Typing a fourth character into the page length is refused as it is
// typed, so what shows is what is stored.
TEST_F(RequestDialogs, PageLengthTakesThreeCharactersAsTyped) {
  Dialog dialog = NewRequest();
  dialog.Click(IDC_DL_PRINTER);
  dialog.Press(IDC_DL_OPTIONS);
  Dialog options = WaitDialog("Print Output Options");
  ASSERT_TRUE(options.Open());
  options.Type(IDC_PO_PAGE_LENGTH, "");
  options.TypeKeys("1000");
  options.Settle();
  EXPECT_EQ("100", options.Text(IDC_PO_PAGE_LENGTH));
  options.Press(IDOK);
  EXPECT_TRUE(WaitFor([&] { return !options.Open(); }));
  dialog.Settle();
  dialog.Press(IDC_DL_OPTIONS);
  options = WaitDialog("Print Output Options");
  EXPECT_EQ("100", options.Text(IDC_PO_PAGE_LENGTH));
  options.Press(IDCANCEL);
  EXPECT_TRUE(WaitFor([&] { return !options.Open(); }));
}

// Leaving TO gives Run back the default, so Enter runs the request rather
// than opening the TO file dialog.
TEST_F(RequestDialogs, RunIsTheDefaultAgainAfterTo) {
  Dialog dialog = NewRequest();
  dialog.FocusOn(IDC_PCFILE);
  dialog.Settle();
  EXPECT_EQ(IDC_PCFILE_BROWSE, dialog.DefaultButton());
  dialog.FocusOn(IDC_DESCRIPTION);
  dialog.Settle();
  EXPECT_EQ(IDC_RUN, dialog.DefaultButton());
  // Enter now runs: its first refusal is about FROM.
  dialog.Key(VK_RETURN);
  EXPECT_EQ("An AS/400 file must be specified for FROM.", AnswerBox().Text);
  EXPECT_EQ(nullptr, FindWindowOf("#32770", "TO PC File"));
}

TEST_F(RequestDialogs, AboutBox) {
  Launch();
  Command(IDM_HELP_ABOUT);
  Dialog about = WaitDialog("About Tarnview Transfer");
  ASSERT_TRUE(about.Open());
  EXPECT_EQ("Tarnview\x99 Transfer", about.Text(IDC_ABOUT_TITLE));
  EXPECT_EQ("4.10", about.Text(IDC_ABOUT_RELEASE));
  EXPECT_EQ(TARN_VERSION_STRING, about.Text(IDC_ABOUT_VERSION));
  about.Press(IDOK);
  EXPECT_TRUE(WaitFor([&] { return !about.Open(); }));
}

}  // namespace

namespace {

using namespace tarnxfr_test;

// Adds nothing to its base; it gives the tests of the common file dialogs a suite name of their
// own, by which they can be chosen.
class FileDialogs : public RequestDialogs {};

// The common dialogs of the request dialogs: Cancel keeps the field, OK
// puts the chosen path in.
TEST_F(FileDialogs, PcFileOfADownload) {
  Dialog dialog = NewRequest();
  dialog.Type(IDC_PCFILE, "C:\\TARNDLG\\OLD.TXT");
  dialog.Press(IDC_PCFILE_BROWSE);
  // Returns only when the file dialog is gone, so the field below is read after the cancelled
  // choice.
  CancelFile("TO PC File");
  dialog.Settle();
  EXPECT_EQ("C:\\TARNDLG\\OLD.TXT", dialog.Text(IDC_PCFILE));
  EXPECT_EQ(IDC_DL_OPTIONS, dialog.Focus());
  dialog.Press(IDC_PCFILE_BROWSE);
  // This test does not write NEW.TXT: a TO file can be named before it exists.
  ChooseFile("TO PC File", "C:\\TARNDLG\\NEW.TXT");
  dialog.Settle();
  EXPECT_EQ("C:\\TARNDLG\\NEW.TXT", dialog.Text(IDC_PCFILE));
}

TEST_F(FileDialogs, PcFileAndDescriptionOfAnUpload) {
  WriteAll("C:\\TARNDLG\\STOCK.TXT", "A\r\n");
  WriteAll("C:\\TARNDLG\\STOCK.FDF", "PCFDF\r\nPCFT 2\r\nPCFL ITEM 1 7\r\n");
  // Has another type number than STOCK.FDF, 6 against 2, so the type button checked at the end
  // tells which description was read.
  WriteAll("C:\\TARNDLG\\OTHER.FDF", "PCFDF\r\nPCFT 6\r\nPCFL ITEM 1 7\r\n");
  Dialog dialog = NewRequest(IDM_OPTIONS_UPLOAD);
  dialog.Press(IDC_PCFILE_BROWSE);
  CancelFile("FROM PC File");
  dialog.Settle();
  EXPECT_EQ("", dialog.Text(IDC_PCFILE));
  dialog.Press(IDC_PCFILE_BROWSE);
  ChooseFile("FROM PC File", "C:\\TARNDLG\\STOCK.TXT");
  dialog.Settle();
  EXPECT_EQ("C:\\TARNDLG\\STOCK.TXT", dialog.Text(IDC_PCFILE));
  // Only the PC file was chosen; a path from the file dialog brings in the description beside it,
  // as a typed one does.
  EXPECT_EQ("C:\\TARNDLG\\STOCK.FDF", dialog.Text(IDC_FDF_FILE));
  EXPECT_TRUE(dialog.Checked(IDC_PCFT_DOS_RANDOM));
  dialog.Press(IDC_FDF_BROWSE);
  CancelFile("Use PC File Description");
  dialog.Settle();
  EXPECT_EQ("C:\\TARNDLG\\STOCK.FDF", dialog.Text(IDC_FDF_FILE));
  dialog.Press(IDC_FDF_BROWSE);
  ChooseFile("Use PC File Description", "C:\\TARNDLG\\OTHER.FDF");
  dialog.Settle();
  EXPECT_EQ("C:\\TARNDLG\\OTHER.FDF", dialog.Text(IDC_FDF_FILE));
  // The type follows the description chosen by hand, although STOCK.FDF still lies beside the PC
  // file.
  EXPECT_TRUE(dialog.Checked(IDC_PCFT_NO_CONVERSION));
}

// "No" to "Save current changes?" and then Cancel in the Open dialog: the
// changes are still there and still unsaved, so closing asks again.
TEST_F(FileDialogs, CancelledOpenKeepsTheChangesUnsaved) {
  Dialog dialog = NewRequest();
  dialog.Type(IDC_DESCRIPTION, "Not saved yet");
  dialog.Press(IDC_CLOSE);
  EXPECT_TRUE(WaitFor([&] { return !dialog.Open(); }));
  Command(IDM_FILE_OPEN);
  EXPECT_EQ("Save current changes?", AnswerBox(IDNO).Text);
  CancelFile("Open Transfer Request File");
  Command(IDM_EDIT);
  dialog = WaitDialog(kDownloadCaption);
  EXPECT_EQ("Not saved yet", dialog.Text(IDC_DESCRIPTION));
  dialog.Press(IDC_CLOSE);
  EXPECT_TRUE(WaitFor([&] { return !dialog.Open(); }));
  PostMessageA(main_, WM_CLOSE, 0, 0);
  EXPECT_EQ("Save current changes?", AnswerBox(IDCANCEL).Text);
  DWORD_PTR ignored;
  SendMessageTimeoutA(main_, WM_NULL, 0, 0, SMTO_NORMAL, kWaitLimit, &ignored);
  EXPECT_TRUE(IsWindow(main_)) << "Cancel did not keep the program";
}

TEST_F(FileDialogs, OpenRequestCancelled) {
  Launch();
  Command(IDM_FILE_OPEN);
  CancelFile("Open Transfer Request File");
  EXPECT_EQ("Tarnview Transfer - (untitled)", TextOf(main_));
  // Cancel must not go on to open a request dialog.
  EXPECT_EQ(nullptr, FindWindowOf("#32770", kDownloadCaption));
}

}  // namespace

namespace {

using namespace tarnxfr_test;

// F1 in the main window gives the help contents, in its menus the context
// of the program (3 while no dialog is open).
TEST_F(RequestDialogs, F1InTheMainWindowAndItsMenus) {
  CatchHelp();
  Launch();
  PostMessageA(main_, WM_KEYDOWN, VK_F1, 0);
  EXPECT_TRUE(WaitFor([&] { return HelpShown().size() == 1; }));
  // Opens the menu with the mnemonic F, as Alt+F does. Posted, because a menu runs its own message
  // loop and a sent message would not return while the menu is open.
  PostMessageA(main_, WM_SYSCOMMAND, SC_KEYMENU, 'f');
  // Gives the menu time to open; an F1 that came earlier would count as one in the main window and
  // ask for the contents again.
  PumpFor(300);
  PostMessageA(main_, WM_KEYDOWN, VK_F1, 0);
  EXPECT_TRUE(WaitFor([&] { return HelpShown().size() == 2; }));
  // Closes the menu, so that the program is out of the menu loop when TearDown asks it to end.
  SendMessageA(main_, WM_CANCELMODE, 0, 0);
  const std::vector<HelpRequest> shown = HelpShown();
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ(static_cast<unsigned>(HELP_CONTENTS), shown[0].Command);
  EXPECT_EQ(static_cast<unsigned>(HELP_CONTEXT), shown[1].Command);
  EXPECT_EQ(3u, shown[1].Data);
}

}  // namespace

namespace {

using namespace tarnxfr_test;

// A BASIC sequential upload is refused while a separator is a comma; the
// PC's default decimal separator is no comma of the request.
TEST_F(RequestDialogs, BasicSequentialRefusesCommaSeparators) {
  const struct {
    const char *Options;
    bool Refused;
  } cases[] = {
      {"1,1,1,2,2,2", true},   // decimal comma
      {"1,3,1,2,1,2", true},   // time separator comma
      {"1,1,1,4,1,2", true},   // date separator comma
      {"1,1,1,2,3,2", false},  // decimal: the PC's default
  };
  WriteAll("C:\\TARNDLG\\P.TXT", "A\r\n");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Options);
    Settings(std::string("[Common]\r\nRouterType=Tarnview\r\n[FTS]\r\nOptions=") + c.Options + "\r\n");
    Dialog dialog = NewRequest(IDM_OPTIONS_UPLOAD);
    dialog.Type(IDC_PCFILE, "C:\\TARNDLG\\P.TXT");
    dialog.Type(IDC_HOSTFILE, "SALES/PARTS");
    dialog.Click(IDC_UL_USE_FDF);  // off
    dialog.Click(IDC_PCFT_BASIC_SEQUENTIAL);
    dialog.Press(IDC_RUN);
    const char kRefusal[] =
        "Commas are not allowed as date, time, or decimal separators when transferring BASIC Sequential files.";
    if (c.Refused) {
      EXPECT_EQ(kRefusal, AnswerBox().Text);
    } else {
      // The run starts; whatever it says, it is not the refusal.
      ASSERT_TRUE(WaitFor(
          [&] { return FindBox() || FindWindowOf("#32770", "File Transfer Progress - PC to AS/400 (Upload)"); }));
      if (FindBox()) {
        EXPECT_NE(kRefusal, AnswerBox().Text);
      }
    }
    Stop();
  }
}

}  // namespace
