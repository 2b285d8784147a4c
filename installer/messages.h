// The installer's fixed texts.
#pragma once

#define ZOT_TITLE "ZOT Quendo Collectors CD Custom Mission Support TSR"
#define ZOT_CREDIT "Written by the ZOT developers"
#define ZOT_STATUS "Freeware - copy and share freely"

#define MSG_REMOVED "ZOT removed"
#define MSG_REMOVE_FAILED "Unable to remove ZOT.  Re-boot now!"
#define MSG_ALREADY "ZOT already installed"
#define MSG_NOT_INSTALLED "ZOT not installed"
