// Resource ids of the program.
#pragma once

#include "res/destination_ids.h"

#define IDR_MAINFRAME 128  // icon and menu of the hidden frame
#define IDR_TYPEFACE 150   // the dialogs' typeface (RCDATA, a TrueType file)

#define IDD_ABOUTBOX 100
#define IDC_CHECK_FOR_UPDATES 1020
#define IDC_ABOUT_VERSION 1021
#define IDC_QUESTIONS 1022

#define IDS_ABOUT_MENU 101
#define IDS_SAVE_ERROR 103
#define IDS_IMAGING_PAGE 108
#define IDS_SENDING_MAIL 109
#define IDS_NO_MAIL_SYSTEM 111
#define IDS_MAIL_BODY 112
#define IDS_ENCRYPTING 113

// 32821-32844: the texts of Simple MAPI's return codes 2-6 and 8-26, in that order.
#define IDS_MAPI_ERROR_FIRST 32821
#define IDS_MAIL_NOT_STARTED 32845  // %1: the PDF's path

// Commands of the hidden frame's menu.
#define IDC_MENU_OPEN_TEST_DIALOG 133
#define IDC_MENU_CLOSE_TEST_DIALOG 134
