// The view's switch to give the board up while the program is inactive, held at 0 for the
// length of a command that opens its own windows, and put back as it was on every way out.
#pragma once

class OverlayHold {
public:
    explicit OverlayHold(int& nSwitch) : m_nSwitch(nSwitch), m_nSaved(nSwitch) { m_nSwitch = 0; }
    ~OverlayHold() { m_nSwitch = m_nSaved; }
    OverlayHold(const OverlayHold&) = delete;
    OverlayHold& operator=(const OverlayHold&) = delete;

private:
    int& m_nSwitch;
    int m_nSaved;
};
