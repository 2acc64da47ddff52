#pragma once

// glibc looks at /etc/localtime again on every local-time conversion while TZ
// is unset, and Qt converts for every local time it makes or reads: one stat
// call each, which was most of the cost of storing readings that waited. With
// TZ naming that file it is read once. A change of the system's zone is then
// seen at the next start; daylight saving is in the file and needs none.
// Call first thing in main, before any time is made.
void readLocalTimeZoneOnce();
