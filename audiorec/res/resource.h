// Ids of Zun Audio's resources and commands.
#pragma once

// Menus, toolbars, accelerators, the icon and the document string.
#define IDR_MAINFRAME 128
#define IDR_WAVBAR 131
#define IDR_DECKBAR 132
#define IDR_DECK_POPUP 132
#define IDR_CONTEXT_MENU 102
#define IDB_DIGITS 140
#define IDD_ABOUTBOX 100
#define IDD_REC_LEVEL 1010

// Strings.
#define IDS_FREE_MEMORY 102
#define IDS_FREE_DISK 103
#define IDS_UNKNOWN 104
#define IDS_WRONG_FILE 32868
#define IDS_OVERWRITE 32873

// About box and Rec Level dialog controls.
#define IDC_FREE_MEMORY 1000
#define IDC_FREE_DISK 1001
#define IDC_FREE_TIME 1002
#define IDC_LEVEL_SPIN 1011
#define IDC_LEVEL_EDIT 1012
#define IDC_LEVEL_RESET_DLG 1014

// Child windows of the view.
#define IDC_REC_LEVEL_SLIDER 101
#define IDC_LEVEL_RESET 103
#define ID_DECK_JOG_ITEM 105

// Internal commands: the driver, the media jobs and the editor talk to the program.
#define ID_EDIT_INOUT_CHANGED 32765
#define ID_FRAME_SHOWN 32766
#define ID_CAPTURE_DONE 32768
#define ID_STATUS_TEXT 32769
#define ID_PLAYBACK_DONE 32770
#define ID_SHUTTLE_DONE 32771

// Recording, transport and in/out.
#define ID_START_CAPTURE 32830
#define ID_START_SYNC_CAPTURE 32845
#define ID_STOP 32832
#define ID_PLAY 32833
#define ID_GO_START 32834
#define ID_PREV_FRAME 32835
#define ID_NEXT_FRAME 32836
#define ID_GO_END 32837
#define ID_SET_IN 32838
#define ID_SET_OUT 32839
#define ID_SEND_INOUT 32840
#define ID_SLIDER_ITEM 32841
#define ID_SLIDER_END 32861

// Inputs and formats.
#define ID_INPUT_DV1 32776
#define ID_INPUT_DV2 32777
#define ID_INPUT_1 32779
#define ID_INPUT_2 32780
#define ID_FORMAT_48 32761
#define ID_FORMAT_44 32762
#define ID_FORMAT_32 32764

// Settings.
#define ID_REPEAT 32782
#define ID_CAP34 32846
#define ID_LIMIT_TIME 32784
#define ID_AUTO_NAMES 32869
#define ID_CHECK_OVERWRITE 32872
#define ID_BOARD_PROPERTIES 32859
#define ID_REC_LEVEL 32865
#define ID_NEW_FILE_POST 32866
#define ID_FILE_PROPERTIES 32860
#define ID_FRAME_COUNTER 32867
#define ID_VIEW_CONTROLBAR 32781
#define ID_VIEW_DECKBAR 32853
#define ID_NOTHING_CTRL_F10 32863

// The deck.
#define ID_DECK_STOP 32789
#define ID_DECK_PLAY 32790
#define ID_DECK_PAUSE 32791
#define ID_DECK_REWIND 32792
#define ID_DECK_PREV_FRAME 32793
#define ID_DECK_NEXT_FRAME 32794
#define ID_DECK_FORWARD 32795
#define ID_DECK_REC 32813
#define ID_SYNC_REC 32812
#define ID_DECK_SPEED_F9 32796
#define ID_DECK_SPEED_F8 32797
#define ID_DECK_SPEED_F11 32798
#define ID_DECK_SPEED_F12 32799
#define ID_DECK_SPEED_F10 32800
#define ID_JOG_BACK 32886
#define ID_JOG_FORWARD 32887
#define ID_SHUTTLE 32888
#define ID_SHUTTLE_END 32889
#define ID_DECK_PLAY_PAUSE 32890

// The shared deck bar's popup.
#define ID_DV_DECK_1 32913
#define ID_DV_DECK_2 32914
#define ID_DV_PROPERTIES 32871
