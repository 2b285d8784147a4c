// The drives whose \MISSION (or \CLASSIC) ZOT serves, taken once at
// installation: the game asks only its CD for its missions, and an open of
// that directory on any other drive is a player's own copy or edit, which a
// redirect would turn against the install drive's files.
#include "dos/dos.h"
#include "dos/facts.h"
#include "installer/installer.h"
#include "redirector/nameindex.h"

namespace {

// Every letter but A: and B:, the floppies: when DOS cannot say which drive
// is the CD.
constexpr uint32_t AllButFloppies = ((uint32_t(1) << DriveLetters) - 1) & ~uint32_t(3);

}  // namespace

// DOS 2 has no multiplex interrupt (its vector may not even be set), and
// every answer is checked: a bare IRET gives back the registers as they
// went in. Either call alone can name the CD: 150Bh may never be answered
// (an extension without it, or a handler ahead of it that does not pass it
// on), and 1500h may be answered by another program's own installation
// check, or with a first letter past the CD. So 150Bh is asked for every
// letter, and only when it names none is 1500h believed.
uint32_t FindCdromDrives() {
    if (DosMajor() < 3) return 0;
    const uint16_t vector = uint16_t(Dos::MultiplexInterrupt * 4);
    if ((Machine::FarRead16(0, vector) | Machine::FarRead16(0, uint16_t(vector + 2))) == 0) return 0;
    uint32_t mask = 0;
    for (uint16_t drive = 0; drive < DriveLetters; ++drive)
        if (Dos::IsCdromDrive(drive)) mask |= uint32_t(1) << drive;
    if (mask != 0) return mask;
    uint16_t first = 0;
    const uint16_t count = Dos::CdromDrives(first);
    if (count == 0 || first >= DriveLetters || count > DriveLetters - first) return 0;
    return ((uint32_t(1) << count) - 1) << first;
}

uint32_t DriveBit(int16_t driveCode) {
    return driveCode >= 'A' && driveCode <= 'Z' ? uint32_t(1) << (driveCode - 'A') : 0;
}

uint32_t ServedDrivesOf(uint32_t cdroms, int16_t driveCode) {
    return (cdroms != 0 ? cdroms : AllButFloppies) & ~DriveBit(driveCode);
}

uint32_t FindServedDrives(int16_t driveCode) { return ServedDrivesOf(FindCdromDrives(), driveCode); }
