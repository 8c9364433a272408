// Resource ids of the framework tests.
#pragma once

#define IDR_MAINFRAME 128
#define ID_BOTH 32800       // handled by the view and the frame
#define ID_DOC_FRAME 32801  // handled by the document and the frame
#define ID_FRAME_ONLY 32802
#define ID_APP_RANGE_FIRST 32810  // the application's range
#define ID_APP_RANGE_LAST 32815
#define ID_NO_HANDLER 32820
#define ID_GREYED 32821     // handled, but its update handler disables it
#define ID_CHECKED 32822
#define ID_INTERNAL 32766   // a number the frame's OnCommand takes itself
#define ID_INDICATOR_LONG 32830   // a status pane with a long text
#define ID_INDICATOR_SHORT 32831
#define ID_SEARCH_JUMP 32840      // the first command of a popup greyed as a whole
#define IDD_CONTROLBAR 131        // a dialog bar's template
#define IDD_POPUPBAR 132          // a template of a window of its own: no bar
#define IDC_DOCK_BACK 101         // on the dialog bar: the frame docks it at the bottom again
#define IDC_BAR_NOBODY 102        // a button that nobody handles
#define IDC_BAR_EDIT 103          // an edit that nobody handles
#define IDC_BAR_CHECK 104         // a check box whose update handler checks it
