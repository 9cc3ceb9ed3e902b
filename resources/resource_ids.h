/* Resource names and numbers shared by TARNXFR and its language library
   TARNXFRR: resource names, control ids of every dialog template, menu
   command numbers and the string numbers the program asks for by meaning.
   Included by the resource scripts (RC_INVOKED) and by the program's C/C++
   code. */
#ifndef TARN_RESOURCES_RESOURCE_IDS_H
#define TARN_RESOURCES_RESOURCE_IDS_H

/* ------------------------------------------------------------------------
   Resource names. The scripts use them as bare names; the program passes
   these strings to LoadMenu, LoadAccelerators, LoadIcon and DialogBox.
   Name lookup is case-insensitive, so "TARNXFRMenu" finds TARNXFRMENU. */
#ifndef RC_INVOKED
#define TARN_ICON_NAME             "BASEICON"
#define TARN_MENU_NAME             "TARNXFRMenu"
#define TARN_ACCEL_NAME            "TARNXFRAcc"
#define IDDT_ABOUTBOX              "IDDT_ABOUTBOX"
#define IDDT_DOWNLOAD              "IDDT_DOWNLOAD"
#define IDDT_UPLOAD                "IDDT_UPLOAD"
#define IDDT_BROWSE_FILES          "IDDT_BROWSE_FILES"
#define IDDT_FIELD_CRITERIA        "IDDT_FIELD_CRITERIA"
#define IDDT_DISK_OPTIONS          "IDDT_DISK_OPTIONS"
#define IDDT_PRINT_OPTIONS         "IDDT_PRINT_OPTIONS"
#define IDDT_TABLE_OPTIONS         "IDDT_TABLE_OPTIONS"
#define IDDT_FILE_TRANSFER_OPTIONS "IDDT_FILE_TRANSFER_OPTIONS"
#define IDDT_DISPLAY_OUTPUT        "IDDT_DISPLAY_OUTPUT"
#define IDDT_STATS                 "IDDT_STATS"
/* Language library file and help file, filled with the Language setting. */
#define TARN_LANGUAGE_LIBRARY_FORMAT "TARNXFRR.%s"
#define TARN_HELP_FILE_FORMAT        "TARNXFRH.%s"
/* Window class of the progress gauge. */
#define TARN_GAUGE_CLASS "zYzGauge"
#endif

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

/* ------------------------------------------------------------------------
   Menu "TARNXFRMENU" and the commands of the main window. */
#define IDM_FILE_NEW         100
#define IDM_FILE_OPEN        101
#define IDM_FILE_SAVE        102
#define IDM_FILE_SAVE_AS     103
#define IDM_FILE_EXIT        105
#define IDM_READ_REQUEST     106 /* posted: read CurrentRequestPath */
#define IDM_FILE_RECENT_MARK 107 /* inactive item; recent files go before it */
#define IDM_RECENT_FIRST     110 /* recent-file items 110 to 113 */
#define IDM_RECENT_LAST      113
#define IDM_EDIT             200
#define IDM_START_TRANSFER   300 /* posted in batch mode */
#define IDM_OPTIONS_DOWNLOAD 400
#define IDM_OPTIONS_UPLOAD   401
#define IDM_OPTIONS_OPTIONS  450
#define IDM_HELP_CONTENTS    500 /* also the F1 accelerator */
#define IDM_HELP_SEARCH      501
#define IDM_HELP_HOW_TO_USE  504
#define IDM_HELP_ABOUT       506

/* ------------------------------------------------------------------------
   Controls used by several dialogs. */
#define IDC_HELP_BUTTON 1002 /* "&Help" (upload: "He&lp") in every dialog that has one */
#define IDC_STATUS      810  /* status line of IDDT_STATS and IDDT_DISPLAY_OUTPUT */

/* IDDT_ABOUTBOX */
#define IDC_ABOUT_RELEASE 1001
#define IDC_ABOUT_VERSION 1003 /* the suite's version number */
#define IDC_ABOUT_TITLE   1004
#define IDC_ABOUT_ICON    1005

/* IDDT_DOWNLOAD and IDDT_UPLOAD: controls both request dialogs share. */
#define IDC_HOSTFILE_LABEL 100 /* "FRO&M:" (download), "&TO:" (upload) */
#define IDC_HOSTFILE       101 /* HostFile */
#define IDC_PCFILE_LABEL   181 /* "&TO:" (download), "&FROM:" (upload) */
#define IDC_PCFILE         182 /* PcFile */
#define IDC_PCFILE_BROWSE  183
#define IDC_RUN            193 /* default button */
#define IDC_SYSTEM_NAME    195 /* drop-down combo box */
#define IDC_DESCRIPTION    199
#define IDC_CLOSE          1 /* "Clos&e" / "Cl&ose" (IDOK) */

/* IDDT_DOWNLOAD */
#define IDC_DL_HOSTFILE_BROWSE      102
#define IDC_DL_JOINBY_LABEL         111
#define IDC_DL_JOINBY               112
#define IDC_DL_JOINBY_BROWSE        113
#define IDC_DL_MISSING_FIELDS       114 /* check box "&Return records" */
#define IDC_DL_MISSING_FIELDS_LABEL 115 /* "with missing fields" */
#define IDC_DL_GROUPBY_LABEL        121
#define IDC_DL_GROUPBY              122
#define IDC_DL_GROUPBY_BROWSE       123
#define IDC_DL_SELECT_LABEL         131
#define IDC_DL_SELECT               132
#define IDC_DL_SELECT_BROWSE        133
#define IDC_DL_WHERE_LABEL          141
#define IDC_DL_WHERE                142
#define IDC_DL_WHERE_BROWSE         143
#define IDC_DL_HAVING_LABEL         151
#define IDC_DL_HAVING               152
#define IDC_DL_HAVING_BROWSE        153
#define IDC_DL_ORDERBY_LABEL        161
#define IDC_DL_ORDERBY              162
#define IDC_DL_ORDERBY_BROWSE       163
#define IDC_DL_DISPLAY              171 /* OutputDevice '1' */
#define IDC_DL_PRINTER              172 /* OutputDevice '2' */
#define IDC_DL_DISK                 173 /* OutputDevice '3' */
#define IDC_DL_OPTIONS              191

/* IDDT_UPLOAD */
#define IDC_UL_PCFT_GROUP       400 /* group "PC file type" */
#define IDC_UL_HOSTFILE_BROWSE  605
#define IDC_UL_USE_FDF          435
#define IDC_UL_CREATE_FILES     601
#define IDC_UL_AUTHORITY_LABEL  611
#define IDC_UL_AUTH_READ_WRITE  612 /* PublicAuthority = id - 563 */
#define IDC_UL_AUTH_READ_ONLY   613
#define IDC_UL_AUTH_ALL         614
#define IDC_UL_AUTH_NONE        615
#define IDC_UL_FILETYPE_LABEL   621
#define IDC_UL_SOURCE           622 /* HostFileType '1' */
#define IDC_UL_DATA             623 /* HostFileType '2' */
#define IDC_UL_REFFILE_LABEL    624
#define IDC_UL_REFFILE          625
#define IDC_UL_REFFILE_BROWSE   626
#define IDC_UL_RECLEN_LABEL     631
#define IDC_UL_RECLEN           632
#define IDC_UL_FILETEXT_LABEL   641
#define IDC_UL_FILETEXT         642
#define IDC_UL_CREATE_MEMBERS   651
#define IDC_UL_MEMBERTEXT_LABEL 652
#define IDC_UL_MEMBERTEXT       653

/* PC file type radio buttons (IDDT_UPLOAD and IDDT_DISK_OPTIONS):
   button = 352 + the PcFileType code character. */
#define IDC_PCFT_BASE             352
#define IDC_PCFT_ASCII            401
#define IDC_PCFT_DOS_RANDOM       402
#define IDC_PCFT_BASIC_SEQUENTIAL 403
#define IDC_PCFT_BASIC_RANDOM     404
#define IDC_PCFT_DIF              405
#define IDC_PCFT_NO_CONVERSION    406
#define IDC_PCFT_DOS_RANDOM2      408
#define IDC_PCFT_CSV              419 /* 'C' */
#define IDC_PCFT_WORKBOOK         440 /* 'X' */
/* Opens IDDT_TABLE_OPTIONS, beside the PC file type buttons. */
#define IDC_TABLE_OPTIONS 445

/* PC file description controls (IDDT_UPLOAD and IDDT_DISK_OPTIONS). */
#define IDC_FDF_LABEL  441
#define IDC_FDF_FILE   442
#define IDC_FDF_BROWSE 443

/* IDDT_DISK_OPTIONS */
#define IDC_DO_REPLACE        411
#define IDC_DO_RESERVED_BASE  372 /* ReservedDiskOption buttons 421-423, not in the template */
#define IDC_DO_RESERVED_FIRST 421
#define IDC_DO_RESERVED_LAST  423
#define IDC_DO_SAVE_FDF       431

/* IDDT_TABLE_OPTIONS: button = base + code in each group. */
#define IDC_TO_HEADING        461
#define IDC_TO_SEPARATOR_BASE 413 /* Separator buttons 462-464 */
#define IDC_TO_COMMA          462
#define IDC_TO_SEMICOLON      463
#define IDC_TO_TAB            464
#define IDC_TO_ENCODING_BASE  417 /* Encoding buttons 466-469 */
#define IDC_TO_UTF8_BOM       466
#define IDC_TO_UTF8           467
#define IDC_TO_ANSI           468
#define IDC_TO_OEM            469
#define IDC_TO_CSV_LABEL      470

/* IDDT_PRINT_OPTIONS */
#define IDC_PO_LINE_80        511
#define IDC_PO_LINE_132       512
#define IDC_PO_LINE_198       513
#define IDC_PO_LINE_230       514
#define IDC_PO_TRUNCATE       521
#define IDC_PO_HEADINGS_BASE  482 /* button = 482 + the PrintHeadings code */
#define IDC_PO_HEADINGS_ALL   531
#define IDC_PO_HEADINGS_FIRST 532
#define IDC_PO_PAGE_LENGTH    541

/* IDDT_FILE_TRANSFER_OPTIONS: button = base + code in each group. */
#define IDC_FTO_TIME_FORMAT_BASE      700
#define IDC_FTO_TIME_HMS              701
#define IDC_FTO_TIME_ISO              702
#define IDC_FTO_TIME_USA              703
#define IDC_FTO_TIME_EUR              704
#define IDC_FTO_TIME_JIS              705
#define IDC_FTO_TIME_DDS              706
#define IDC_FTO_TIME_JOB              707
#define IDC_FTO_TIME_SEP_GROUP        711 /* also the base of its buttons */
#define IDC_FTO_TIME_SEP_BASE         711
#define IDC_FTO_TIME_SEP_COLON        712
#define IDC_FTO_TIME_SEP_PERIOD       713
#define IDC_FTO_TIME_SEP_COMMA        714
#define IDC_FTO_TIME_SEP_BLANK        715
#define IDC_FTO_TIME_SEP_NULL         716
#define IDC_FTO_TIME_SEP_DEFAULT      717
#define IDC_FTO_DATE_FORMAT_BASE      720
#define IDC_FTO_DATE_MDY              721
#define IDC_FTO_DATE_DMY              722
#define IDC_FTO_DATE_YMD              723
#define IDC_FTO_DATE_JUL              724
#define IDC_FTO_DATE_ISO              725
#define IDC_FTO_DATE_USA              726
#define IDC_FTO_DATE_EUR              727
#define IDC_FTO_DATE_JIS              728
#define IDC_FTO_DATE_DDS              729
#define IDC_FTO_DATE_JOB              730
#define IDC_FTO_DATE_SEP_GROUP        741 /* also the base of its buttons */
#define IDC_FTO_DATE_SEP_BASE         741
#define IDC_FTO_DATE_SEP_SLASH        742
#define IDC_FTO_DATE_SEP_DASH         743
#define IDC_FTO_DATE_SEP_PERIOD       744
#define IDC_FTO_DATE_SEP_COMMA        745
#define IDC_FTO_DATE_SEP_BLANK        746
#define IDC_FTO_DATE_SEP_NULL         747
#define IDC_FTO_DATE_SEP_DEFAULT      748
#define IDC_FTO_DECIMAL_GROUP         239
#define IDC_FTO_DECIMAL_BASE          750
#define IDC_FTO_DECIMAL_PERIOD        751
#define IDC_FTO_DECIMAL_COMMA         752
#define IDC_FTO_DECIMAL_DEFAULT       753
#define IDC_FTO_IGNORE_DECIMAL_ERRORS 761
#define IDC_FTO_USE_ANSI              771

/* IDDT_BROWSE_FILES */
#define IDC_BF_LABEL    100
#define IDC_BF_NAME     101
#define IDC_BF_BROWSE   201 /* default button "&Browse" */
#define IDC_BF_HEADINGS 202
#define IDC_BF_ROWS     203

/* IDDT_FIELD_CRITERIA */
#define IDC_FC_LABEL             301
#define IDC_FC_CLAUSE            302
#define IDC_FC_HEADINGS          306
#define IDC_FC_FIELDS            307
#define IDC_FC_SUMMARIZE         311 /* group */
#define IDC_FC_COUNT             312
#define IDC_FC_AVG               313
#define IDC_FC_MAX               314
#define IDC_FC_MIN               315
#define IDC_FC_SUM               316
#define IDC_FC_SUBSTRING         321 /* group */
#define IDC_FC_POSITION_LABEL    322
#define IDC_FC_POSITION          323
#define IDC_FC_LENGTH_LABEL      324
#define IDC_FC_LENGTH            325
#define IDC_FC_SUBSTR            326
#define IDC_FC_VALUE             327
#define IDC_FC_CURRENT           328 /* group */
#define IDC_FC_CURRENT_DATE      329
#define IDC_FC_CURRENT_TIME      330
#define IDC_FC_CURRENT_TIMESTAMP 331
#define IDC_FC_CURRENT_TIMEZONE  332
#define IDC_FC_DIGITS            333
#define IDC_FC_CHAR              334 /* group */
#define IDC_FC_CHAR_USA          335
#define IDC_FC_CHAR_ISO          336
#define IDC_FC_CHAR_EUR          337
#define IDC_FC_CHAR_JIS          338
#define IDC_FC_DATE              339
#define IDC_FC_TIME              340
#define IDC_FC_TIMESTAMP         341
#define IDC_FC_YEAR              342
#define IDC_FC_MONTH             343
#define IDC_FC_DAY               344
#define IDC_FC_DAYS              345
#define IDC_FC_HOUR              346
#define IDC_FC_MINUTE            347
#define IDC_FC_SECOND            348
#define IDC_FC_MICROSECOND       349
#define IDC_FC_TEST              351 /* group */
#define IDC_FC_EQ                352
#define IDC_FC_GE                353
#define IDC_FC_LE                354
#define IDC_FC_NE                355
#define IDC_FC_GT                356
#define IDC_FC_LT                357
#define IDC_FC_PATTERN           361 /* group without caption */
#define IDC_FC_LIKE              362
#define IDC_FC_PERCENT           363
#define IDC_FC_UNDERSCORE        364
#define IDC_FC_BETWEEN           365
#define IDC_FC_IN                366
#define IDC_FC_NULL_TEST         367 /* group without caption */
#define IDC_FC_IS_NULL           368
#define IDC_FC_IS_NOT_NULL       369
#define IDC_FC_CONSTANT          371 /* group */
#define IDC_FC_STRING            372
#define IDC_FC_HEX_STRING        373
#define IDC_FC_EXPRESSION        374 /* group */
#define IDC_FC_PLUS              375
#define IDC_FC_MINUS             376
#define IDC_FC_TIMES             377
#define IDC_FC_DIVIDE            378
#define IDC_FC_EXPR_PARENS       379
#define IDC_FC_JOINER            381 /* group */
#define IDC_FC_AND               382
#define IDC_FC_OR                383
#define IDC_FC_NOT               384
#define IDC_FC_JOINER_PARENS     385
#define IDC_FC_SORT_ORDER        391 /* group */
#define IDC_FC_ASCENDING         392
#define IDC_FC_DESCENDING        393
#define IDC_FC_ABSOLUTE          394
#define IDC_FC_COMMA_GROUP       395
#define IDC_FC_COMMA             396
#define IDC_FC_FIRST             311 /* first and last of the hidden controls */
#define IDC_FC_LAST              396

/* IDDT_DISPLAY_OUTPUT (also IDC_STATUS; button 1 "&More", 2 "&Cancel") */
#define IDC_DISP_HEADING 901
#define IDC_DISP_DATA    902
#define IDC_DISP_MORE    1

/* IDDT_STATS (TARNXFR's own template; button 2 Cancel / OK) */
#define IDC_ST_COMPLETE_LABEL           820
#define IDC_ST_GAUGE                    821
#define IDC_ST_COUNT_GROUP              830
#define IDC_ST_SIZE_LABEL               831
#define IDC_ST_TRANSFERRED_LABEL        832
#define IDC_ST_RECORDS_LABEL            833
#define IDC_ST_RECORD_COUNT_FRAME       834
#define IDC_ST_RECORD_COUNT             835 /* RecordCount */
#define IDC_ST_RECORDS_DONE_FRAME       836
#define IDC_ST_RECORDS_DONE             837 /* RecordsTransferred */
#define IDC_ST_BYTE_SIZE_FRAME          838
#define IDC_ST_BYTE_SIZE                839 /* EstimatedBytes */
#define IDC_ST_BYTES_DONE               840 /* BytesTransferred */
#define IDC_ST_RATE_GROUP               850
#define IDC_ST_RATE_RECORDS_LABEL       851
#define IDC_ST_RECORDS_PER_MINUTE_FRAME 852
#define IDC_ST_RECORDS_PER_MINUTE       853
#define IDC_ST_RECORDS_PER_SECOND_FRAME 854
#define IDC_ST_RECORDS_PER_SECOND       855
#define IDC_ST_BYTES_PER_MINUTE         857
#define IDC_ST_BYTES_PER_SECOND         858
#define IDC_ST_TIME_GROUP               860
#define IDC_ST_REMAINING_LABEL          861
#define IDC_ST_ESTIMATED_LABEL          862
#define IDC_ST_EST_FINISH_FRAME         863
#define IDC_ST_EST_FINISH               864
#define IDC_ST_EST_TOTAL_FRAME          865
#define IDC_ST_EST_TOTAL                866
#define IDC_ST_EST_REMAINING_FRAME      867
#define IDC_ST_EST_REMAINING            868
#define IDC_ST_ACT_START                869
#define IDC_ST_ACT_FINISH               870
#define IDC_ST_ACT_TOTAL                871
#define IDC_ST_BYTES_LABEL              872
#define IDC_ST_RATE_BYTES_LABEL         873
#define IDC_ST_PER_MINUTE_LABEL         874
#define IDC_ST_PER_SECOND_LABEL         875
#define IDC_ST_START_LABEL              876
#define IDC_ST_FINISH_LABEL             877
#define IDC_ST_TOTAL_LABEL              878
#define IDC_ST_ACTUAL_LABEL             879
#define IDC_ST_BUTTON                   2

/* ------------------------------------------------------------------------
   String numbers. LoadLibrary error codes (0-21) and Transfer Function
   return codes are their own text numbers; a DOS error is its code plus
   IDS_DOS_ERROR_BASE. */
#define IDS_UNTITLED                33
#define IDS_RELEASE                 36
#define IDS_HOST_TO_PC              48
#define IDS_PC_TO_HOST              49
#define IDS_FILTER_ASCII_TEXT       50
#define IDS_FILTER_BASIC_SEQUENTIAL 51
#define IDS_FILTER_DIF              52
#define IDS_FILTER_FILE_DESCRIPTION 53
#define IDS_FILTER_ALL_FILES        54
#define IDS_INI_ENTRY_MISSING       64
#define IDS_INI_ENTRY_INVALID       65
#define IDS_DLL_FORMAT_INVALID      66
#define IDS_DLL_INCOMPATIBLE        67
#define IDS_TF_DLL_NOT_LOADED       68
#define IDS_UNABLE_TO_LOAD          69
#define IDS_OPEN_REQUEST_TITLE      80
#define IDS_SAVE_REQUEST_TITLE      81
#define IDS_TO_PC_FILE_TITLE        82
#define IDS_FROM_PC_FILE_TITLE      83
#define IDS_USE_FDF_TITLE           84
#define IDS_SAVE_FDF_TITLE          85
#define IDS_WARNING                 86
#define IDS_TRACE_CAPTION           87

#define IDS_ERROR_READING_FILE          96
#define IDS_ERROR_WRITING_FILE          97
#define IDS_INSUFFICIENT_DISK_SPACE     98
#define IDS_REQUEST_FILE_INVALID        99
#define IDS_FDF_INVALID                 100
#define IDS_FDF_NO_PCFDF                101
#define IDS_FDF_NO_PCFT                 102
#define IDS_FDF_PCFT_NOT_NUMERIC        103
#define IDS_FDF_PCFT_INVALID            104
#define IDS_FDF_PCFO_INVALID            105
#define IDS_FDF_NO_PCFL                 106
#define IDS_FDF_PCFL_INVALID            107
#define IDS_FDF_PCFL_BAD_TYPE           108
#define IDS_FDF_PCFL_BAD_LENGTH         109
#define IDS_SAVE_CHANGES                110
#define IDS_DIF_INVALID                 111
#define IDS_NEED_FROM_HOST_FILE         112
#define IDS_NEED_JOIN_BY                113
#define IDS_NEED_TO_PC_FILE             114
#define IDS_NEED_FROM_PC_FILE           115
#define IDS_NEED_TO_HOST_FILE           116
#define IDS_NEED_REFERENCE_FILE         117
#define IDS_NEED_RECORD_LENGTH          118
#define IDS_BAD_RECORD_LENGTH           119
#define IDS_NEED_FILE_NAME              120
#define IDS_NEED_LIBRARY_NAME           121
#define IDS_BAD_SUBSTRING_POSITION      122
#define IDS_BAD_SUBSTRING_LENGTH        123
#define IDS_NEED_FDF_FILE               124
#define IDS_NEED_PAGE_LENGTH            125
#define IDS_BAD_PAGE_LENGTH             126
#define IDS_NO_HOST_SYSTEMS             128
#define IDS_SYSTEM_LIST_FAILED          129
#define IDS_ROUTER_NOT_STARTED          130
#define IDS_STF_NOT_STARTED             131
#define IDS_PCS_ROUTER_UNREACHABLE      132
#define IDS_ADD_NO_MEMORY               133 /* "\r\nInsufficient memory ..." */
#define IDS_ADD_DPMI_ERROR              134 /* "\r\nDPMI error." */
#define IDS_USRLIBL_TEXT                135
#define IDS_LIBL_TEXT                   136
#define IDS_DISK_SPACE_LOW              137
#define IDS_RECORD_EXCEEDS_BUFFER       138
#define IDS_RECORD_EXCEEDS_INPUT_BUFFER 139
#define IDS_REPLACE_OUTPUT_FILE         144
#define IDS_RECEIVING_FILE              145
#define IDS_FILE_RECEIVED               146
#define IDS_OPENING_HOST_FILE           147
#define IDS_FDF_REQUIRED                148
#define IDS_SENDING_FILE                149
#define IDS_FILE_SENT                   150
#define IDS_CANCEL_TRANSFER_QUERY       151
#define IDS_TRANSFER_IN_PROGRESS        152
#define IDS_CANCELLING_TRANSFER         153
#define IDS_OK_BUTTON                   154
#define IDS_RETRIEVING_RECORDS          155
#define IDS_TRANSFER_CANCELLED          156
#define IDS_SETTING_OPTIONS             157
#define IDS_OPTIONS_FAILED              158
#define IDS_BASIC_COMMA_SEPARATORS      159
#define IDS_PROGRESS_CAPTION            160
#define IDS_PROGRESS_DOWNLOAD           161
#define IDS_PROGRESS_UPLOAD             162
#define IDS_NO_RECORDS                  163
#define IDS_NO_MEMBERS                  164
#define IDS_NO_FILES                    165
#define IDS_GETTING_RECORD_COUNT        166
#define IDS_PATH_TOO_LONG               167
#define IDS_FIELD_DATA_MISSING          168
#define IDS_UNTRANSLATABLE_DATA         169
#define IDS_FIELD_TOO_LONG              170
#define IDS_TOO_MANY_DIGITS             171
#define IDS_EXTRA_RECORD_DATA           172
#define IDS_FIELD_TOO_SHORT             173
#define IDS_TRANSFER_NOT_COMPLETED      174
#define IDS_BAD_PC_FILE_TYPE            175

#define IDS_TOTAL_TIME          176
#define IDS_BYTES_TRANSFERRED   177
#define IDS_RECORDS_TRANSFERRED 178
#define IDS_BYTE_RATES          179
#define IDS_RECORD_RATES        180
#define IDS_LOG_STARTED         181
#define IDS_LOG_COMPLETED       182
#define IDS_ST_COMPLETE         183
#define IDS_ST_COUNT            184
#define IDS_ST_SIZE             185
#define IDS_ST_TRANSFERRED      186
#define IDS_ST_RECORDS          187
#define IDS_ST_BYTES            188
#define IDS_ST_RATE             189
#define IDS_ST_PER_MINUTE       190
#define IDS_ST_PER_SECOND       191
#define IDS_ST_TIME             192
#define IDS_ST_START            193
#define IDS_ST_FINISH           194
#define IDS_ST_TOTAL            195
#define IDS_ST_REMAINING        196
#define IDS_ST_ESTIMATED        197
#define IDS_ST_ACTUAL           198
#define IDS_ST_CANCEL           199

/* Spreadsheet files: the file error, and what it found. */
#define IDS_TABLE_FILE_INVALID   224
#define IDS_TABLE_OPEN_QUOTE     225
#define IDS_TABLE_BOM_INSIDE     226
#define IDS_TABLE_ROW_TOO_LONG   227
#define IDS_TABLE_NOT_WORKBOOK   228
#define IDS_TABLE_TOO_LARGE      229
#define IDS_TABLE_DAMAGED        230
#define IDS_TABLE_UNKNOWN_COLUMN 231
#define IDS_TABLE_TOO_MANY_ROWS  232
#define IDS_TABLE_SAME_COLUMN    233

/* A Transfer Function call waited longer than [FTS] HostTimeout; the
   upload it ended had all its data with the host. */
#define IDS_HOST_SILENT            250
#define IDS_UPLOAD_OUTCOME_UNKNOWN 251

#define IDS_DOS_ERROR_BASE    4096
/* 4096 + 8 = 4104. The base itself, error 0, has no text. */
#define IDS_NOT_ENOUGH_MEMORY 4104 /* DOS error 8 */

/* Largest text LoadText fetches (its buffer, with the terminating NUL). */
#define TARN_TEXT_BUFFER_SIZE 255

#endif
