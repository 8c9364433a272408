// The timecode entry dialogs' templates and controls.
#pragma once

#define IDD_TRIM 144
#define IDD_JUMP 145
#define IDD_DURATION 32249

// Jump and Trimming: a timecode edit and a frame edit per value, each with its spin.
#define IDC_TC_IN_SPIN 1001
#define IDC_TC_IN_FRAME_SPIN 1002
#define IDC_TC_IN 1003
#define IDC_TC_IN_FRAME 1004
#define IDC_TC_OUT 1005
#define IDC_TC_OUT_SPIN 1006
#define IDC_TC_OUT_FRAME 1007
#define IDC_TC_OUT_FRAME_SPIN 1008
#define IDC_TC_DURATION 1013
#define IDC_TC_DURATION_SPIN 1014
#define IDC_TC_DURATION_FRAME 1015
#define IDC_TC_DURATION_FRAME_SPIN 1016
#define IDC_TC_BEGIN 1017
#define IDC_TC_BEGIN_SPIN 1018
#define IDC_TC_BEGIN_FRAME 1019
#define IDC_TC_BEGIN_FRAME_SPIN 1020
// Duration.
#define IDC_TC_LENGTH 1039
#define IDC_TC_LENGTH_SPIN 1182
