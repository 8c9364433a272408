// Resource ids of the record module.
#pragma once

#define IDD_RECORD_SETTINGS 129
#define IDC_REFERENCE_AVI 1001
#define IDC_INPUT_CHANNEL 1002
#define IDC_SAMPLING_RATE 1004
