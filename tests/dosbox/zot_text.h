// ZOT's console text as the DOSBox tests expect it: the banner every run
// prints first, the help lines, and whole screens built from them (every
// line ends in CR LF).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "../../installer/version.h"

namespace zot_text {

inline const std::vector<std::string> kBanner = {
    "",
    "ZOT Quendo Collectors CD Custom Mission Support TSR",
    "",
    "Version " ZOT_VERSION ", written by the ZOT developers",
    "MIT License - free to use, copy, change and share",
};

inline const std::vector<std::string> kHelp = {
    "",
    " For use with Tolvenar's Quendo Collectors CD",
    "",
    " Create a directory on the root directory of the hard drive",
    " where you want to keep your custom missions called \\MISSION",
    " For example:",
    "     C:\\ md MISSION",
    " would create the directory C:\\MISSION.  Then copy all your",
    " custom mission files *.QMF and *.BRF into that directory.",
    "",
    "    Syntax:",
    "           C:\\>ZOT {drive} {/u}",
    "    drive = disk drive containing the \\MISSION directory",
    "       /u = Uninstall",
    "",
};

// The two lines an install prints after its count (and any Warning line)
// when it knows no CD-ROM drive and serves the fall-back.
inline std::vector<std::string> no_cd(char install) {
  const std::string drive = std::string(1, install) + ":";
  return {"Warning -> no CD-ROM drive found: serving every drive but A:, B: and " + drive,
          "           load the CD-ROM driver, or mount the CD as a CD, before ZOT"};
}

// ZOT's answer to the CD's own letter, before the help.
inline std::string cd_letter_error(const std::string& drive) {
  return "Error -> " + drive + " is the CD-ROM drive: give the hard drive instead (ZOT C)";
}

inline std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// The banner, then these lines.
inline std::string screen(std::initializer_list<std::string> lines) {
  return crlf(kBanner) + crlf(std::vector<std::string>(lines));
}

// The banner, these lines, then the no-CD lines for the install drive.
inline std::string no_cd_screen(std::initializer_list<std::string> lines, char install) {
  return screen(lines) + crlf(no_cd(install));
}

// The banner, these lines, then the help lines.
inline std::string screen_with_help(std::initializer_list<std::string> lines = {}) {
  return screen(lines) + crlf(kHelp);
}

}  // namespace zot_text
