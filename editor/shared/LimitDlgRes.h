// Ids of the Limit Capture Time dialog (template 150), compiled into each program that shows it.
#pragma once

#define IDD_LIMIT_CAPTURE_TIME 150
#define IDC_LIMIT_TIME_SPIN 1001
#define IDC_LIMIT_FRAME_SPIN 1002
#define IDC_LIMIT_TIME 1003
#define IDC_LIMIT_ENABLE 1004
#define IDC_LIMIT_FRAMES 1005
#define IDC_LIMIT_GROUP 1007
#define IDC_LIMIT_TIME_LABEL 1008
#define IDC_LIMIT_FRAME_LABEL 1009
