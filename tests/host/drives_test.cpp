// Which drives the installer serves: the CD-ROM drives the extensions name
// on INT 2Fh, else every drive but the floppies; never the install drive.
#include <string>
#include <vector>
#include "dos/facts.h"
#include "installer/installer.h"
#include "support.h"

namespace {
using namespace zt;

// What answers on INT 2Fh.
enum class Multiplex {
    None,       // the vector is 0000:0000
    BareIret,   // a handler that answers nothing
    Extensions  // the CD-ROM extensions
};

struct DrivesCase {
    const char* name;
    std::string served;  // the letters served, in order
    int16_t drive = 'C';
    std::string cds = "";  // the CD-ROM drives the extensions know
    Multiplex multiplex = Multiplex::Extensions;
    uint8_t dosMajor = 5;
    // 1500h's answer when it is not the true one: count, first.
    int count = -1, first = -1;
    bool signatureForAll = false;  // 150Bh: BX ADADh for every drive, as DOSBox answers
};

const std::string kAllButFloppiesAndC = "DEFGHIJKLMNOPQRSTUVWXYZ";

std::string Letters(uint32_t mask) {
    std::string s;
    for (int i = 0; i < 26; ++i)
        if (mask >> i & 1) s += char('A' + i);
    return s;
}

class ServedDrivesTest : public HostTest, public testing::WithParamInterface<DrivesCase> {};

TEST_P(ServedDrivesTest, AreTheCdsElseAllButTheFloppies) {
    const DrivesCase& c = GetParam();
    DosVersion = c.dosMajor;
    uint8_t* vector = Linear(0, 0x2F * 4);
    vector[0] = vector[1] = vector[2] = vector[3] = 0;
    if (c.multiplex != Multiplex::None) vector[2] = 0x70;  // some handler at 0070:0000
    std::vector<uint16_t> asked;
    Host::SetInt2FHandler([&](Host::Registers& r) {
        asked.push_back(r.ax);
        if (c.multiplex != Multiplex::Extensions) return;
        if (r.ax == 0x1500) {
            r.bx = uint16_t(c.count >= 0 ? c.count : int(c.cds.size()));
            r.cx = uint16_t(c.first >= 0 ? c.first : c.cds.empty() ? 0 : c.cds[0] - 'A');
        } else if (r.ax == 0x150B) {
            const bool cd = r.cx < 26 && c.cds.find(char('A' + r.cx)) != std::string::npos;
            r.ax = cd ? 0x5AD8 : 0;
            if (cd || c.signatureForAll) r.bx = 0xADAD;
        }
    });

    EXPECT_EQ(Letters(FindServedDrives(c.drive)), c.served);
    if (c.multiplex == Multiplex::None || c.dosMajor < 3) {
        EXPECT_TRUE(asked.empty()) << "INT 2Fh not asked";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServedDrivesTest,
    testing::Values(
        DrivesCase{"one_cd", "E", 'C', "E"},
        DrivesCase{"two_cds", "EF", 'C', "EF"},
        DrivesCase{"cds_apart", "DG", 'C', "DG"},
        DrivesCase{"dosbox_signature_for_every_drive", "E", 'C', "E", Multiplex::Extensions, 5, -1, -1, true},
        DrivesCase{"install_drive_among_the_cds", "F", 'E', "EF"},
        DrivesCase{"install_drive_the_only_cd", "", 'E', "E"},
        DrivesCase{"cd_at_a", "A", 'C', "A"},
        DrivesCase{"drive_code_not_a_letter", "EF", -1, "EF"},
        DrivesCase{"dos_3_0_asks", "E", 'C', "E", Multiplex::Extensions, 3},
        // None known: every letter but A:, B: and the install drive.
        DrivesCase{"no_cd", kAllButFloppiesAndC, 'C', ""},
        DrivesCase{"bare_iret", kAllButFloppiesAndC, 'C', "E", Multiplex::BareIret},
        DrivesCase{"vector_0", kAllButFloppiesAndC, 'C', "E", Multiplex::None},
        DrivesCase{"dos_2_does_not_ask", kAllButFloppiesAndC, 'C', "E", Multiplex::Extensions, 2},
        DrivesCase{"count_past_z", kAllButFloppiesAndC, 'C', "Z", Multiplex::Extensions, 5, 2, 25},
        DrivesCase{"first_past_z", kAllButFloppiesAndC, 'C', "E", Multiplex::Extensions, 5, 1, 26},
        DrivesCase{"no_drive_confirmed", kAllButFloppiesAndC, 'C', "", Multiplex::Extensions, 5, 1, 4},
        DrivesCase{"no_cd_install_on_a", "CDEFGHIJKLMNOPQRSTUVWXYZ", 'A', ""},
        DrivesCase{"no_cd_drive_code_not_a_letter", "C" + kAllButFloppiesAndC, '1', ""}),
    [](const testing::TestParamInfo<DrivesCase>& info) { return std::string(info.param.name); });

}  // namespace
