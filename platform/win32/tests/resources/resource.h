// Ids of the test module's resources.
#define IDD_SETTINGS 100
#define IDC_NAME 1001
#define IDC_RADIO1 1002
#define IDC_RADIO2 1003
#define IDC_CHECK 1004
#define IDC_PICTURE 1005
#define IDB_PICTURE 134
#define IDR_MAIN 128
#define IDS_GREETING 100
#define IDS_WIDE 101
#define IDS_MISSING_IN_JAPANESE 117
#define IDS_ENGLISH_ONLY 300

// Declarations of a header are no business of the script: only the directives count.
typedef int NotForScripts;
struct Nothing { int x; };

#define TEST_MAKEID(a, b) ((a) * 16 + (b))
#define TEST_LEVEL 2
