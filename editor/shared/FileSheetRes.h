// Ids of the clip information sheet's resources (res/fileprop.rc), which every program that
// shows the sheet compiles into its own resources. String 32962 ("No Information") is the
// program's: each program's string table holds it.
#pragma once

// Page templates.
#define IDD_FILE_INFO 32234
#define IDD_EDIT_INFO 32235
#define IDD_REC_INFO 32236
#define IDD_REFAVI_INFO 32237

// File Information and Edit Information pages.
#define IDC_FILE_NAME 32236
#define IDC_FILE_LOCATION 32237
#define IDC_FILE_SIZE 32238
#define IDC_FILE_CREATED 32239
#define IDC_FILE_MODIFIED 32240
#define IDC_FILE_AUDIO 32241
#define IDC_PLAY_TIME 32242
#define IDC_IN_LABEL 32243
#define IDC_IN 32244
#define IDC_OUT_LABEL 32245
#define IDC_OUT 32246
#define IDC_DURATION_LABEL 32247
#define IDC_DURATION 32248
#define IDC_POSITION 32249

// Rec Information page.
#define IDC_REC_DATE 1001
#define IDC_REC_TIME 1002
#define IDC_REC_POSITION 1003
#define IDC_REC_IN 1005
#define IDC_REC_OUT 1006
#define IDC_REC_IN_LABEL 32245
#define IDC_REC_OUT_LABEL 32246
#define IDC_REC_SOURCE 32272

// Reference AVI Information page.
#define IDC_REF_FILE 1008
#define IDC_REF_LOCATION 1009
#define IDC_REF_POSITION 1010

// Texts.
#define IDS_FILE_PROPERTIES 32232
#define IDS_CLOSE 32233
#define IDS_SIZE_BYTES 32250
#define IDS_SIZE_KB 32251
#define IDS_SIZE_MB 32252
#define IDS_SIZE_GB 32253
#define IDS_FILE_TIME 32255
#define IDS_AUDIO_48K 32256
#define IDS_AUDIO_44K 32257
#define IDS_AUDIO_32K 32258
#define IDS_AUDIO_32K_12BIT 32259
#define IDS_AUDIO_NONE 32260
#define IDS_REC_NO_INFORMATION 32962
