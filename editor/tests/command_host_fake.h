// The timeline panel and the view as the command sets see them, for the tests of those sets on
// a real timeline model: an undo list of counted snapshots, the view commands and accelerator
// tables asked for, a scripted Transition dialog, and a title editor "window" that is the
// sheet made ready without one.
#pragma once

#include "DefSheet.h"
#include "TextSetting.h"
#include "TimelineCommandHost.h"
#include "TransitionCommands.h"

#include <MltAvi.h>
#include <winqt/winqt.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace commandtest {

// Starts the window layer with a made-up command line and gives the command sets a host that
// records what they ask for. Requests are counted or appended to public vectors, and answers come
// from public fields that a test sets beforehand, so a test sets up the host, runs a command and
// then reads the fields. Colour clips are the exception: they go through to the real timeline
// model.
inline void StartWindowLayerOnce()
{
    // Qt's application object keeps references to argc and argv, so their storage must outlive
    // this call.
    static int argc = 1;
    static char name[] = "editor_title_tests";
    static char* argv[] = {name, nullptr};
    // A platform already chosen in the environment wins. The default must be in place before
    // Start, because Qt reads it when the application is created.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    winqt::Start(argc, argv);
}

struct LayerFirst {
    LayerFirst() { StartWindowLayerOnce(); }
};

class FakeHost : public CTimelineCommandHost {
public:
    BOOL IsWaitingForJob() override { return waiting; }
    void StopAndWait(BOOL) override {}
    BOOL PushUndo() override
    {
        // A net count: a push that is later discarded leaves it where it was.
        ++undo;
        return TRUE;
    }
    void DiscardLastUndo() override { --undo; }
    void SetModified() override { ++modified; }
    void RedrawTracks() override {}
    void RebuildStrip() override {}
    void Jump(LONG nFrame) override { jumps.push_back(nFrame); }
    void Play() override {}
    void ResetSplitPoint() override { ++splitResets; }
    LONG EditDefault(int n) override
    {
        if (n == defTitleInLength)
            return in;
        if (n == defTitleLength)
            return body;
        if (n == defTitleOutLength)
            return out;
        // An index outside the table answers 0 instead of reading past values.
        return n >= 0 && n < defValueCount ? values[n] : 0;
    }
    BOOL CreateEditorWindow(CTextSetting* pEditor) override
    {
        pEditor->m_strProgramFolder = "C:\\";
        pEditor->m_bPal = TRUE;
        pEditor->m_nTitleHeight = 576;
        pEditor->m_bReady = TRUE;
        return TRUE;
    }
    BOOL IsSquarePixelOn() override { return square; }
    void SendViewCommand(UINT nID) override { commands.push_back(nID); }
    void SetAccelerators(UINT nTable) override { tables.push_back(nTable); }
    void RestoreLoopPlay() override { ++loopRestores; }
    // The top bit of the SHORT means the key is down, which makes it negative.
    BOOL IsCtrlHeld() override { return ::GetAsyncKeyState(VK_CONTROL) < 0; }
    BOOL RenderTitleNow(int n) override
    {
        // Shared with RenderTransitionNow, so the vector keeps the order of both kinds of render
        // but not which kind each was.
        renders.push_back(n);
        return TRUE;
    }
    void EditorClosed() override { ++closed; }
    void SetPreviewEditor(CTextSetting* p) override { preview = p; }
    BOOL IsTitleEditorOpen() override { return titleOpen; }
    void UpdatePositionRange() override {}
    void RestartOverlay() override { ++overlayRestarts; }
    BOOL RenderTransitionNow(int t) override
    {
        renders.push_back(t);
        return TRUE;
    }
    BOOL RunTransitionDialog(int, CString& name, LONG& duration) override
    {
        ++dialogs;
        // A cancelled dialog is still counted, and leaves name and duration untouched.
        if (!dialogOk)
            return FALSE;
        name = dialogName;
        duration = dialogDuration;
        return TRUE;
    }
    BOOL PutColorClip(int nIndex, LPCTSTR lpszName, LONG nOut) override
    {
        // Recorded before the model check, so a request without a model is noted although it
        // returns FALSE.
        colourClips.emplace_back(lpszName);
        return model != nullptr && CTransitionCommands::PutColorClip(*model, nIndex, lpszName, nOut, 576);
    }

    BOOL titleOpen = FALSE, dialogOk = FALSE;
    CString dialogName;
    LONG dialogDuration = 0;
    int overlayRestarts = 0, dialogs = 0;
    std::vector<std::string> colourClips;
    CMltAvi* model = nullptr;

    BOOL waiting = FALSE;
    BOOL square = FALSE;
    LONG in = 5, body = 10, out = 5;
    LONG values[defValueCount] = {};
    int undo = 0, modified = 0, splitResets = 0, loopRestores = 0, closed = 0;
    std::vector<LONG> jumps;
    std::vector<UINT> commands, tables;
    std::vector<int> renders;
    CTextSetting* preview = nullptr;
};

}  // namespace commandtest
