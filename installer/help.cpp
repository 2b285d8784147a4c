// The help text.
#include "installer/startup.h"
#include "text/console.h"

// Serves both a request for help and a scan that found no files in either directory; callers rely
// on it not returning.
void ShowHelpAndExit() {
    PrintLine(EmptyText());
    PrintLine(LIT(" For use with Tolvenar's Quendo Collectors CD"));
    PrintLine(EmptyText());
    PrintLine(LIT(" Create a directory on the root directory of the hard drive"));
    PrintLine(LIT(" where you want to keep your custom missions called \\MISSION"));
    PrintLine(LIT(" For example:"));
    PrintLine(LIT("     C:\\ md MISSION"));
    PrintLine(LIT(" would create the directory C:\\MISSION.  Then copy all your"));
    PrintLine(LIT(" custom mission files *.QMF and *.BRF into that directory."));
    PrintLine(EmptyText());
    PrintLine(LIT("    Syntax:"));
    // The drive letter goes without a colon: the scan appends ":\MISSION\*.*" to it, so C becomes
    // C:\MISSION\*.*.
    PrintLine(LIT("           C:\\>ZOT {drive} {/u}"));
    PrintLine(LIT("    drive = disk drive containing the \\MISSION directory"));
    PrintLine(LIT("       /u = Uninstall"));
    PrintLine(EmptyText());
    ExitProgram();
}
