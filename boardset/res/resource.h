// Ids of the configuration library's resources: its splash, the pages of its sheet and their
// controls, and its strings. The script, the library's sources and its tests use these names.
#pragma once

// The splash that the driver library shows while the board comes up.
#define IDD_SPLASH 133
#define IDB_SPLASH 134
#define IDC_SPLASH_PICTURE 1003

// The icons on the tabs of INPUT 1 and INPUT 2.
#define IDI_INPUT1 4300
#define IDI_INPUT2 4400

// The page templates.
#define IDD_INPUT 1000
#define IDD_SYNCREC 2000
#define IDD_DETAIL 3000
#define IDD_COMPRESS 4000
#define IDD_AUDIO 142
#define IDD_DETAIL2 143

// Every page: each setting takes the board's default.
#define IDC_DEFAULT 1800

// INPUT 1 and INPUT 2: a slider, its edit field and its spin for each picture setting.
#define IDC_BRIGHTNESS_SLIDER 1200
#define IDC_BRIGHTNESS_EDIT 1210
#define IDC_BRIGHTNESS_SPIN 1220
#define IDC_CONTRAST_SLIDER 1300
#define IDC_CONTRAST_EDIT 1310
#define IDC_CONTRAST_SPIN 1320
#define IDC_SATURATION_SLIDER 1400
#define IDC_SATURATION_EDIT 1410
#define IDC_SATURATION_SPIN 1420
#define IDC_HUE_SLIDER 1500
#define IDC_HUE_EDIT 1510
#define IDC_HUE_SPIN 1520
#define IDC_SHARPNESS_SLIDER 1600
#define IDC_SHARPNESS_EDIT 1610
#define IDC_SHARPNESS_SPIN 1620
#define IDC_AUDIO_SOURCE 1700
#define IDC_SETUP_GROUP 1010
#define IDC_SETUP_0IRE 1008
#define IDC_SETUP_75IRE 1009

// Sync Rec: the playback start, the recording stop and the record position, each a slider, an
// edit field, a spin and a description.
#define IDC_START_SLIDER 2100
#define IDC_START_EDIT 2110
#define IDC_START_SPIN 2120
#define IDC_START_TEXT 2130
#define IDC_STOP_SLIDER 2200
#define IDC_STOP_EDIT 2210
#define IDC_STOP_SPIN 2220
#define IDC_STOP_TEXT 2230
#define IDC_POSITION_SLIDER 1005
#define IDC_POSITION_EDIT 1006
#define IDC_POSITION_SPIN 1007
#define IDC_POSITION_TEXT 2231

// Compression Settings.
#define IDC_COMPRESS_HARDWARE 4100
#define IDC_COMPRESS_SOFTWARE 4101
#define IDC_DECOMPRESS_HARDWARE 4200
#define IDC_DECOMPRESS_SOFTWARE 4201
#define IDC_RGB_RANGE 1017

// Digital Audio: the copy status of the DV output, the capture and the playback rate.
#define IDC_COPY_NOT_RECORDABLE 1014
#define IDC_COPY_PROHIBITED 1015
#define IDC_COPY_ONCE 1016
#define IDC_COPY_FREE 1017
#define IDC_CAPTURE_ORIGINAL 1018
#define IDC_CAPTURE_CONVERT 1019
#define IDC_PLAYBACK_ORIGINAL 1020
#define IDC_PLAYBACK_44K 1021
#define IDC_PLAYBACK_48K 1022
#define IDC_PLAYBACK_32K 1023

// Detailed Settings 1.
#define IDC_STANDARD 3200
#define IDC_DROP_FRAME 1002
#define IDC_OUTPUT 3400
#define IDC_PAUSE_FIELD 1003
#define IDC_DV_FORMAT 1004
#define IDC_ADAPTER 3500

// Detailed Settings 2: the I/O box connection and the on-board DV connector.
#define IDC_BOX_INTERNAL 3300
#define IDC_BOX_EXTERNAL 3301
#define IDC_CONNECTOR_NONE 3304
#define IDC_CONNECTOR_DV1 3305
#define IDC_CONNECTOR_DV2 143

// Strings. Strings and controls are numbered apart: 2231 is a string of the recording stop and
// the record position's description control.
#define IDS_SHEET_CAPTION 100
#define IDS_INPUT1 1001
#define IDS_INPUT2 1002
#define IDS_START_EARLY 2131
#define IDS_START_LATE 2132
#define IDS_START_NONE 2133
#define IDS_STOP_EARLY 2231
#define IDS_STOP_LATE 2232
#define IDS_STOP_NONE 2233
#define IDS_POSITION_BEFORE 2331
#define IDS_POSITION_AFTER 2332
#define IDS_POSITION_NONE 2333
#define IDS_OUTPUT_YUV 3410
#define IDS_OUTPUT_SVIDEO 3411
#define IDS_RESTART 3508
