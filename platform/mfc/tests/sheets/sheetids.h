// Ids of the property sheet tests.
#pragma once

#define IDD_LEVEL 1000
#define IDD_OTHER 1001
#define IDD_BIG 1002
#define IDS_LEVEL_TITLE 1100
#define IDI_LEVEL 4300

#define IDC_SLIDER 1200
#define IDC_VALUE 1210
#define IDC_SPIN 1220
#define IDC_LABEL 1230
#define IDC_OPTION 1300
#define IDC_FIRST 1301
#define IDC_SECOND 1302
