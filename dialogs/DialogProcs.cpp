#include <windows.h>

extern "C" INT_PTR CALLBACK GenericProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
extern "C" INT_PTR CALLBACK SetupDlgProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
