// Dirty tiles: every operation that changes pixels of a page reports the
// changed rectangle here, and the frame compositor recomposes the tiles of
// every page that shows it.
#pragma once

struct TPage;
struct TRect;

// Marks a rectangle of a page dirty, after the change.
void MarkPageRect(TPage* page, const TRect& rect);
