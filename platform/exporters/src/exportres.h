// Ids of the export libraries' dialogs.
#pragma once

#define IDD_EXPORT 100
#define IDC_EXPORT_FILE 101
#define IDC_EXPORT_RATE 102
#define IDC_EXPORT_BITRATE 103
