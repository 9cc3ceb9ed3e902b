; The Windows installer of Tarnview Transfer, built by tools/package/windows.sh:
;   makensis -DVERSION=X.Y.Z -DSTAGE=FOLDER -DSETTINGS=FOLDER -DUNINSTALL_LIST=FILE -DOUTFILE=SETUP.EXE
; STAGE holds the program folder as installed, SETTINGS the first TARN.INI
; and EHNAPPC.INI, UNINSTALL_LIST the uninstaller's Delete and RMDir lines
; for exactly the files of STAGE.
Unicode true
!include MUI2.nsh
!include LogicLib.nsh

!define PRODUCT "Tarnview Transfer"
!define SETTINGS_KEY "Software\Tarnview Transfer"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TarnviewTransfer"
!define PROGRAM "TARNXFR.EXE"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; An install over an earlier one goes into its folder.
InstallDir "$PROGRAMFILES\${PRODUCT}"
InstallDirRegKey HKLM "${SETTINGS_KEY}" "InstallDir"
RequestExecutionLevel admin
BrandingText "${PRODUCT} ${VERSION}"
SetCompressor /SOLID lzma
; The product states no copyright of its own in its version resources.
!pragma warning disable 9100

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "OriginalFilename" "TarnviewTransfer-${VERSION}-setup.exe"

; The program's own icon on the installer and the uninstaller.
!define MUI_ICON "${__FILEDIR__}/../../../resources/baseicon.ico"
!define MUI_UNICON "${__FILEDIR__}/../../../resources/baseicon.ico"
!define MUI_WELCOMEPAGE_TITLE "${PRODUCT} ${VERSION} Setup"
!define MUI_WELCOMEPAGE_TEXT "Setup installs:$\r$\n\
- TARNXFR, the transfer program, with its libraries, its texts (TARNXFRR.US) and its help (TARNXFRH.US), in the folder you choose next;$\r$\n\
- the tracing build of HOSTXFR, in the Trace subfolder;$\r$\n\
- a Start menu entry;$\r$\n\
- request files (.tto, .tfr): opening one runs it with TARNXFR;$\r$\n\
- the settings files TARN.INI and EHNAPPC.INI in the Windows directory, only where they do not exist yet.$\r$\n$\r$\n\
Installing over an earlier version updates it in place. Your settings are kept."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "${PRODUCT} is removed from the folder below: its programs, libraries, texts and help, the Start menu entry and the request file types. Your settings (TARN.INI and EHNAPPC.INI in the Windows directory), your request files and any other files of yours are kept."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; A request file type: opening a file of it runs TARNXFR in batch mode.
!macro RequestFileType EXTENSION CLASS DESCRIPTION
  WriteRegStr HKCR "${EXTENSION}" "" "${CLASS}"
  WriteRegStr HKCR "${CLASS}" "" "${DESCRIPTION}"
  WriteRegStr HKCR "${CLASS}\DefaultIcon" "" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKCR "${CLASS}\shell\open\command" "" '"$INSTDIR\${PROGRAM}" "%1"'
!macroend

; Removes a request file type; the extension only while it is still ours.
!macro un.RequestFileType EXTENSION CLASS
  ReadRegStr $0 HKCR "${EXTENSION}" ""
  ${If} $0 == "${CLASS}"
    DeleteRegValue HKCR "${EXTENSION}" ""
    DeleteRegKey /ifempty HKCR "${EXTENSION}"
  ${EndIf}
  DeleteRegKey HKCR "${CLASS}"
!macroend

Section "Install"
  SetShellVarContext all
  ; An earlier install is removed first by its own uninstaller, in place
  ; (_?=), so that no file of it stays behind; the settings stay.
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
    ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  ${EndIf}
  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*"

  ; The first settings, never over a user's.
  SetOverwrite off
  SetOutPath "$WINDIR"
  File "${SETTINGS}/TARN.INI"
  File "${SETTINGS}/EHNAPPC.INI"
  SetOverwrite on

  SetOutPath "$INSTDIR"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"

  !insertmacro RequestFileType ".tto" "TarnviewTransfer.Download" "Tarnview Transfer download request"
  !insertmacro RequestFileType ".tfr" "TarnviewTransfer.Upload" "Tarnview Transfer upload request"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${SETTINGS_KEY}" "Version" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  ; The folder goes only when nothing of the user's is left in it.
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  !insertmacro un.RequestFileType ".tto" "TarnviewTransfer.Download"
  !insertmacro un.RequestFileType ".tfr" "TarnviewTransfer.Upload"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${SETTINGS_KEY}"
SectionEnd
