// Which drives the installer serves: the CD-ROM drives the extensions name
// on INT 2Fh (150Bh for each letter, else a valid 1500h answer), else every
// drive but the floppies; never the install drive.
#include <string>
#include <vector>
#include "dos/facts.h"
#include "installer/installer.h"
#include "support.h"

namespace {
using namespace zt;

// What the INT 2Fh chain does with one of the two calls.
enum class Answer {
    True,        // the extensions' answer about `cds`
    Unanswered,  // registers as they came: a bare IRET, or a handler that does not pass it on
    Other,       // another program's installation check: AX=FFFFh, BX as it came
    Given,       // 1500h: the count and first letter of the row
    AllSigned    // 150Bh: BX ADADh for every drive, AX nonzero for a CD, as DOSBox answers
};

struct DrivesCase {
    const char* name;
    std::string served;  // the letters served, in order
    int16_t drive = 'C';
    std::string cds = "";  // the CD-ROM drives the extensions know
    Answer on1500 = Answer::True, on150B = Answer::True;
    int count = 0, first = 0;  // 1500h's answer when Given
    bool vector = true;        // INT 2Fh's vector set (else 0000:0000)
    uint8_t dosMajor = 5;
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
    if (c.vector) vector[2] = 0x70;  // some handler at 0070:0000
    std::vector<uint16_t> asked;  // AX, and for 150Bh the CX asked about
    Host::SetInt2FHandler([&](Host::Registers& r) {
        asked.push_back(r.ax);
        if (r.ax == 0x150B) asked.push_back(r.cx);
        EXPECT_EQ(r.bx, 0) << "BX cleared before " << std::hex << r.ax;
        const Answer a = r.ax == 0x1500 ? c.on1500 : r.ax == 0x150B ? c.on150B : Answer::Unanswered;
        const bool cd = r.cx < 26 && c.cds.find(char('A' + r.cx)) != std::string::npos;
        switch (a) {
            case Answer::Unanswered:
                break;
            case Answer::Other:
                r.ax = 0xFFFF;
                break;
            case Answer::Given:
                r.bx = uint16_t(c.count);
                r.cx = uint16_t(c.first);
                break;
            case Answer::True:
            case Answer::AllSigned:
                if (r.ax == 0x1500) {
                    r.bx = uint16_t(c.cds.size());
                    if (!c.cds.empty()) r.cx = uint16_t(c.cds[0] - 'A');
                } else {
                    r.ax = cd ? 0x5AD8 : 0;
                    if (cd || a == Answer::AllSigned) r.bx = 0xADAD;
                }
                break;
        }
    });

    EXPECT_EQ(Letters(FindServedDrives(c.drive)), c.served);
    if (!c.vector || c.dosMajor < 3) {
        EXPECT_TRUE(asked.empty()) << "INT 2Fh not asked";
        return;
    }
    // 150Bh for A: to Z:, then 1500h only when 150Bh named none.
    std::vector<uint16_t> want;
    bool named = false;
    for (uint16_t d = 0; d < 26; ++d) {
        want.push_back(0x150B);
        want.push_back(d);
        named |= (c.on150B == Answer::True || c.on150B == Answer::AllSigned) &&
                 c.cds.find(char('A' + d)) != std::string::npos;
    }
    if (!named) want.push_back(0x1500);
    EXPECT_EQ(asked, want);
}

// Rows: name, served, install drive, CDs, 1500h, 150Bh[, count, first].
INSTANTIATE_TEST_SUITE_P(
    Cases, ServedDrivesTest,
    testing::Values(
        DrivesCase{"one_cd", "E", 'C', "E"},
        DrivesCase{"two_cds", "EF", 'C', "EF"},
        DrivesCase{"cds_apart", "DG", 'C', "DG"},
        DrivesCase{"cd_at_d_and_f_not_e", "DF", 'C', "DF"},
        DrivesCase{"dosbox_signature_for_every_drive", "E", 'C', "E", Answer::True, Answer::AllSigned},
        DrivesCase{"install_drive_among_the_cds", "F", 'E', "EF"},
        DrivesCase{"install_drive_the_only_cd", "", 'E', "E"},
        DrivesCase{"cd_at_a", "A", 'C', "A"},
        DrivesCase{"cd_at_z", "Z", 'C', "Z"},
        DrivesCase{"drive_code_not_a_letter", "EF", -1, "EF"},
        DrivesCase{"dos_3_0_asks", "E", 'C', "E", Answer::True, Answer::True, 0, 0, true, 3},
        // One call alone names the CD.
        DrivesCase{"another_program_answers_1500", "E", 'C', "E", Answer::Other},
        DrivesCase{"wrong_first_letter", "E", 'C', "E", Answer::Given, Answer::True, 1, 5},
        DrivesCase{"150b_unanswered", "E", 'C', "E", Answer::True, Answer::Unanswered},
        DrivesCase{"150b_unanswered_two_cds", "EF", 'C', "EF", Answer::True, Answer::Unanswered},
        DrivesCase{"150b_taken_by_another_program", "E", 'C', "E", Answer::True, Answer::Other},
        DrivesCase{"150b_confirms_none_1500_names_e", "E", 'C', "", Answer::Given, Answer::AllSigned, 1, 4},
        DrivesCase{"1500_alone_up_to_z", "YZ", 'C', "", Answer::Given, Answer::Unanswered, 2, 24},
        DrivesCase{"1500_alone_install_drive_among", "F", 'E', "EF", Answer::True, Answer::Unanswered},
        // None known: every letter but A:, B: and the install drive.
        DrivesCase{"no_cd", kAllButFloppiesAndC, 'C', ""},
        DrivesCase{"dosbox_no_cd", kAllButFloppiesAndC, 'C', "", Answer::True, Answer::AllSigned},
        DrivesCase{"bare_iret", kAllButFloppiesAndC, 'C', "E", Answer::Unanswered, Answer::Unanswered},
        DrivesCase{"another_program_takes_every_15h_call", kAllButFloppiesAndC, 'C', "E", Answer::Other,
                   Answer::Other},
        DrivesCase{"vector_0", kAllButFloppiesAndC, 'C', "E", Answer::True, Answer::True, 0, 0, false},
        DrivesCase{"dos_2_does_not_ask", kAllButFloppiesAndC, 'C', "E", Answer::True, Answer::True, 0, 0, true, 2},
        DrivesCase{"1500_count_past_z", kAllButFloppiesAndC, 'C', "Z", Answer::Given, Answer::Unanswered, 2, 25},
        DrivesCase{"1500_first_past_z", kAllButFloppiesAndC, 'C', "E", Answer::Given, Answer::Unanswered, 1, 26},
        DrivesCase{"1500_count_0", kAllButFloppiesAndC, 'C', "E", Answer::Given, Answer::Unanswered, 0, 4},
        DrivesCase{"no_cd_install_on_a", "CDEFGHIJKLMNOPQRSTUVWXYZ", 'A', ""},
        DrivesCase{"no_cd_drive_code_not_a_letter", "C" + kAllButFloppiesAndC, '1', ""}),
    [](const testing::TestParamInfo<DrivesCase>& info) { return std::string(info.param.name); });

}  // namespace
