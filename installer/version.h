// ZOT's version, defined here and nowhere else: the banner's credit line
// shows it, and scripts/version.sh hands it to the manual's title, the
// LSM and `make dist`.
#pragma once

#define ZOT_VERSION "1.0"
