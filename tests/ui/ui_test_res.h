// Resource ids of the window toolkit's test program.
#pragma once

#define IDD_SKIN_TEST 300
#define IDB_SKIN_BACKGROUND 135  // the same ids as the program's own picture and cursor
#define IDC_SKIN_HAND 137

#define IDC_SKIN_TITLE 1001
#define IDC_SKIN_NAME 1002
#define IDC_SKIN_DISABLED 1003
#define IDC_SKIN_OPTION 1004
#define IDC_SKIN_FONT8 1011
#define IDC_SKIN_FONT9 1012
#define IDC_SKIN_FONT10 1013
#define IDC_SKIN_FONT12 1014
#define IDC_SKIN_FONT14 1015
#define IDC_SKIN_FONT14I 1016

#define IDS_SKIN_DISABLED_TIP 320
