// RequireMainThread: the guard of code that may run on the main thread only.
#pragma once

// The first call records the calling thread as the main thread; a later call from any other
// thread ends the process at once (abort), since that code would corrupt state it shares with
// nothing but the main thread.
void RequireMainThread();
// Whether the caller is the recorded main thread; false before the first RequireMainThread.
bool IsMainThread();
