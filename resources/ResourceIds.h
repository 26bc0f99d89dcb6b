// Numbers shared by the resource script and the code that shows the dialogs.
// Plain #defines only: windres reads this file too.
#pragma once

#define IDD_PARAMETERS 101
#define IDD_ABOUT 16000
#define IDS_ABOUT_TEXT 16000
#define IDR_PROPERTY_LIST 16000

// Parameters dialog
#define IDC_DROP_AMOUNT 1000
#define IDC_DROP_SIZE 1001
#define IDC_CONFIRM 1002
#define IDC_CANCEL_RUN 1003

// About box
#define IDC_ABOUT_TEXT 3
#define IDC_MAIN_SITE 4
#define IDC_PARTNER_SITE 5
