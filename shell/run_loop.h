// The run loop: reset, start (or restart) object, start event, interpreter,
// for good. The program ends only through a shutdown path.
#pragma once

// Every run first raises the start event (kStartEventKey of engine/events.h)
// with three arguments: the message-window flag of a loaded save (0 on a
// fresh start), an empty text and 1 when the run comes back from a load.

[[noreturn]] void RunLoop();

// One run: reset, load the start or restart object, raise the start event
// and interpret until a restart (result 5) comes; loads of saves (result 2)
// stay inside the run. Returns when the next run is due.
void RunOnce();
