#pragma once
// Every read or write of the current record's rectangles and points goes
// through these, so no other code knows whether the host works in 16-bit or
// 32-bit coordinates. Valid only while a filter call (selectors 1..5) is served.
#include "plugin/HostRecords.h"

Rect32 ReadFilterRect();
Rect32 ReadOutRect();
void WriteOutRect(Rect32 rect);
Rect32 ReadRectA();
void WriteRectA(Rect32 rect);
Rect32 ReadRectB();
void WriteRectB(Rect32 rect);
Point32 ReadPointA();
Point32 ReadPointB();
Point32 ReadPointC();
