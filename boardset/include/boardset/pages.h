// The configuration sheet of the board and its pages, as the sheet's window and the tests see
// them. A page keeps its controls' state (values, texts, lists, enable states) in a small model of
// its own: the window side moves a slider, types into an edit field, selects a list item or clicks
// a button through the page, and reads back what the page shows. The page answers as its dialog
// would and writes every change to the board at once.
//
// The sheet's window is a SheetPresenter: for a modal session it makes the property sheet with
// one page window per page in the sheet (PageCount, Page, Caption, TemplateId), calls ShowPage for
// a click on a tab, turns the controls' notifications into the page's calls (a slider's scroll
// into MoveSlider, EN_CHANGE into TypeText, CBN_SELCHANGE into SelectItem, BN_CLICKED into Click),
// shows each control's state from Item afterwards, and ends with PressOK, PressCancel or
// PressApply. The library's own window (sheetwindow.cpp) is the presenter unless a test installs
// one of its own.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#define BOARDSET_API __attribute__((visibility("default")))

namespace boardset {

class CConfigPropertySheet;

// Start page identities: the value stored under "DefaultPage".
enum PageIdentity : int {
    kIdentityInput1 = 0,
    kIdentityInput2 = 1,
    kIdentitySyncRec = 2,
    kIdentityCompress = 3,
    kIdentityDetail = 4,
    kIdentityDetail2 = 5,
    kIdentityAudio = 6,
};

enum class ControlKind { Slider, Edit, Spin, List, Radio, Check, Button, Text };

struct ListItem {
    std::string text;
    DWORD data = 0;
};

// One control of a page's template.
struct Control {
    ControlKind kind = ControlKind::Text;
    int id = 0;
    bool enabled = true;
    std::string text;              // edit, text, button
    int pos = 0, low = 0, high = 0;  // slider and spin
    bool checked = false;          // radio, check box
    std::vector<int> group;        // radio: the group's buttons in tab order
    std::vector<ListItem> items;   // list
    int selection = -1;            // list
    COLORREF textColour = 0;       // text: as the coloured static answers the colour request
};

// The system colours the coloured static follows; tests and the window layer may change them.
BOARDSET_API COLORREF SystemColour(int index);
BOARDSET_API void SetSystemColour(int index, COLORREF colour);
constexpr int kColourCaptionText = 9;
constexpr int kColourButtonFace = 15;

// The coloured description text: its own text and background colours, or the system's while
// none was chosen.
class BOARDSET_API ColouredStatic {
public:
    ColouredStatic();
    void SetTextColour(COLORREF colour);
    void SetBackgroundColour(COLORREF colour);
    COLORREF TextColour() const { return text_; }
    COLORREF BackgroundColour() const { return background_; }
    // The brush's colour: the background's.
    COLORREF BrushColour() const { return brush_; }
    // The system colours changed: the colours not chosen follow them.
    void OnSysColorChange();

private:
    COLORREF text_, background_, brush_;
    bool textChosen_ = false, backgroundChosen_ = false;
};

class BOARDSET_API ConfigPage {
public:
    ConfigPage(CConfigPropertySheet& sheet, UINT templateId, int identity, std::string caption);
    virtual ~ConfigPage();
    ConfigPage(const ConfigPage&) = delete;
    ConfigPage& operator=(const ConfigPage&) = delete;

    UINT TemplateId() const { return templateId_; }
    int Identity() const { return identity_; }
    const std::string& Caption() const { return caption_; }
    bool HasHelpButton() const { return false; }

    // The sheet's side: the page's window exists from the first activation until the sheet
    // closes; OK and Apply apply, Cancel cancels, every page whose window exists.
    bool Created() const { return created_; }
    bool Modified() const { return modified_; }
    void Activate();
    bool Apply();
    void Cancel();
    void Close();

    // The window side: what a user does to a control. False when the page has no such control,
    // the control is disabled, or the page's window does not exist.
    bool MoveSlider(int id, int pos);
    bool TypeText(int id, std::string_view text);
    bool SelectItem(int id, int index);
    bool Click(int id);

    // What the page shows.
    bool HasControl(int id) const;
    const Control& Item(int id) const;
    std::string Text(int id) const { return Item(id).text; }
    int Pos(int id) const { return Item(id).pos; }
    bool Checked(int id) const { return Item(id).checked; }
    bool Enabled(int id) const { return Item(id).enabled; }
    int Selection(int id) const { return Item(id).selection; }
    std::vector<std::string> ItemTexts(int id) const;
    COLORREF TextColour(int id) const { return Item(id).textColour; }
    // Every control of the page by id, for the window that shows them.
    const std::map<int, Control>& Controls() const { return controls_; }

protected:
    // One board setting of the page: its current value, the value to restore on cancel and to
    // compare on apply, and how it reaches the board.
    struct Setting {
        int current = 0;
        int start = 0;
        std::function<bool(int)> write;
        std::function<int()> read;
        std::function<int()> fallback;  // the board's default
    };

    virtual void OnInitDialog();
    virtual void OnSetActive() {}
    // Cancel: every value that differs from its start value goes back to the board.
    virtual void OnCancel();
    // The default button.
    virtual void OnDefault() { ReturnToDefault(); }
    virtual void OnSlider(int id) {}
    virtual void OnEditChange(int id) {}
    virtual void OnSelChange(int id) {}
    virtual void OnClicked(int id) {}
    // Shows the current values in the controls.
    virtual void ShowValues() = 0;
    // Apply: what the page does besides writing and saving; changed tells what differed.
    virtual void AfterApply(const std::vector<bool>& changed) {}
    virtual bool SavesConfiguration() const { return true; }

    Control& AddControl(ControlKind kind, int id, std::string text = {});
    void AddRadioGroup(const std::vector<int>& idsInTabOrder);
    Control& Ctl(int id);

    // Settings in the order they are read, written, restored and defaulted.
    Setting& AddSetting(std::function<int()> read, std::function<bool(int)> write, std::function<int()> fallback);
    Setting& Value(size_t index) { return settings_[index]; }
    void ReadValues();
    // A new value from a control: written at once, the page marked as changed. A refused write
    // leaves the control as the user set it.
    bool Change(size_t index, int value);
    void ReturnToDefault();

    // A slider with its edit field and spin, bound to one setting: the three stay in step.
    struct SliderRow {
        int slider, edit, spin;
        size_t setting;
        int low, high;
    };
    void AddSliderRow(const SliderRow& row);
    // A slider move or a new edit text of a row: the row whose value was taken, else null. An
    // edit text that is empty or a lone minus sign is not taken; one outside the range shows the
    // range message and is not taken either.
    const SliderRow* SliderMoved(int id);
    const SliderRow* EditChanged(int id);
    void ShowRow(const SliderRow& row);
    void ShowRows();

    // Helpers for the controls.
    void ShowRadio(const std::vector<int>& idsInTabOrder, int index);
    int RadioIndex(const std::vector<int>& idsInTabOrder, int id) const;
    void FillList(int id, const std::vector<ListItem>& items);
    void ShowListData(int id, DWORD data);
    void SetRange(int id, int low, int high);
    void SetModified(bool modified = true) { modified_ = modified; }

    CConfigPropertySheet& sheet_;

private:
    UINT templateId_;
    int identity_;
    std::string caption_;
    bool created_ = false;
    bool modified_ = false;
    std::map<int, Control> controls_;
    std::vector<Setting> settings_;
    std::vector<SliderRow> rows_;
};

// INPUT 1 and INPUT 2: the picture settings, the audio source and the setup level of an analog
// input.
class BOARDSET_API CInputConfigPropertyPage : public ConfigPage {
public:
    CInputConfigPropertyPage(CConfigPropertySheet& sheet, int input);
    int Input() const { return input_; }

protected:
    void OnInitDialog() override;
    void OnSetActive() override;
    void OnSlider(int id) override;
    void OnEditChange(int id) override;
    void OnSelChange(int id) override;
    void OnClicked(int id) override;
    void ShowValues() override;

private:
    bool WriteSetupLevel(int level);
    void ReadPicture();
    int input_;
};

// Sync Rec: the start and end offsets and the record position steps of synchronised recording,
// each with a coloured description.
class BOARDSET_API CSyncRecConfigPropertyPage : public ConfigPage {
public:
    explicit CSyncRecConfigPropertyPage(CConfigPropertySheet& sheet);
    // The coloured description of row 0 (start), 1 (end) or 2 (record position).
    const ColouredStatic& Description(size_t row) const;

protected:
    void OnSlider(int id) override;
    void OnEditChange(int id) override;
    void ShowValues() override;

private:
    void Describe(size_t row);
    ColouredStatic descriptions_[3];
};

// Compression Settings: the engines of compression and decompression and the RGB range.
class BOARDSET_API CCompressConfigPropertyPage : public ConfigPage {
public:
    explicit CCompressConfigPropertyPage(CConfigPropertySheet& sheet);

protected:
    void OnClicked(int id) override;
    void ShowValues() override;
};

// Digital Audio (revision 2 boards only): copy status of the DV output, capture and playback rate.
class BOARDSET_API CAudioConfigPropertyPage : public ConfigPage {
public:
    explicit CAudioConfigPropertyPage(CConfigPropertySheet& sheet);

protected:
    void OnClicked(int id) override;
    void ShowValues() override;
    bool SavesConfiguration() const override { return false; }
};

// Detailed Settings 1: video standard, drop-frame display, output signal, pause field, DV format
// and the overlay's display adapter.
class BOARDSET_API CDetailConfigPropertyPage : public ConfigPage {
public:
    explicit CDetailConfigPropertyPage(CConfigPropertySheet& sheet);

protected:
    void OnInitDialog() override;
    void OnSelChange(int id) override;
    void OnClicked(int id) override;
    void ShowValues() override;
    void AfterApply(const std::vector<bool>& changed) override;
    void OnDefault() override;
    // Cancel also takes back the restart that a changed standard asked for.
    void OnCancel() override;

private:
    void FillOutputList(int standard);
    void ShowStandardDependents();
    int initialStandard_ = 0;
    int initialAdapter_ = 0;
    DWORD initialRate_ = 48000;
};

// Detailed Settings 2: the I/O box connection and the on-board DV connector.
class BOARDSET_API CDetail2ConfigPropertyPage : public ConfigPage {
public:
    explicit CDetail2ConfigPropertyPage(CConfigPropertySheet& sheet);

protected:
    void OnClicked(int id) override;
    void ShowValues() override;
    bool SavesConfiguration() const override { return false; }
};

// How a sheet is shown modally. The sheet's window installs one; tests install their own, which
// drive the pages and end the session with OK, Cancel or Apply through the sheet.
class BOARDSET_API SheetPresenter {
public:
    virtual ~SheetPresenter() = default;
    // Runs the modal session; the start page is active. Answers the modal result.
    virtual INT_PTR Run(CConfigPropertySheet& sheet) = 0;
    // During the session: shows the page at index as a click on its tab does. False when the
    // presenter leaves that to the sheet.
    virtual bool Select(CConfigPropertySheet& sheet, int index) { return false; }
};

// Installs a presenter for the process (null: the sheet's window) and answers the one before.
BOARDSET_API SheetPresenter* SetSheetPresenter(SheetPresenter* presenter);
// The sheet's window: a property sheet with a page window for each page of the sheet.
SheetPresenter& WindowPresenter();

// A sheet's hold on the driver library, for the sheet's life.
class BoardLink {
public:
    BoardLink();
    ~BoardLink();
    BoardLink(const BoardLink&) = delete;
    BoardLink& operator=(const BoardLink&) = delete;
};

class BOARDSET_API CConfigPropertySheet {
public:
    CConfigPropertySheet(LPCSTR caption, HWND parent);
    virtual ~CConfigPropertySheet();
    CConfigPropertySheet(const CConfigPropertySheet&) = delete;
    CConfigPropertySheet& operator=(const CConfigPropertySheet&) = delete;

    // Chooses the start page, then runs the modal session; -1 when the sheet cannot be shown.
    virtual INT_PTR DoModal();

    // The window handle: the sheet's key. Null while the sheet is not on screen.
    HWND Handle() const { return window_; }
    // The sheet's window tells its handle when it is made and null when it goes.
    void SetHandle(HWND window) { window_ = window; }
    const std::string& Caption() const { return caption_; }
    HWND Parent() const { return parent_; }
    bool HasHelpButton() const { return false; }

    // The pages in the sheet, by index.
    int PageCount() const { return static_cast<int>(pages_.size()); }
    ConfigPage* Page(int index) const;
    int PageIndex(const ConfigPage* page) const;
    int AddPage(ConfigPage* page);
    bool RemovePage(int index);
    // The page objects the sheet owns, whether in the sheet or not.
    CInputConfigPropertyPage& InputPage(int input) { return input == 0 ? input1_ : input2_; }
    CSyncRecConfigPropertyPage& SyncRecPage() { return syncRec_; }
    CCompressConfigPropertyPage& CompressPage() { return compress_; }
    CAudioConfigPropertyPage& AudioPage() { return audio_; }
    CDetailConfigPropertyPage& DetailPage() { return detail_; }
    CDetail2ConfigPropertyPage& Detail2Page() { return detail2_; }

    // The start page: set by KVTConfigSetActivePage, which turns the automatic choice off.
    BOOL SetActivePage(int index);
    bool AutomaticStartPage() const { return automaticStart_; }
    // The index DoModal starts on.
    int StartPageIndex() const;

    // During the modal session: the active page, switching pages, and the three buttons.
    int ActiveIndex() const { return active_; }
    ConfigPage* ActivePage() const { return Page(active_); }
    bool ShowPage(int index);
    INT_PTR PressOK();
    INT_PTR PressCancel();
    void PressApply();

    // What the pages tell the sheet.
    void SetRestartNeeded(bool needed) { restartNeeded_ = needed; }
    bool RestartNeeded() const { return restartNeeded_; }
    void SetSelectedInput(WORD input) { selectedInput_ = input; }
    WORD SelectedInput() const { return selectedInput_; }
    void SetStartPageIdentity(int identity) { startIdentity_ = identity; }
    int StartPageIdentity() const { return startIdentity_; }

    // Writes "DefaultPage"; a restart clears the flag first.
    void SaveStartPage() const;
    void RestartNow();

private:
    void EndSession();

    BoardLink link_;
    CInputConfigPropertyPage input1_;
    CInputConfigPropertyPage input2_;
    CSyncRecConfigPropertyPage syncRec_;
    CCompressConfigPropertyPage compress_;
    CAudioConfigPropertyPage audio_;
    CDetailConfigPropertyPage detail_;
    CDetail2ConfigPropertyPage detail2_;
    bool restartNeeded_ = false;
    WORD selectedInput_ = 0xFFFF;
    int startIdentity_ = 0;
    bool automaticStart_ = true;
    int startIndex_ = 0;

    std::vector<ConfigPage*> pages_;
    std::string caption_;
    HWND parent_ = nullptr;
    HWND window_ = nullptr;
    int active_ = -1;
};

// The library's strings in the machine's language (Japanese or English).
BOARDSET_API std::string LoadLibraryString(UINT id);


}  // namespace boardset
