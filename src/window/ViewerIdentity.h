#pragma once

// Names the running viewer to Qt and the desktop: application name and
// version, the desktop entry (so the window is matched to its menu item) and
// the window icon. Call once, right after the application object is made.
void identifyViewer();
