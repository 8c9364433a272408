// The installer's settings page: the board's video standard, the overlay type and how the I/O
// box is connected, kept from library load to unload and saved where the board driver reads them
// at start-up (the "TAVIK" section of SARVICO.INI and the kernel driver's memory size).
#pragma once

#include <afxwin.h>

// The page's end codes.
constexpr int IDC_SETTINGS_NEXT = 1007;
constexpr int IDC_SETTINGS_BACK = 1012;

// Dialog template 129 of the current module's resources.
class CSettingsDlg : public CDialog {
public:
    // Reads the three settings (each 1 only when its key holds 1).
    CSettingsDlg();

    // Shows the page modally (CDialog::DoModal): 1007 "Next", 1012 "Back" (also the cancel
    // command and 1013), 1 for the default OK command, -1 when the dialog cannot be made. Each
    // way out reads the radio groups back into the values.

    // Loads the three values from the INI file, or saves them there and sets the memory size of
    // the kernel driver. A save sets m_nChanged; it returns FALSE when a write failed.
    BOOL LoadSave(BOOL bSave);

    // Index of the chosen button in each radio group, -1 until loaded.
    int m_nVideoStandard = -1;  // 0 NTSC, 1 PAL
    int m_nOverlayType = -1;    // 0 S3, 1 RIVA
    int m_nBoxConnect = -1;     // 0 internal, 1 external
    BOOL m_bWindowsNT = FALSE;
    int m_nChanged = 0;  // 1 when the last save changed the video standard

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnNext();
    afx_msg void OnBack();
    DECLARE_MESSAGE_MAP()

private:
    void EndWith(int code);
};

// The INI file and section of the board settings, and the memory key of each platform.
extern const char kSettingsIniFile[];
extern const char kSettingsSection[];
extern const char kAllocateKeyNT[];
extern const char kAllocateKey9x[];

