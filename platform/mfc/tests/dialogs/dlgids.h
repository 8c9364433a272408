// Ids of the class library's dialog tests.
#pragma once

#define IDD_DATA 200
#define IDD_LIB 201
#define IDD_SPLASH 202

#define IDC_LABEL 1001
#define IDC_IN 1003
#define IDC_BATCH 1010
#define IDC_SEAMLESS 1011
#define IDC_AUDIO 1050
#define IDC_NAME 1101
#define IDC_OFFSET 1102
#define IDC_CLIPS 1103

#define IDC_ADD 1007
#define IDC_PICTURE 1008
#define IDB_PICTURE 134
#define IDS_OWN 100
