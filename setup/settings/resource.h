// Ids of the settings library's resources.
#pragma once

// Numbers the two dialog templates and their controls; in each radio group the ids follow the
// choice index.
#define IDD_SETTINGS 129
#define IDD_REBOOT 130

#define IDC_NTSC 1000
#define IDC_PAL 1001
#define IDC_S3 1002
#define IDC_RIVA 1003
#define IDC_INTERNAL 1004
#define IDC_EXTERNAL 1005
#define IDC_NEXT 1007
#define IDC_BACK 1012
#define IDC_QUIT 1013
#define IDC_RESTART_NOW 1014
#define IDC_RESTART_LATER 1015
