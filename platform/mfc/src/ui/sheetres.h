// The class library's texts of the property sheet's buttons.
#pragma once

#define AFX_IDS_SHEET_OK 0xF380
#define AFX_IDS_SHEET_CANCEL 0xF381
#define AFX_IDS_SHEET_APPLY 0xF382
#define AFX_IDS_SHEET_HELP 0xF383
