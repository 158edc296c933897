; Installer of KAVRO for Windows (NSIS 3, Debian package nsis), made by
; scripts/build_windows (target `installer` of windows/CMakeLists.txt):
;   makensis -INPUTCHARSET UTF8 -DSOURCE=<folder> -DVERSION=1.1 -DVERSION_QUAD=1.1.0.0
;            -DOUTFILE=kavro-1.1-setup.exe resources/windows/kavro.nsi
; SOURCE holds the files listed under KAVRO_FILES below.
;
; Run by an administrator it installs for every user of the PC (Program
; Files, the Start menu of all users, HKLM); run by anyone else it installs
; for that user alone, without administrator rights (their own Programs
; folder, Start menu and HKCU). /AllUsers and /CurrentUser on the command line
; choose; /S installs silently, /D=FOLDER (last, unquoted) sets the folder.
; The uninstaller removes the files it installed, one by one, and the folder
; only when nothing else is left in it.
Unicode true
Target amd64-unicode
ManifestDPIAware true

!ifndef SOURCE | VERSION | VERSION_QUAD | OUTFILE
  !error "Give /DSOURCE=<folder> /DVERSION=x.y /DVERSION_QUAD=x.y.0.0 /DOUTFILE=<setup.exe>"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KAVRO"
!define START_MENU "$SMPROGRAMS\KAVRO"

; Every file of the installation folder, one line each: the installer puts
; these there and the uninstaller takes exactly these away. The window
; program (kavro.exe, with KAVRO.uir, the indicator icons and its run-time
; libraries) joins here, a line per file.
!macro KAVRO_FILES ACTION
  !insertmacro ${ACTION} "kavro-cli.exe"
  !insertmacro ${ACTION} "kavro-sim.exe"
  !insertmacro ${ACTION} "kavro-collect.exe"
  !insertmacro ${ACTION} "language.ini"
  !insertmacro ${ACTION} "kavro.ico"
  ; The window program and its run-time files.
  !insertmacro ${ACTION} "kavro.exe"
  !insertmacro ${ACTION} "KAVRO.uir"
  !insertmacro ${ACTION} "close3.ico"
  !insertmacro ${ACTION} "open3.ico"
  !insertmacro ${ACTION} "trffc_a.ico"
  !insertmacro ${ACTION} "trffc_b.ico"
  !insertmacro ${ACTION} "trffc_c.ico"
  !insertmacro ${ACTION} "trffc_d.ico"
!macroend

; The Start-menu entries, one line each (name, program, its arguments). The
; command-line tools open in a command prompt in the user's own folder, with
; the installation folder on the PATH; kavro.exe will have its own line.
!macro KAVRO_SHORTCUTS ACTION
  !insertmacro ${ACTION} "KAVRO command prompt" "$SYSDIR\cmd.exe" \
      "/k $\"title KAVRO&& set PATH=$INSTDIR;%PATH%&& cd /d %USERPROFILE%&& kavro-cli --help$\""
  !insertmacro ${ACTION} "KAVRO meter simulator" "$INSTDIR\kavro-sim.exe" \
      "--tcp 127.0.0.1:502 --rtu-over-tcp 127.0.0.1:503"
!macroend

!macro INSTALL_FILE NAME
  File "${SOURCE}\${NAME}"
!macroend
!macro REMOVE_FILE NAME
  Delete "$INSTDIR\${NAME}"
!macroend
!macro INSTALL_SHORTCUT NAME PROGRAM ARGUMENTS
  CreateShortcut "${START_MENU}\${NAME}.lnk" "${PROGRAM}" "${ARGUMENTS}" "$INSTDIR\kavro.ico"
!macroend
!macro REMOVE_SHORTCUT NAME PROGRAM ARGUMENTS
  Delete "${START_MENU}\${NAME}.lnk"
!macroend

; Per-machine or per-user (MultiUser.nsh): the mode of an earlier
; installation is found again from the value below, in HKLM or HKCU.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "KAVRO"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "UninstallString"
!include "MultiUser.nsh"
!include "MUI2.nsh"
!include "LogicLib.nsh"

Name "KAVRO ${VERSION}"
OutFile "${OUTFILE}"
SetCompressor /SOLID lzma
!define MUI_ICON "${SOURCE}\kavro.ico"
!define MUI_UNICON "${SOURCE}\kavro.ico"

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "KAVRO"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "KAVRO ${VERSION} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "KAVRO"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright 2026 The KAVRO developers"

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The program's five languages; the first is taken when Windows speaks none
; of them.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Spanish"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "Portuguese"
!insertmacro MUI_LANGUAGE "Italian"

Function .onInit
  ; The folder of /D=, which MULTIUSER_INIT would replace by its default.
  StrCpy $0 $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "KAVRO"
  SetOutPath "$INSTDIR"
  !insertmacro KAVRO_FILES INSTALL_FILE
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${START_MENU}"
  !insertmacro KAVRO_SHORTCUTS INSTALL_SHORTCUT
  CreateShortcut "${START_MENU}\Uninstall KAVRO.lnk" "$INSTDIR\uninstall.exe"
  ; The window program starts in a folder the user can write to (its CSV
  ; files and captures go there): Documents\KAVRO, the common Documents when
  ; installed for every user. The shortcut takes the current folder as its own.
  SetOutPath "$DOCUMENTS\KAVRO"
  CreateShortcut "${START_MENU}\KAVRO.lnk" "$INSTDIR\kavro.exe" "" "$INSTDIR\kavro.exe"
  SetOutPath "$INSTDIR"

  ; Apps and Features: SHCTX is HKLM for every user, HKCU for one.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "KAVRO"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "KAVRO"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kavro.ico"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !insertmacro KAVRO_SHORTCUTS REMOVE_SHORTCUT
  Delete "${START_MENU}\Uninstall KAVRO.lnk"
  Delete "${START_MENU}\KAVRO.lnk"
  RMDir "${START_MENU}"
  !insertmacro KAVRO_FILES REMOVE_FILE
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: files the user put there stay, and so does the folder.
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ; The settings (Software\KAVRO: language, port map) are kept for a later
  ; installation.
SectionEnd
