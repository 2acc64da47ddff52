#pragma once

// Qt's raster engine hands every fill taller than about 96 rows to the global
// thread pool and waits for it. The viewer's fills (frames, scroll bars, the
// toolbar) are medium-sized, and starting and waking a thread per core cost
// more than the fills: about a third of the first frame. One pooled thread keeps
// the hand-over and drops the rest. Call once, after the application object
// is made; nothing else of the viewer uses the global pool.
void limitFillThreads();
