// The host browsers of TARNXFR.EXE under Wine against the demonstration
// host the test fixture started: libraries, files and members picked into
// the download and upload dialogs, the create boxes an upload's TO name
// sets, and a request whose clauses were written in the field browser,
// run to a PC file.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "host_session.h"
#include "resource_ids.h"

namespace {

using namespace tarnxfr_test;

const char kUploadCaption[] = "Personal Computer To AS/400 (Upload)";
const char kFilesCaption[] = "Browse AS/400 Files";
const char kFieldsCaption[] = "Browse Database Fields";

using List = std::vector<std::string>;

class HostBrowsing : public HostSession {
 protected:
  Dialog NewRequest(WORD direction) {
    Launch();
    Command(direction);
    Command(IDM_FILE_NEW);
    return WaitDialog(direction == IDM_OPTIONS_DOWNLOAD ? kDownloadCaption : kUploadCaption);
  }

  // Presses a button and expects a message box with `text`; the browser stays.
  void ExpectBox(const Dialog &browser, int button, const std::string &text) {
    browser.Press(button);
    EXPECT_EQ(text, AnswerBox().Text.substr(0, text.size()));
    browser.Settle();
    EXPECT_TRUE(Listed(browser, IDC_BF_ROWS));
    EXPECT_TRUE(browser.Open());
  }

  // Types into the clause edit at its selection, as the keyboard does.
  static void TypeAtCaret(const Dialog &fields, const char *text) {
    SendMessageA(fields.Control(IDC_FC_CLAUSE), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
  }
  static bool Shows(const Dialog &dialog, int id) { return IsWindowVisible(dialog.Control(id)) != FALSE; }
};

TEST_F(HostBrowsing, FromIsPickedFromLibrariesFilesAndMembers) {
  CatchHelp();
  Dialog download = NewRequest(IDM_OPTIONS_DOWNLOAD);
  ASSERT_TRUE(download.Open());
  Dialog files = OpenBrowser(download, IDC_DL_HOSTFILE_BROWSE, kFilesCaption, IDC_BF_ROWS);
  ASSERT_TRUE(files.Open());
  EXPECT_EQ("FRO&M:", files.Text(IDC_BF_LABEL));
  EXPECT_EQ("LIBRARY\tTEXT", Heading(files, IDC_BF_HEADINGS));
  EXPECT_EQ((List{"ARCHIVE", "DEMO", "QGPL", "SALES", "*USRLIBL", "*LIBL"}), Names(files, IDC_BF_ROWS));
  EXPECT_EQ("SALES\tSales and customers", Row(files, IDC_BF_ROWS, 3));
  EXPECT_EQ("*USRLIBL\tUser portion of AS/400 job's library list", Row(files, IDC_BF_ROWS, 4));
  EXPECT_EQ(IDC_BF_ROWS, files.Focus());
  files.Press(IDC_HELP_BUTTON);
  EXPECT_TRUE(WaitFor([&] { return !HelpShown().empty(); }));
  if (!HelpShown().empty()) {
    EXPECT_EQ(static_cast<DWORD>(IDC_DL_HOSTFILE_BROWSE), HelpShown()[0].Data);
  }

  // A library, double-clicked: its files.
  ASSERT_TRUE(Pick(files, IDC_BF_ROWS, "SALES", true));
  EXPECT_TRUE(Listed(files, IDC_BF_ROWS));
  EXPECT_EQ("SALES/", files.Text(IDC_BF_NAME));
  EXPECT_EQ("FILE\tTYPE\tRCDLEN\tTEXT", Heading(files, IDC_BF_HEADINGS));
  EXPECT_EQ((List{"SALES/CUSTOMER", "SALES/ORDERS", "SALES/PRICES"}), Names(files, IDC_BF_ROWS));
  EXPECT_EQ("SALES/ORDERS\tDATA\t    29\tOrders by year", Row(files, IDC_BF_ROWS, 1));

  // OK on a file of several members lists them and stays; one member is taken.
  ASSERT_TRUE(Pick(files, IDC_BF_ROWS, "SALES/ORDERS"));
  EXPECT_EQ("SALES/ORDERS", files.Text(IDC_BF_NAME));
  files.Press(IDOK);
  EXPECT_TRUE(Listed(files, IDC_BF_ROWS));
  ASSERT_TRUE(files.Open());
  EXPECT_EQ((List{"SALES/ORDERS(EMPTY)", "SALES/ORDERS(Y2022)", "SALES/ORDERS(Y2023)", "SALES/ORDERS(Y2024)"}),
            Names(files, IDC_BF_ROWS));
  EXPECT_EQ("SALES/ORDERS(Y2023)\t       120\tOrders of 2023", Row(files, IDC_BF_ROWS, 2));
  ASSERT_TRUE(Pick(files, IDC_BF_ROWS, "SALES/ORDERS(Y2023)"));
  CloseWith(files, IDOK);
  EXPECT_EQ("SALES/ORDERS(Y2023)", download.Text(IDC_HOSTFILE));

  // Esc from the name leaves the browser as Cancel does.
  files = OpenBrowser(download, IDC_DL_HOSTFILE_BROWSE, kFilesCaption, IDC_BF_ROWS);
  files.FocusOn(IDC_BF_NAME);
  files.Settle();
  files.Key(VK_ESCAPE);
  EXPECT_TRUE(WaitFor([&] { return !files.Open(); })) << "Esc left the browser open";
  download.Settle();
  EXPECT_EQ("SALES/ORDERS(Y2023)", download.Text(IDC_HOSTFILE));

  // The last name of a list is browsed and replaced; Cancel keeps FROM.
  download.Type(IDC_HOSTFILE, "SALES/ORDERS(Y2023), DEMO/");
  files = OpenBrowser(download, IDC_DL_HOSTFILE_BROWSE, kFilesCaption, IDC_BF_ROWS);
  EXPECT_EQ((List{"DEMO/BIG", "DEMO/TYPES"}), Names(files, IDC_BF_ROWS));
  ASSERT_TRUE(Pick(files, IDC_BF_ROWS, "DEMO/TYPES"));
  EXPECT_EQ("SALES/ORDERS(Y2023), DEMO/TYPES", files.Text(IDC_BF_NAME));
  CloseWith(files, IDCANCEL);
  EXPECT_EQ("SALES/ORDERS(Y2023), DEMO/", download.Text(IDC_HOSTFILE));

  // An empty library, a file without members, a host error: each said
  // once, the browser stays usable.
  download.Type(IDC_HOSTFILE, "ARCHIVE/");
  download.Press(IDC_DL_HOSTFILE_BROWSE);
  EXPECT_EQ("AS/400 library contains no files.", AnswerBox().Text);
  files = WaitDialog(kFilesCaption);
  files.Type(IDC_BF_NAME, "SALES/PRICES");
  ExpectBox(files, IDC_BF_BROWSE, "AS/400 file contains no members.");
  ExpectBox(files, IDOK, "AS/400 file contains no members.");
  files.Type(IDC_BF_NAME, "NOLIB/");
  ExpectBox(files, IDC_BF_BROWSE, "IWS9811");
  EXPECT_EQ(nullptr, FindBox());
  EXPECT_EQ(IDC_BF_NAME, files.Focus());
  files.Type(IDC_BF_NAME, "");
  ExpectBox(files, IDOK, "A file name must be specified.");
  files.Type(IDC_BF_NAME, "Q*");
  files.Press(IDC_BF_BROWSE);
  EXPECT_TRUE(Listed(files, IDC_BF_ROWS));
  EXPECT_EQ((List{"QGPL", "*USRLIBL", "*LIBL"}), Names(files, IDC_BF_ROWS));
  CloseWith(files, IDOK);  // a library is taken as it is
  EXPECT_EQ("Q*", download.Text(IDC_HOSTFILE));
  CloseWith(download, IDC_CLOSE);
}

TEST_F(HostBrowsing, UploadNamesSetTheCreateBoxes) {
  Dialog upload = NewRequest(IDM_OPTIONS_UPLOAD);
  ASSERT_TRUE(upload.Open());
  const struct {
    const char *Typed;
    const char *Shown;  // the message at the start, "" for none
    bool CreateFiles, CreateMembers;
  } cases[] = {
      {"SALES/PRICES", "AS/400 file contains no members.", false, true},
      {"SALES/NEWFILE", "IWS9812", true, true},
      {"SALES/CUSTOMER(NEWMBR)", "IWS9813", false, true},
      {"SALES/CUSTOMER", "", false, false},  // its one member
  };
  for (const auto &c : cases) {
    upload.Type(IDC_HOSTFILE, c.Typed);
    upload.Press(IDC_UL_HOSTFILE_BROWSE);
    if (*c.Shown) {
      EXPECT_EQ(c.Shown, AnswerBox().Text.substr(0, std::strlen(c.Shown))) << c.Typed;
    }
    Dialog files = WaitDialog(kFilesCaption);
    EXPECT_EQ("&TO:", files.Text(IDC_BF_LABEL));
    EXPECT_TRUE(Listed(files, IDC_BF_ROWS));
    CloseWith(files, IDOK);
    upload.Settle();
    EXPECT_EQ(c.Typed, upload.Text(IDC_HOSTFILE));
    EXPECT_EQ(c.CreateFiles, upload.Checked(IDC_UL_CREATE_FILES)) << c.Typed;
    EXPECT_EQ(c.CreateMembers, upload.Checked(IDC_UL_CREATE_MEMBERS)) << c.Typed;
  }

  // A new file needs its library.
  upload.Type(IDC_HOSTFILE, "NEWFILE");
  upload.Press(IDC_UL_HOSTFILE_BROWSE);
  EXPECT_EQ("IWS9812", AnswerBox().Text.substr(0, 7));
  Dialog files = WaitDialog(kFilesCaption);
  ExpectBox(files, IDOK, "A library name must be specified.");
  CloseWith(files, IDCANCEL);

  // The reference file: a member's row gives its file.
  upload.Click(IDC_UL_CREATE_FILES);
  ASSERT_TRUE(upload.Enabled(IDC_UL_REFFILE_BROWSE));
  files = OpenBrowser(upload, IDC_UL_REFFILE_BROWSE, kFilesCaption, IDC_BF_ROWS);
  EXPECT_EQ("Fiel&d reference filename:", files.Text(IDC_BF_LABEL));
  ASSERT_TRUE(Pick(files, IDC_BF_ROWS, "SALES", true));
  EXPECT_TRUE(Listed(files, IDC_BF_ROWS));
  ASSERT_TRUE(Pick(files, IDC_BF_ROWS, "SALES/ORDERS", true));
  EXPECT_TRUE(Listed(files, IDC_BF_ROWS));
  ASSERT_TRUE(Pick(files, IDC_BF_ROWS, "SALES/ORDERS(Y2022)"));
  EXPECT_EQ("SALES/ORDERS", files.Text(IDC_BF_NAME));
  CloseWith(files, IDOK);
  EXPECT_EQ("SALES/ORDERS", upload.Text(IDC_UL_REFFILE));
  CloseWith(upload, IDC_CLOSE);
}

// The field browser of JOIN BY lists the fields of both FROM files and
// shows only its own tools.
// With several files in FROM each field is named with its file, so that
// a field both files have can be joined on; the builder's JOIN BY runs.
TEST_F(HostBrowsing, FieldsOfSeveralFiles) {
  DeleteFileA(Path("JOINED.TXT").c_str());
  Dialog download = NewRequest(IDM_OPTIONS_DOWNLOAD);
  download.Type(IDC_HOSTFILE, "SALES/CUSTOMER, SALES/ORDERS");
  Dialog fields = OpenBrowser(download, IDC_DL_JOINBY_BROWSE, kFieldsCaption, IDC_FC_FIELDS);
  ASSERT_TRUE(fields.Open());
  EXPECT_EQ("&JOIN BY:", fields.Text(IDC_FC_LABEL));
  EXPECT_EQ("FIELD\tTYPE\tLENGTH\tDIGITS\tDECIMALS\tNULLS\tTEXT", Row(fields, IDC_FC_HEADINGS, 0));
  EXPECT_EQ((List{"CUSTOMER.CUSTNO", "CUSTOMER.NAME", "CUSTOMER.CITY", "CUSTOMER.COUNTRY", "CUSTOMER.BALANCE",
                  "CUSTOMER.SINCE", "ORDERS.ORDNO", "ORDERS.CUSTNO", "ORDERS.ORDDATE", "ORDERS.AMOUNT", "ORDERS.QTY"}),
            Names(fields, IDC_FC_FIELDS));
  EXPECT_EQ("CUSTOMER.BALANCE\tPACKED\t      6\t    11\t          2\tNO\tBalance", Row(fields, IDC_FC_FIELDS, 4));
  EXPECT_TRUE(Shows(fields, IDC_FC_EQ));
  EXPECT_TRUE(Shows(fields, IDC_FC_AND));
  for (int id : {IDC_FC_OR, IDC_FC_COUNT, IDC_FC_COMMA, IDC_FC_SUBSTR, IDC_FC_STRING})
    EXPECT_FALSE(Shows(fields, id)) << id;
  // The columns are as wide as what they hold: the rows, wider than the
  // list, scroll sideways.
  HWND rows = fields.Control(IDC_FC_FIELDS);
  RECT client;
  GetClientRect(rows, &client);
  EXPECT_TRUE(GetWindowLongA(rows, GWL_STYLE) & WS_HSCROLL);
  EXPECT_GT(SendMessageA(rows, LB_GETHORIZONTALEXTENT, 0, 0), client.right);
  ASSERT_TRUE(Pick(fields, IDC_FC_FIELDS, "CUSTOMER.CUSTNO"));
  fields.Click(IDC_FC_EQ);
  ASSERT_TRUE(Pick(fields, IDC_FC_FIELDS, "ORDERS.CUSTNO"));
  EXPECT_EQ("CUSTOMER.CUSTNO = ORDERS.CUSTNO", fields.Text(IDC_FC_CLAUSE));
  CloseWith(fields, IDOK);
  EXPECT_EQ("CUSTOMER.CUSTNO = ORDERS.CUSTNO", download.Text(IDC_DL_JOINBY));
  download.Type(IDC_DL_SELECT, "ORDNO, NAME");
  download.Click(IDC_DL_DISK);
  download.Type(IDC_PCFILE, Path("JOINED.TXT"));
  RunToFileReceived(download);
  EXPECT_FALSE(ReadAll(Path("JOINED.TXT")).empty());

  // Esc leaves the browser as Cancel does, from the clause, the list or a button.
  for (int focus : {IDC_FC_CLAUSE, IDC_FC_FIELDS, IDC_FC_EQ}) {
    fields = OpenBrowser(download, IDC_DL_JOINBY_BROWSE, kFieldsCaption, IDC_FC_FIELDS);
    ASSERT_TRUE(fields.Open());
    fields.Click(IDC_FC_AND);
    fields.FocusOn(focus);
    fields.Settle();
    fields.Key(VK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return !fields.Open(); })) << "Esc left the browser open, focus " << focus;
    download.Settle();
    EXPECT_EQ("CUSTOMER.CUSTNO = ORDERS.CUSTNO", download.Text(IDC_DL_JOINBY));
  }

  // A clause at the length JOIN BY takes (1184) gets no more.
  const std::string joinBy = "CUSTOMER.CUSTNO" + std::string(1165, ' ');
  download.Type(IDC_DL_JOINBY, joinBy);
  fields = OpenBrowser(download, IDC_DL_JOINBY_BROWSE, kFieldsCaption, IDC_FC_FIELDS);
  ASSERT_TRUE(fields.Open());
  SendMessageA(fields.Control(IDC_FC_CLAUSE), EM_SETSEL, joinBy.size(), joinBy.size());
  fields.Click(IDC_FC_EQ);
  EXPECT_EQ(joinBy + " = ", fields.Text(IDC_FC_CLAUSE));  // 1183 characters; one more would not fit
  fields.Click(IDC_FC_EQ);
  EXPECT_EQ(joinBy + " = ", fields.Text(IDC_FC_CLAUSE));
  CloseWith(fields, IDOK);
  EXPECT_EQ(joinBy + " = ", download.Text(IDC_DL_JOINBY));
  CloseWith(download, IDC_CLOSE);
}

// SELECT, WHERE and ORDER BY written with the field browser; the request
// then runs and the PC file holds what the clauses asked for.
TEST_F(HostBrowsing, ClausesWrittenInTheBuilderRun) {
  DeleteFileA(Path("BUILT.TXT").c_str());
  Dialog download = NewRequest(IDM_OPTIONS_DOWNLOAD);
  download.Type(IDC_HOSTFILE, "SALES/CUSTOMER");

  Dialog fields = OpenBrowser(download, IDC_DL_SELECT_BROWSE, kFieldsCaption, IDC_FC_FIELDS);
  ASSERT_TRUE(fields.Open());
  EXPECT_EQ("*", fields.Text(IDC_FC_CLAUSE));
  for (const char *name : {"CUSTNO", "NAME"}) {
    ASSERT_TRUE(Pick(fields, IDC_FC_FIELDS, name));
    fields.Click(IDC_FC_COMMA);
  }
  ASSERT_TRUE(Pick(fields, IDC_FC_FIELDS, "COUNTRY"));
  EXPECT_EQ("CUSTNO, NAME, COUNTRY", fields.Text(IDC_FC_CLAUSE));
  CloseWith(fields, IDOK);
  EXPECT_EQ("CUSTNO, NAME, COUNTRY", download.Text(IDC_DL_SELECT));

  fields = OpenBrowser(download, IDC_DL_WHERE_BROWSE, kFieldsCaption, IDC_FC_FIELDS);
  ASSERT_TRUE(fields.Open());
  EXPECT_EQ("&WHERE:", fields.Text(IDC_FC_LABEL));
  for (int id : {IDC_FC_IS_NULL, IDC_FC_CURRENT_DATE, IDC_FC_VALUE, IDC_FC_SUBSTR, IDC_FC_LIKE})
    EXPECT_TRUE(Shows(fields, id)) << id;  // the demonstration host accepts OPTIONS
  EXPECT_FALSE(Shows(fields, IDC_FC_COUNT));
  EXPECT_FALSE(fields.Enabled(IDC_FC_SUBSTR));
  ASSERT_TRUE(Pick(fields, IDC_FC_FIELDS, "COUNTRY"));
  EXPECT_TRUE(fields.Enabled(IDC_FC_SUBSTR));
  EXPECT_EQ("1", fields.Text(IDC_FC_POSITION));
  EXPECT_EQ("2", fields.Text(IDC_FC_LENGTH));
  fields.Click(IDC_FC_EQ);
  fields.Click(IDC_FC_STRING);
  TypeAtCaret(fields, "US");
  fields.Click(IDC_FC_AND);
  ASSERT_TRUE(Pick(fields, IDC_FC_FIELDS, "NAME"));
  EXPECT_EQ("30", fields.Text(IDC_FC_LENGTH));
  SetWindowTextA(fields.Control(IDC_FC_POSITION), "31");
  fields.Press(IDC_FC_SUBSTR);
  EXPECT_EQ("Invalid substring position.", AnswerBox().Text);
  fields.Settle();
  EXPECT_EQ(IDC_FC_POSITION, fields.Focus());
  SetWindowTextA(fields.Control(IDC_FC_POSITION), "1");
  SetWindowTextA(fields.Control(IDC_FC_LENGTH), "1");
  fields.Click(IDC_FC_SUBSTR);
  fields.Click(IDC_FC_NE);
  fields.Click(IDC_FC_STRING);
  TypeAtCaret(fields, "Z");
  fields.Click(IDC_FC_AND);
  ASSERT_TRUE(Pick(fields, IDC_FC_FIELDS, "BALANCE"));
  EXPECT_FALSE(fields.Enabled(IDC_FC_SUBSTR));  // not a character field
  EXPECT_EQ("", fields.Text(IDC_FC_LENGTH));
  fields.Click(IDC_FC_GT);
  TypeAtCaret(fields, "0");
  const std::string where = "COUNTRY = 'US' AND SUBSTR(NAME 1 1) <> 'Z' AND BALANCE > 0";
  EXPECT_EQ(where, fields.Text(IDC_FC_CLAUSE));
  CloseWith(fields, IDOK);
  EXPECT_EQ(where, download.Text(IDC_DL_WHERE));

  fields = OpenBrowser(download, IDC_DL_ORDERBY_BROWSE, kFieldsCaption, IDC_FC_FIELDS);
  ASSERT_TRUE(fields.Open());
  EXPECT_EQ("ORDER BY:", fields.Text(IDC_FC_LABEL));  // Alt+O is OK's
  EXPECT_TRUE(fields.Checked(IDC_FC_ASCENDING));
  ASSERT_TRUE(Pick(fields, IDC_FC_FIELDS, "CUSTNO"));
  fields.Click(IDC_FC_DESCENDING);
  CloseWith(fields, IDOK);
  EXPECT_EQ("CUSTNO DESC", download.Text(IDC_DL_ORDERBY));

  download.Click(IDC_DL_DISK);
  download.Type(IDC_PCFILE, Path("BUILT.TXT"));
  RunToFileReceived(download);
  CloseWith(download, IDC_CLOSE);

  // Each line: CUSTNO, NAME (30) and COUNTRY; customers of the US whose
  // names do not begin with Z, highest number first.
  std::istringstream lines(ReadAll(Path("BUILT.TXT")));
  std::string line;
  int previous = 1 << 30, count = 0;
  while (std::getline(lines, line) && line != "\x1a") {
    ASSERT_GE(line.size(), 10u) << line;
    const int number = std::atoi(line.substr(0, 7).c_str());
    EXPECT_LT(number, previous) << line;
    previous = number;
    EXPECT_EQ("US", line.substr(line.find_last_not_of(" \r") - 1, 2)) << line;
    EXPECT_NE('Z', line[line.find_first_not_of(' ', 7)]) << line;
    ++count;
  }
  EXPECT_GT(count, 0);
}

// A host that refuses OPTIONS: WHERE has no functions, CURRENT, CHAR or
// null tests, and its fields still come.
class PlainHostBrowsing : public HostBrowsing {
 protected:
  std::string PortFile() const override { return tests_ + "\\dialogs_host_plain\\port"; }
};

TEST_F(PlainHostBrowsing, WhereWithoutTheOptionsTools) {
  Dialog download = NewRequest(IDM_OPTIONS_DOWNLOAD);
  download.Type(IDC_HOSTFILE, "DEMO/TYPES");
  Dialog fields = OpenBrowser(download, IDC_DL_WHERE_BROWSE, kFieldsCaption, IDC_FC_FIELDS);
  ASSERT_TRUE(fields.Open());
  EXPECT_EQ((List{"CHR", "VCHR", "HEXF", "BIN2", "BIN4", "ZON", "PCK", "BIG", "DAT", "TIM", "TMS"}),
            Names(fields, IDC_FC_FIELDS));
  for (int id : {IDC_FC_VALUE, IDC_FC_CURRENT_DATE, IDC_FC_DIGITS, IDC_FC_CHAR_USA, IDC_FC_YEAR, IDC_FC_IS_NULL})
    EXPECT_FALSE(Shows(fields, id)) << id;
  for (int id : {IDC_FC_SUBSTR, IDC_FC_LIKE, IDC_FC_EQ, IDC_FC_STRING, IDC_FC_PLUS, IDC_FC_OR})
    EXPECT_TRUE(Shows(fields, id)) << id;
  CloseWith(fields, IDCANCEL);
  CloseWith(download, IDC_CLOSE);
}

// A library of 3,000 files: every one is listed, in order, and the list
// answers picking at its far end.
class BulkHostBrowsing : public HostBrowsing {
 protected:
  std::string PortFile() const override { return tests_ + "\\dialogs_host_bulk\\port"; }
};

TEST_F(BulkHostBrowsing, ThousandsOfFilesAreListed) {
  Dialog download = NewRequest(IDM_OPTIONS_DOWNLOAD);
  download.Type(IDC_HOSTFILE, "BULK/");
  Dialog files = OpenBrowser(download, IDC_DL_HOSTFILE_BROWSE, kFilesCaption, IDC_BF_ROWS);
  ASSERT_TRUE(files.Open());
  const List names = Names(files, IDC_BF_ROWS);
  ASSERT_EQ(3000u, names.size());
  EXPECT_EQ("BULK/F0001", names.front());
  EXPECT_EQ("BULK/F3000", names.back());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ("BULK/F2999\tDATA\t     5\tFile 2999", Row(files, IDC_BF_ROWS, 2998));
  ASSERT_TRUE(Pick(files, IDC_BF_ROWS, "BULK/F2999"));
  EXPECT_EQ("BULK/F2999", files.Text(IDC_BF_NAME));
  CloseWith(files, IDCANCEL);
  EXPECT_EQ("BULK/", download.Text(IDC_HOSTFILE));
  CloseWith(download, IDC_CLOSE);
}

}  // namespace
