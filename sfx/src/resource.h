// Ids of the title effects' resources: the set-up dialogs of the soft wipes and soft slides and
// their controls. The string table numbers the effects' descriptions as the effects are numbered
// (0 to 11). The script, the library's sources and its tests use these names.
#pragma once

#define IDD_SOFTWIPE 100
#define IDD_SOFTSLIDE 101

#define IDC_BORDER_WIDTH 1000
#define IDC_BORDER_SPIN 1001
#define IDC_BORDER_INSIDE 1002
