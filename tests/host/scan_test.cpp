// The mission scan against the DOS model's file system.
#include <set>
#include "installer/installer.h"
#include "installer/messages.h"
#include "installer/startup.h"
#include "model_dos.h"
#include "redirector/redirect.h"
#include "support.h"
#include "text/memaccess.h"

namespace {
using namespace zt;

std::string LongName(int i) {  // 12 characters
    char name[16];
    snprintf(name, sizeof name, "M%07d.QMF", i);
    return name;
}

class ScanTest : public HostTest {
protected:
    std::unique_ptr<ModelDos> dos;
    bool exited = false;
    uint8_t exitCode = 0xEE;

    void SetUp() override {
        HostTest::SetUp();
        Boot();
    }
    // A fresh DOS on a fresh machine, with the program as start-up leaves it.
    void Boot(dosmodel::Config config = {}) {
        dos.reset();
        dos = std::make_unique<ModelDos>(config);
        InitTextStore(zt::TestStoreSize);
        SetPeekSegment();
        PspSegment = Host::ProgramSegment;
    }
    void AddFiles(const std::string& dir, int count) {
        for (int i = 0; i < count; ++i) (*dos)->AddFile(dir + "\\" + LongName(i), "x");
    }
    // The scan with the store as the main routine leaves it: the title and
    // the upper-cased command text.
    void Scan(const std::string& argument) {
        AssignText(ProgramTitle, LIT(ZOT_TITLE));
        AssignText(CommandText, UpperCase(Lit(argument)));
        exited = false;
        try {
            MissionScan();
        } catch (const Host::ProgramExit& e) {
            exited = true;
            exitCode = e.code;
        }
    }
    std::string Output() { return (*dos)->Stdout(); }
    std::vector<std::string> Kept() {
        std::vector<std::string> names;
        for (int16_t k = 1; k <= FileCount; ++k) names.push_back(Str(SlotOf(NameTable, uint16_t(k))));
        return names;
    }
    // Only directory listing, output and the exit: no file is opened.
    void ExpectOnlyListingCalls() {
        const std::set<uint8_t> allowed = {0x1A, 0x4E, 0x4F, 0x40, 0x4C};
        for (uint8_t f : (*dos)->Functions()) EXPECT_TRUE(allowed.count(f)) << "INT 21h AH=" << std::hex << int(f);
        EXPECT_TRUE((*dos)->Log().empty());
    }
    std::string HelpText() {
        Boot();
        try {
            ShowHelpAndExit();
        } catch (const Host::ProgramExit&) {
        }
        return Output();
    }
};

TEST_F(ScanTest, CountsHiddenAndSystemFilesButNotDirectories) {
    (*dos)->SetVolumeLabel('C', "MISSIONS");
    (*dos)->AddFile("C:\\MISSION\\PLAIN.QMF", "x", 0x20);
    (*dos)->AddFile("C:\\MISSION\\HIDDEN.QMF", "x", 0x02);
    (*dos)->AddDir("C:\\MISSION\\SUB");
    (*dos)->AddFile("C:\\MISSION\\SYSTEM.BRF", "x", 0x04);
    (*dos)->AddFile("C:\\MISSION\\READONLY.QMF", "x", 0x01);
    (*dos)->AddDir("C:\\MISSION\\HIDDIR", 0x12);
    (*dos)->AddFile("C:\\MISSION\\ALL.BRF", "x", 0x27);
    (*dos)->AddFile("C:\\OTHER\\ELSE.QMF", "x");

    Scan("C");
    ASSERT_FALSE(exited) << Output();
    EXPECT_EQ(FileCount, 5);
    EXPECT_EQ(Kept(), (std::vector<std::string>{"PLAIN.QMF", "HIDDEN.QMF", "SYSTEM.BRF", "READONLY.QMF",
                                                "ALL.BRF"}));
    EXPECT_EQ(Output(), " 5  found in C:\\MISSION\\*.*\r\n");
    EXPECT_EQ(DriveCode, 'C');
    EXPECT_EQ(Str(SearchPattern), "C:\\MISSION\\*.*");
    EXPECT_EQ(FoundName.Length, 0);
    EXPECT_TRUE(StoreIsConsistent());
    ExpectOnlyListingCalls();
}

TEST_F(ScanTest, FallsBackToClassic) {
    for (bool missionExists : {true, false}) {
        SCOPED_TRACE(missionExists ? "\\MISSION empty" : "no \\MISSION");
        Boot();
        if (missionExists) (*dos)->AddDir("C:\\MISSION\\EMPTY");  // only a directory in it
        (*dos)->AddFile("C:\\CLASSIC\\C1.QMF", "x");
        (*dos)->AddFile("C:\\CLASSIC\\C2.BRF", "x");
        (*dos)->AddFile("C:\\CLASSIC\\C3.QMF", "x");
        Scan("C");
        ASSERT_FALSE(exited) << Output();
        EXPECT_EQ(Output(),
                  "No files found in C:\\MISSION\\*.* -> checking C:\\CLASSIC\\*.*\r\n"
                  " 3  found in C:\\CLASSIC\\*.*\r\n");
        EXPECT_EQ(FileCount, 3);
        EXPECT_EQ(Kept(), (std::vector<std::string>{"C1.QMF", "C2.BRF", "C3.QMF"}));
        EXPECT_EQ(DriveCode, 'C');
        ExpectOnlyListingCalls();
    }
}

TEST_F(ScanTest, NeitherDirectoryEndsWithTheErrorAndTheHelp) {
    const std::string help = HelpText();
    ASSERT_FALSE(help.empty());
    struct Case {
        std::string argument, shown;
    } cases[] = {
        {"C", "C"},
        // A drive given with its colon makes a pattern DOS rejects.
        {"D:", "D:"},
        // So does no drive at all, in the model's DOS.
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("argument " + c.argument);
        Boot();
        (*dos)->AddFile("C:\\OTHER\\M1.QMF", "x");
        (*dos)->AddFile("D:\\MISSION\\M1.QMF", "x");
        (*dos)->AddFile("D:\\CLASSIC\\M1.QMF", "x");
        Scan(c.argument);
        ASSERT_TRUE(exited);
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(Output(), "No files found in " + c.shown + ":\\MISSION\\*.* -> checking " + c.shown +
                                ":\\CLASSIC\\*.*\r\n" + "Error -> no files found in " + c.shown +
                                ":\\CLASSIC\\*.*\r\n" + help);
        EXPECT_EQ(FileCount, 0);
        EXPECT_EQ(NameTable.Count, 0) << "no table";
        ASSERT_FALSE((*dos)->Calls().empty());
        EXPECT_EQ((*dos)->Calls().back().ax, 0x4C00);
        ExpectOnlyListingCalls();
    }
}

TEST_F(ScanTest, ArgumentSelectsTheDrive) {
    struct Case {
        std::string argument;
        int16_t drive;
        std::string pattern;
        bool colonIsCurrentDrive;
    } cases[] = {
        {"D", 'D', "D:\\MISSION\\*.*", false},
        {"  D  ", 'D', "D:\\MISSION\\*.*", false},
        {"", -1, ":\\MISSION\\*.*", true},  // on a DOS that reads ":\" as the current drive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("argument '" + c.argument + "'");
        dosmodel::Config config;
        config.currentDrive = 3;  // D:
        Boot(config);
        dos->leadingColonIsCurrentDrive = c.colonIsCurrentDrive;
        (*dos)->AddFile("C:\\MISSION\\ONC.QMF", "x");
        (*dos)->AddFile("D:\\MISSION\\OND.QMF", "x");
        Scan(c.argument);
        ASSERT_FALSE(exited) << Output();
        EXPECT_EQ(DriveCode, c.drive);
        EXPECT_EQ(Str(SearchPattern), c.pattern);
        EXPECT_EQ(Kept(), std::vector<std::string>{"OND.QMF"});
    }
}

// With a one-letter argument the store holds the title (53 bytes), the
// command text (3) and the pattern (16). Names of 12 characters cost 14
// bytes each and 4 more in the table, and the fill keeps at least the room
// a whole capture needs (136 bytes) for the resident image: 102 names are
// all kept (138 bytes remain); of 108, the first 100 are. The path's block
// (65 bytes) then comes out of that room.
TEST_F(ScanTest, KeepsNamesWholeWhileACaptureStillFits) {
    struct Case {
        int files, kept;
    } cases[] = {{102, 102}, {108, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        Boot();
        AddFiles("C:\\MISSION", c.files);
        Scan("C");
        ASSERT_FALSE(exited) << Output();
        EXPECT_EQ(Output(), " " + std::to_string(c.files) + "  found in C:\\MISSION\\*.*\r\n");
        EXPECT_EQ(NameTable.Count, c.files);
        ASSERT_EQ(FileCount, c.kept);
        for (int16_t k = 1; k <= FileCount; ++k)
            EXPECT_EQ(Str(SlotOf(NameTable, uint16_t(k))), LongName(k - 1)) << "slot " << k;
        EXPECT_EQ(CapturedPath.Length, CaptureLimit);
        CompactStore();
        EXPECT_GE(FreeBytes + CaptureLimit + 2, CaptureRoom);
        EXPECT_LT(FreeBytes + CaptureLimit + 2, CaptureRoom + 14 + 4);
        EXPECT_TRUE(StoreIsConsistent());
    }
}

// The table needs 4n + 2 bytes next to the title, command text and
// pattern: 493 slots fit (with no room left for a name), 494 do not.
TEST_F(ScanTest, TooManyNamesForTheTable) {
    static_assert(sizeof(ZOT_TITLE) - 1 == 51, "the figures below assume the title's length");
    struct Case {
        int files;
        uint16_t slots;
    } cases[] = {{493, 493}, {494, 0}, {600, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        Boot();
        AddFiles("C:\\MISSION", c.files);
        Scan("C");
        ASSERT_FALSE(exited) << Output();
        EXPECT_EQ(Output(), " " + std::to_string(c.files) + "  found in C:\\MISSION\\*.*\r\n");
        EXPECT_EQ(NameTable.Count, c.slots);
        EXPECT_EQ(FileCount, 0);
        EXPECT_EQ(DriveCode, 'C');
        EXPECT_TRUE(StoreIsConsistent());
    }
}

// Past what the store can hold the fill pass stops at the first name that
// does not fit whole or would leave too little room for a capture; shorter
// names after it are not taken either.
TEST_F(ScanTest, FillStopsAtTheFirstNameThatDoesNotFitWhole) {
    struct Case {
        const char* what;
        int longNames, shortNames;
    } cases[] = {{"120 long names", 120, 0}, {"110 long, then short ones", 110, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot();
        AddFiles("C:\\MISSION", c.longNames);
        for (int i = 0; i < c.shortNames; ++i) (*dos)->AddFile("C:\\MISSION\\" + std::string(1, char('A' + i)), "x");
        Scan("C");
        ASSERT_FALSE(exited) << Output();
        const int total = c.longNames + c.shortNames;
        EXPECT_EQ(NameTable.Count, total);
        // 2048 - 72 - (4 * 120 + 2) = 1494 bytes, less the 136 a capture
        // needs: 97 names of 14 bytes.
        EXPECT_EQ(FileCount, 97);
        for (int16_t k = 1; k <= FileCount; ++k)
            ASSERT_EQ(Str(SlotOf(NameTable, uint16_t(k))), LongName(k - 1)) << "slot " << k;
        for (int k = FileCount + 1; k <= total; ++k)
            EXPECT_EQ(SlotOf(NameTable, uint16_t(k)).Length, 0) << "slot " << k;
        EXPECT_EQ(FoundName.Length, 0);
        EXPECT_TRUE(StoreIsConsistent());
    }
}

}  // namespace
