/*
 * Fills the two lists from fixed tables, applies each new choice to the board at once and
 * remembers the settings found at opening so that Cancel can restore them. The position in a list
 * is the index into its table, so names, values and the loop bounds must change together. The
 * reference choice stays in a member until OK writes it to the ini file.
 */
#include "OptionsDlg.h"
#include "resource.h"

#include <kvtx32.h>

namespace {

// The list boxes must not sort their entries, since a selection is turned back into a value by its
// position alone.
constexpr DWORD kChannels[] = {0, 1, 16, 17};
constexpr const char* kChannelNames[] = {"IN 1", "IN 2", "DV 1", "DV 2"};
constexpr DWORD kRates[] = {48000, 44100, 32000};
constexpr const char* kRateNames[] = {"48 kHz", "44.1 kHz", "32 kHz"};

}  // namespace

BEGIN_MESSAGE_MAP(COptionsDlg, CDialog)
ON_BN_CLICKED(IDC_REFERENCE_AVI, OnReference)
ON_CBN_SELCHANGE(IDC_INPUT_CHANNEL, OnChannel)
ON_CBN_SELCHANGE(IDC_SAMPLING_RATE, OnRate)
END_MESSAGE_MAP()

COptionsDlg::COptionsDlg(CWnd* pParent)
    : CDialog(IDD_RECORD_SETTINGS, pParent), m_bSeparateCapture(FALSE), m_dwChannel(0), m_dwRate(0), m_dwBits(0)
{
}

BOOL COptionsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckDlgButton(IDC_REFERENCE_AVI, m_bSeparateCapture ? BST_CHECKED : BST_UNCHECKED);
    m_dwChannel = KvtGetInputChannel();
    m_dwRate = KvtGetSamplingRate();
    m_dwBits = KvtGetSamplingBits();
    HWND hChannel = ::GetDlgItem(m_hWnd, IDC_INPUT_CHANNEL);
    HWND hRate = ::GetDlgItem(m_hWnd, IDC_SAMPLING_RATE);
    for (int i = 0; i < 4; ++i) {
        ::SendMessageA(hChannel, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kChannelNames[i]));
        // A board setting that is not in the table leaves the list without a selection.
        if (kChannels[i] == m_dwChannel)
            ::SendMessageA(hChannel, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    }
    for (int i = 0; i < 3; ++i) {
        ::SendMessageA(hRate, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kRateNames[i]));
        if (kRates[i] == m_dwRate)
            ::SendMessageA(hRate, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    }
    return TRUE;
}

// The member follows the check box by flipping at each click, so both must start out equal, as
// OnInitDialog arranges.
void COptionsDlg::OnReference() { m_bSeparateCapture = !m_bSeparateCapture; }

void COptionsDlg::OnChannel()
{
    const LRESULT i = ::SendDlgItemMessageA(m_hWnd, IDC_INPUT_CHANNEL, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected.
    if (i >= 0 && i < 4)
        KvtSetInputChannel(kChannels[i]);
}

void COptionsDlg::OnRate()
{
    const LRESULT i = ::SendDlgItemMessageA(m_hWnd, IDC_SAMPLING_RATE, CB_GETCURSEL, 0, 0);
    if (i >= 0 && i < 3) {
        KvtSetSamplingRate(kRates[i]);
        KvtSetSamplingBits(16);
    }
}

void COptionsDlg::OnOK()
{
    WritePrivateProfileStringA("Tavik.rm-Tavik", "SeparateCapture", m_bSeparateCapture ? "1" : "0", "sarvico.ini");
    CDialog::OnOK();
}

void COptionsDlg::OnCancel()
{
    KvtSetInputChannel(m_dwChannel);
    KvtSetSamplingRate(m_dwRate);
    KvtSetSamplingBits(m_dwBits);
    CDialog::OnCancel();
}
