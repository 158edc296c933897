; Installer of KAVRO for Windows (NSIS 3). Made from the folder that
; "cmake --install" and windeployqt fill (docs/windows.md):
;   makensis /DSOURCE=build-win\install\bin /DVERSION=1.1 resources\windows\kavro.nsi
; Installs for every user of the PC into Program Files, with a Start menu
; shortcut and an entry in Apps and Features.
Unicode true
!include "MUI2.nsh"

!ifndef SOURCE
  !error "Give the installed folder: /DSOURCE=build-win\install\bin"
!endif
!ifndef VERSION
  !error "Give the version: /DVERSION=x.y (KAVRO_VERSION of the build)"
!endif
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KAVRO"

Name "KAVRO ${VERSION}"
OutFile "kavro-${VERSION}-setup.exe"
InstallDir "$PROGRAMFILES64\KAVRO"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Spanish"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "Portuguese"
!insertmacro MUI_LANGUAGE "Italian"

Section "KAVRO"
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\KAVRO.lnk" "$INSTDIR\kavro.exe"
  ; Settings: HKLM\Software\KAVRO, written by the program when run by an
  ; administrator; a normal user's choices go to HKCU\Software\KAVRO.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "KAVRO"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kavro.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\KAVRO.lnk"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The settings (HKLM\Software\KAVRO) are kept for a later installation.
SectionEnd
