// Ids of the codec driver's resources: its icon and the controls of its about box (the dialog
// "Configure", named by its text). The script, the driver's sources and its tests use these names.
#pragma once

#define IDI_CODEC 101
#define IDC_ABOUT_ICON 1000
#define IDC_ABOUT_TITLE 1001
#define IDC_ABOUT_VERSION 1002
