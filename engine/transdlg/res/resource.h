// Ids of the transition dialog's resources. The script, the dialog's source and its tests use
// these names.
#pragma once

#define IDD_TRANSITION 154
#define IDC_TRANSITION_TYPES 1045           // list of effect names
#define IDC_TRANSITION_CONFIG 1046          // the effect's set-up
#define IDC_TRANSITION_TYPES_LABEL 1047
#define IDC_TRANSITION_DURATION_LABEL 1048
#define IDC_TRANSITION_DURATION 1225        // timecode
#define IDC_TRANSITION_SPIN 1226            // up-down beside the duration
