// The frame limiter: at most MAX_FPS frames a second (1 to 80), none while
// the redraw lock is held.
#pragma once

// 1 when a frame may be produced now (and the frame's time is taken), else
// 0. A forced frame ignores the interval but not the redraw lock.
int IsFrameDue(int forced);
// MAX_FPS is read again on the next use and the last frame is forgotten
// (tests).
void ResetFrameLimiter();
