// The installer's fixed texts.
#pragma once

#include "installer/version.h"

#define ZOT_TITLE "ZOT Quendo Collectors CD Custom Mission Support TSR"
// The banner's own two lines: the version and who wrote it, and the terms
// of the licence the package ships (DOC\ZOT\LICENSE.TXT).
#define ZOT_CREDIT "Version " ZOT_VERSION ", written by the ZOT developers"
#define ZOT_STATUS "MIT License - free to use, copy, change and share"

#define MSG_REMOVED "ZOT removed"
#define MSG_REMOVE_FAILED "Unable to remove ZOT.  Re-boot now!"
#define MSG_ALREADY "ZOT already installed"
#define MSG_NOT_INSTALLED "ZOT not installed"
#define MSG_NO_MEMORY "ZOT needs more free memory."
