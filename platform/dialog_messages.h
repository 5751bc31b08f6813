// Numbers of the dialog and control messages, notifications and command
// ids, as Windows gives them, since dialog procedures compare against them.
#pragma once
#include <cstdint>

#include "platform/window_messages.h"

namespace platform {

inline constexpr uint32_t WM_NOTIFY = 0x004E;

// Command ids of the standard buttons (also the message-box results).
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// WM_COMMAND notification codes (high word of wParam).
inline constexpr uint32_t BN_CLICKED = 0;
inline constexpr uint32_t STN_CLICKED = 0;
inline constexpr uint32_t CBN_SELCHANGE = 1;
inline constexpr uint32_t EN_CHANGE = 0x0300;

// Buttons.
inline constexpr uint32_t BM_GETCHECK = 0x00F0;
inline constexpr uint32_t BM_SETCHECK = 0x00F1;
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

// Trackbars (sliders); WM_HSCROLL carries TB_ codes in its low word.
inline constexpr uint32_t TBM_GETPOS = WM_USER;
inline constexpr uint32_t TBM_GETRANGEMIN = WM_USER + 1;
inline constexpr uint32_t TBM_GETRANGEMAX = WM_USER + 2;
inline constexpr uint32_t TBM_SETPOS = WM_USER + 5;
inline constexpr uint32_t TBM_SETRANGE = WM_USER + 6;
inline constexpr uint32_t TBM_SETRANGEMIN = WM_USER + 7;
inline constexpr uint32_t TBM_SETRANGEMAX = WM_USER + 8;
inline constexpr uint32_t TB_LINEUP = 0;
inline constexpr uint32_t TB_LINEDOWN = 1;
inline constexpr uint32_t TB_THUMBPOSITION = 4;
inline constexpr uint32_t TB_THUMBTRACK = 5;
inline constexpr uint32_t TB_ENDTRACK = 8;

// Combo boxes.
inline constexpr uint32_t CB_ADDSTRING = 0x0143;
inline constexpr uint32_t CB_GETCOUNT = 0x0146;
inline constexpr uint32_t CB_GETCURSEL = 0x0147;
inline constexpr uint32_t CB_RESETCONTENT = 0x014B;
inline constexpr uint32_t CB_SETCURSEL = 0x014E;
inline constexpr TLResult CB_ERR = -1;

// Tab controls.
inline constexpr uint32_t TCM_GETITEMCOUNT = 0x1304;
inline constexpr uint32_t TCM_GETCURSEL = 0x130B;
inline constexpr uint32_t TCM_SETCURSEL = 0x130C;

// List views.
inline constexpr uint32_t LVM_GETITEMCOUNT = 0x1004;
inline constexpr uint32_t LVM_DELETEALLITEMS = 0x1009;
inline constexpr uint32_t LVM_GETNEXTITEM = 0x100C;
inline constexpr uint32_t LVNI_SELECTED = 0x0002;

// WM_NOTIFY codes (negative, as Windows numbers them).
inline constexpr int NM_CLICK = -2;
inline constexpr int NM_DBLCLK = -3;
inline constexpr int NM_RCLICK = -5;
inline constexpr int LVN_ITEMCHANGED = -101;
inline constexpr int LVN_ITEMACTIVATE = -114;
inline constexpr int TCN_SELCHANGE = -551;
inline constexpr int TCN_SELCHANGING = -552;

// What WM_NOTIFY's lParam points at. The control is named by its id, as
// controls are records of their dialog, not windows of their own.
struct TNotifyHeader {
    TWindowHandle dialog = kNoWindow;
    int controlId = 0;
    int code = 0;
};

}  // namespace platform
