; The Windows installer of Trovix (scripts/build-windows.sh runs makensis):
; per machine, into Program Files, with a Start-menu entry, an entry under
; Apps & features and an uninstaller.
;   makensis -DVERSION=2.09 -DFILEVERSION=2.0.9.33 -DDIST=<dist folder>
;            -DOUTFILE=<setup.exe> -DICON=<trovix.ico> trovix.nsi
Unicode true
; A 64-bit installer for a 64-bit program (and one that wine64 alone can run).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all

!define PRODUCT "QEL Trovix"
!define COMPANY "QEL Technology"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QEL Trovix 2"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
; A folder of its own, which the uninstaller removes whole: not offered for
; change, so that it can never be a folder that holds anything else.
InstallDir "$PROGRAMFILES64\${COMPANY}\Trovix"

VIProductVersion "${FILEVERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${COMPANY}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${FILEVERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) ${COMPANY}"

Page license
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LicenseData "${DIST}\LICENSE.txt"

Section "Trovix"
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File /r "${DIST}\*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\trovix.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\trovix.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    RMDir /r "$INSTDIR"
    RMDir "$PROGRAMFILES64\${COMPANY}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
