// Ids of the dialog tests' scripts.
#pragma once

// Numbers the tests' resources and controls as plain macros, which a resource script can expand
// where it could not read C++ constants.
#define IDD_CAPTURE 130
#define IDD_PLAIN 131
#define IDD_OWNCLASS 132
#define IDD_CENTER 133
#define IDD_MISSING_CLASS 134
#define IDD_PAGE 135

#define IDC_CAPTURE 1025
#define IDC_BATCH 1010
#define IDC_SEAMLESS 1011
#define IDC_IN 1003
#define IDC_OUT 1004
#define IDC_AUDIO 1050
#define IDC_HIDDEN 1051
#define IDC_APPLY 1100
#define IDC_NAME 1101

#define IDB_FACE 140
#define IDI_TINY 141
#define IDC_TINY 142
