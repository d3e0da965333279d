#pragma once

// Local time from the system's zone file, read once. While TZ is unset,
// glibc looks at /etc/localtime again on every mktime(), which Qt calls for
// each local date-time it makes (a server's timestamps, read by the
// thousand). Naming the file in TZ keeps the same zone without that.
namespace LocalZone {

// Sets TZ to ":/etc/localtime" when TZ is unset and the file exists; a TZ
// the user set stays. Call first in main, before any thread starts.
void pinSystemZone();

} // namespace LocalZone
