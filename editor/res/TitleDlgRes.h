// The title editor's page templates, its New menu and their controls.
#pragma once

#define IDD_TITLE_ATTRIBUTES 32243
#define IDD_TITLE_COLORS 32244
#define IDD_TITLE_MOTION 32246
#define IDM_TITLE_NEW 168

// Shared by the Attributes and Color pages.
#define IDC_TTL_SAMPLE 1049
#define IDC_TTL_GUIDE 1147
#define IDC_TTL_TITLEBACK 1043
#define IDC_TTL_SCREEN_IMAGE 1152
#define IDC_TTL_SCREEN_BLACK 1153
#define IDC_TTL_SCREEN_WHITE 1154
#define IDC_TTL_NEW 1229
#define IDC_TTL_NEW_TEXT 1148
#define IDC_TTL_NEW_IMAGE 33054
#define IDC_TTL_COPY 1149
#define IDC_TTL_DELETE 1150
#define IDC_TTL_PREVIEW 1146
#define IDC_TTL_CENTER_V 1158
#define IDC_TTL_CENTER_H 1160
#define IDC_TTL_UP 1156
#define IDC_TTL_DOWN 1157
#define IDC_TTL_FONT_GROUP 1155
