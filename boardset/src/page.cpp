// What every configuration page does: its controls, its settings with their start values, and
// the common work of cancel, apply and the default button.
#include <boardset/pages.h>

#include "library.h"

#include "driverlink.h"
#include "resource.h"

#include <algorithm>
#include <stdexcept>

namespace boardset {

ConfigPage::ConfigPage(CConfigPropertySheet& sheet, UINT templateId, int identity, std::string caption)
    : sheet_(sheet), templateId_(templateId), identity_(identity), caption_(std::move(caption))
{
    AddControl(ControlKind::Button, IDC_DEFAULT, "Return to &default");
}

ConfigPage::~ConfigPage() = default;

void ConfigPage::Activate()
{
    // The page reads the board on its first activation only; coming back to its tab runs just
    // OnSetActive, so changes made meanwhile stay. Close resets this.
    if (!created_) {
        created_ = true;
        modified_ = false;
        OnInitDialog();
    }
    OnSetActive();
    sheet_.SetStartPageIdentity(identity_);
}

bool ConfigPage::Apply()
{
    // A page never shown has read nothing from the board, so it has nothing to write.
    if (!created_)
        return true;
    std::vector<bool> changed(settings_.size(), false);
    bool any = false;
    for (size_t i = 0; i < settings_.size(); ++i) {
        Setting& s = settings_[i];
        if (s.current == s.start)
            continue;
        changed[i] = true;
        any = true;
        // Change has already written the value; this writes it again and moves the start value up.
        // With start 50 and current 60, start becomes 60 and a later Cancel writes nothing. After
        // a refusal start stays 50, so Cancel still restores it.
        if (s.write(s.current))
            s.start = s.current;
    }
    if (any && SavesConfiguration())
        KvtSaveConfiguration();
    // Called even when nothing differed; changed then holds only false. Its indexes are those of
    // the settings.
    AfterApply(changed);
    modified_ = false;
    return true;
}

void ConfigPage::Cancel()
{
    if (created_)
        OnCancel();
}

// Goes back to the last applied value, not the one at opening: 50 moved to 60, applied, then moved
// to 70 restores 60. It calls write directly, so current and the controls keep what the user set.
void ConfigPage::OnCancel()
{
    for (Setting& s : settings_)
        if (s.current != s.start)
            s.write(s.start);
}

void ConfigPage::Close()
{
    created_ = false;
    modified_ = false;
}

void ConfigPage::OnInitDialog()
{
    ReadValues();
    for (Setting& s : settings_)
        s.start = s.current;
    ShowValues();
}

// Refreshes current only. The start values stay, so a reading that differs from them counts as a
// change for Apply and Cancel.
void ConfigPage::ReadValues()
{
    for (Setting& s : settings_)
        s.current = s.read();
}

// The write comes first: a refused value never reaches current, so Apply and Cancel do not see it.
// An equal value is written again and marks the page too.
bool ConfigPage::Change(size_t index, int value)
{
    Setting& s = settings_[index];
    if (!s.write(value))
        return false;
    s.current = value;
    SetModified();
    return true;
}

// Goes through Change, so Cancel can still undo the defaults. ShowValues comes last and shows the
// old value for a setting whose default was refused.
void ConfigPage::ReturnToDefault()
{
    for (size_t i = 0; i < settings_.size(); ++i)
        Change(i, settings_[i].fallback());
    ShowValues();
}

// The order of the calls gives the indexes that Change and SliderRow use. The returned reference
// holds only until the next call, which may move the vector's elements.
ConfigPage::Setting& ConfigPage::AddSetting(std::function<int()> read, std::function<bool(int)> write,
                                            std::function<int()> fallback)
{
    settings_.push_back(Setting{0, 0, std::move(write), std::move(read), std::move(fallback)});
    return settings_.back();
}

bool ConfigPage::MoveSlider(int id, int pos)
{
    // HasControl has to come before Ctl, which throws for an unknown id.
    if (!created_ || !HasControl(id) || !Ctl(id).enabled || Ctl(id).kind != ControlKind::Slider)
        return false;
    Control& c = Ctl(id);
    // With a range of 0 to 100, a move to 130 ends at 100. Until SetRange is called the range is 0
    // to 0.
    c.pos = std::clamp(pos, c.low, c.high);
    OnSlider(id);
    return true;
}

bool ConfigPage::TypeText(int id, std::string_view text)
{
    if (!created_ || !HasControl(id) || !Ctl(id).enabled || Ctl(id).kind != ControlKind::Edit)
        return false;
    // Stored unchecked, because the handler reads the text back from the control.
    Ctl(id).text = std::string(text);
    OnEditChange(id);
    return true;
}

bool ConfigPage::SelectItem(int id, int index)
{
    if (!created_ || !HasControl(id) || !Ctl(id).enabled || Ctl(id).kind != ControlKind::List)
        return false;
    Control& c = Ctl(id);
    if (index < 0 || index >= static_cast<int>(c.items.size()))
        return false;
    c.selection = index;
    OnSelChange(id);
    return true;
}

bool ConfigPage::Click(int id)
{
    if (!created_ || !HasControl(id) || !Ctl(id).enabled)
        return false;
    Control& c = Ctl(id);
    switch (c.kind) {
    case ControlKind::Radio:
        for (int other : c.group)
            Ctl(other).checked = other == id;
        break;
    case ControlKind::Check:
        // Toggled before OnClicked, so the handler reads the new state.
        c.checked = !c.checked;
        break;
    case ControlKind::Button:
        break;
    default:
        return false;
    }
    if (id == IDC_DEFAULT && c.kind == ControlKind::Button)
        OnDefault();
    else
        OnClicked(id);
    return true;
}

bool ConfigPage::HasControl(int id) const
{
    return controls_.count(id) != 0;
}

const Control& ConfigPage::Item(int id) const
{
    auto it = controls_.find(id);
    if (it == controls_.end())
        throw std::out_of_range("no control " + std::to_string(id) + " on page " + caption_);
    return it->second;
}

Control& ConfigPage::Ctl(int id)
{
    return const_cast<Control&>(Item(id));
}

std::vector<std::string> ConfigPage::ItemTexts(int id) const
{
    std::vector<std::string> texts;
    for (const ListItem& item : Item(id).items)
        texts.push_back(item.text);
    return texts;
}

Control& ConfigPage::AddControl(ControlKind kind, int id, std::string text)
{
    // An id already present keeps its entry, with kind and text replaced. References to map
    // entries stay valid as more controls are added.
    Control& c = controls_[id];
    c.kind = kind;
    c.id = id;
    c.text = std::move(text);
    return c;
}

// Each button carries the whole group, which lets Click clear the others without a search.
void ConfigPage::AddRadioGroup(const std::vector<int>& idsInTabOrder)
{
    for (int id : idsInTabOrder)
        AddControl(ControlKind::Radio, id).group = idsInTabOrder;
}

// An index outside the group, such as -1, leaves every button unchecked. No handler runs, so
// nothing is written to the board.
void ConfigPage::ShowRadio(const std::vector<int>& idsInTabOrder, int index)
{
    for (size_t i = 0; i < idsInTabOrder.size(); ++i)
        Ctl(idsInTabOrder[i]).checked = static_cast<int>(i) == index;
}

int ConfigPage::RadioIndex(const std::vector<int>& idsInTabOrder, int id) const
{
    auto it = std::find(idsInTabOrder.begin(), idsInTabOrder.end(), id);
    return it == idsInTabOrder.end() ? -1 : static_cast<int>(it - idsInTabOrder.begin());
}

void ConfigPage::FillList(int id, const std::vector<ListItem>& items)
{
    Control& c = Ctl(id);
    c.items = items;
    // The old index would point into the replaced items; ShowListData can select again afterwards.
    c.selection = -1;
}

// The first item with this data wins; without a match the list shows no selection.
void ConfigPage::ShowListData(int id, DWORD data)
{
    Control& c = Ctl(id);
    c.selection = -1;
    for (size_t i = 0; i < c.items.size(); ++i)
        if (c.items[i].data == data) {
            c.selection = static_cast<int>(i);
            break;
        }
}

void ConfigPage::SetRange(int id, int low, int high)
{
    Control& c = Ctl(id);
    c.low = low;
    c.high = high;
}

}  // namespace boardset

namespace boardset {

// Only records the range; ShowRows puts it into the slider and the spin.
void ConfigPage::AddSliderRow(const SliderRow& row)
{
    AddControl(ControlKind::Slider, row.slider);
    AddControl(ControlKind::Edit, row.edit);
    AddControl(ControlKind::Spin, row.spin);
    rows_.push_back(row);
}

const ConfigPage::SliderRow* ConfigPage::SliderMoved(int id)
{
    for (const SliderRow& row : rows_) {
        if (row.slider != id)
            continue;
        const int value = Ctl(id).pos;
        // On a refusal the edit field and spin keep the old value, yet the row is still returned.
        if (Change(row.setting, value)) {
            Ctl(row.edit).text = std::to_string(value);
            Ctl(row.spin).pos = value;
        }
        return &row;
    }
    return nullptr;
}

const ConfigPage::SliderRow* ConfigPage::EditChanged(int id)
{
    for (const SliderRow& row : rows_) {
        if (row.edit != id)
            continue;
        const std::string& text = Ctl(id).text;
        if (text.empty() || text == "-")
            return nullptr;
        size_t used = 0;
        long value = 0;
        bool number = true;
        try {
            value = std::stol(text, &used);
        } catch (const std::exception&) {
            number = false;
        }
        // stol stops at the first character that is no digit: "12a" gives 12 with used 2 of 3, so
        // it is rejected like a number out of range.
        if (!number || used != text.size() || value < row.low || value > row.high) {
            ShowRangeMessage(row.low, row.high);
            return nullptr;
        }
        // The edit field is left as typed: "07" sets slider and spin to 7 but stays "07".
        if (Change(row.setting, static_cast<int>(value))) {
            Ctl(row.slider).pos = static_cast<int>(value);
            Ctl(row.spin).pos = static_cast<int>(value);
        }
        return &row;
    }
    return nullptr;
}

// Sets the controls directly, without their handlers, so showing a value does not write it back.
void ConfigPage::ShowRow(const SliderRow& row)
{
    const int value = settings_[row.setting].current;
    Ctl(row.slider).pos = value;
    Ctl(row.edit).text = std::to_string(value);
    Ctl(row.spin).pos = value;
}

void ConfigPage::ShowRows()
{
    for (const SliderRow& row : rows_) {
        SetRange(row.slider, row.low, row.high);
        SetRange(row.spin, row.low, row.high);
        ShowRow(row);
    }
}

}  // namespace boardset
