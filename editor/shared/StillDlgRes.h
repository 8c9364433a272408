// Ids of the still image dialog (template 135), compiled into each program that shows it.
#pragma once

#define IDD_STILL_CAPTURE 135
#define IDC_STILL_NAME 1005
#define IDC_STILL_BROWSE 1006
#define IDC_STILL_FRAME 1011
#define IDC_STILL_ODD 1012
#define IDC_STILL_EVEN 1013
#define IDC_STILL_NO_FILTER 1014
#define IDC_STILL_FULL_SCREEN 1015
#define IDC_STILL_MOTION 1016
#define IDC_STILL_SIZE_FULL 1017
#define IDC_STILL_SIZE_REDUCED 1018
#define IDS_STILL_WRITE_FAILED 32290
