// The mission scan against the DOS model's file system.
#include <set>
#include "installer/installer.h"
#include "installer/messages.h"
#include "installer/startup.h"
#include "model_dos.h"
#include "redirector/nameindex.h"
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
    // A CD at E: (the CD-ROM extensions name it), so that the scan prints
    // no fall-back warning.
    static dosmodel::Config CdAtE() {
        dosmodel::Config config;
        config.cdromExtensions = true;
        config.cdromDrives = {4};
        return config;
    }
    // A fresh DOS on a fresh machine, with the program as start-up leaves it.
    void Boot(dosmodel::Config config = CdAtE(), uint16_t store = zt::TestStoreSize) {
        dos.reset();
        dos = std::make_unique<ModelDos>(config);
        InitTextStore(store);
        SetPeekSegment();
        PspSegment = Host::ProgramSegment;
        DosVersion = uint16_t(config.versionMajor | config.versionMinor << 8);
    }
    // Boot with the CD-ROM extensions (or none) naming `cds`, under DOS
    // `major`.
    void BootWithCds(bool extensions, const std::vector<uint8_t>& cds, uint8_t major) {
        dosmodel::Config config;
        config.cdromExtensions = extensions;
        config.cdromDrives = cds;
        Boot(config);
        DosVersion = major;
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
    std::string Served() { return std::string(reinterpret_cast<const char*>(ServedForm), ServedFormLength); }
    std::vector<std::string> Kept() {
        std::vector<std::string> names;
        for (int16_t k = 1; k <= FileCount; ++k) names.push_back(Str(SlotOf(NameTable, uint16_t(k))));
        return names;
    }
    // Only directory listing, the index's block, output and the exit: no
    // file is opened.
    void ExpectOnlyListingCalls() {
        const std::set<uint8_t> allowed = {0x1A, 0x4E, 0x4F, 0x48, 0x40, 0x4C};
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
    EXPECT_EQ(Served(), ":\\MISSION\\");
    EXPECT_EQ(FoundName.Length, 0);
    EXPECT_TRUE(StoreIsConsistent());
    ExpectOnlyListingCalls();
}

// What the CD-ROM drives known at ZOT C make of the run: the CD's own
// letter given is an error before the scan; no CD known is said after the
// count line (and after the warning); a CD known, or the install drive one
// of two CDs, says nothing more.
TEST_F(ScanTest, SaysWhenItServesNothingOrKnowsNoCd) {
    const std::string count = " 1  found in E:\\MISSION\\*.*\r\n";
    const std::string noCd =
        "Warning -> no CD-ROM drive found: serving every drive but A:, B: and E:\r\n"
        "           load the CD-ROM driver, or mount the CD as a CD, before ZOT\r\n";
    struct Case {
        const char* name;
        bool extensions;
        std::vector<uint8_t> cds;
        uint8_t major;
        bool refused;
        std::string output;
    };
    const Case cases[] = {
        {"E: the only CD", true, {4}, 5, true, "Error -> E: is the CD-ROM drive: give the hard drive instead (ZOT C)\r\n"},
        {"E: one of two CDs", true, {4, 5}, 5, false, count},
        {"the CD at D:", true, {3}, 5, false, count},
        {"no CD-ROM extensions", false, {}, 5, false, count + noCd},
        {"DOS 2.11, a CD at E:", true, {4}, 2, false, count + noCd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootWithCds(c.extensions, c.cds, c.major);
        (*dos)->AddFile("E:\\MISSION\\M01.QMF", "x");
        Scan("e");
        EXPECT_EQ(exited, c.refused);
        if (c.refused) {
            EXPECT_EQ(exitCode, EXIT_NO_FILES);
            EXPECT_EQ(Output().substr(0, c.output.size()), c.output) << "the help follows";
            EXPECT_NE(Output().find("Syntax:"), std::string::npos);
            EXPECT_EQ(Output().find("found in"), std::string::npos) << "no count line";
        } else {
            EXPECT_EQ(Output(), c.output);
        }
    }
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
        EXPECT_EQ(Served(), ":\\CLASSIC\\") << "the listed directory is the one served";
        EXPECT_EQ(DriveCode, 'C');
        ExpectOnlyListingCalls();
    }
}

// The drives served, as the scan asks the DOS model's CD-ROM extensions
// through the adapter's INT 2Fh (150Bh for each of A: to Z:, then 1500h
// when none is a CD): the CD drives less the install drive, else all but
// A:, B: and the install drive; not asked without a vector or before DOS 3.
TEST_F(ScanTest, ServesTheDrivesTheModelsExtensionsName) {
    const std::vector<uint16_t> every(26, 0x150B);
    std::vector<uint16_t> everyThen1500 = every;
    everyThen1500.push_back(0x1500);
    struct Case {
        const char* name;
        bool extensions;
        std::vector<uint8_t> cds;
        std::string drive = "C";
        uint8_t major = 5;
        bool vector = true;
        std::string served = "DEFGHIJKLMNOPQRSTUVWXYZ";
        std::vector<uint16_t> asked;
    } cases[] = {
        {"bare IRET", false, {4}, "C", 5, true, "DEFGHIJKLMNOPQRSTUVWXYZ", everyThen1500},
        {"no CD", true, {}, "C", 5, true, "DEFGHIJKLMNOPQRSTUVWXYZ", everyThen1500},
        {"E:", true, {4}, "C", 5, true, "E", every},
        {"E: and F:, on E:", true, {4, 5}, "E", 5, true, "F", every},
        {"vector 0000:0000", true, {4}, "C", 5, false, "DEFGHIJKLMNOPQRSTUVWXYZ", {}},
        {"DOS 2.11", true, {4}, "C", 2, true, "DEFGHIJKLMNOPQRSTUVWXYZ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootWithCds(c.extensions, c.cds, c.major);
        if (!c.vector) (*dos)->SetVector(0x2F, {0, 0});
        (*dos)->AddFile(c.drive + ":\\MISSION\\M01.QMF", "x");
        Scan(c.drive);
        ASSERT_FALSE(exited) << Output();
        std::string served;
        for (int i = 0; i < 26; ++i)
            if (ServedDrives >> i & 1) served += char('A' + i);
        EXPECT_EQ(served, c.served);
        std::vector<uint16_t> asked;
        for (const dosmodel::MultiplexRecord& m : (*dos)->MultiplexCalls()) asked.push_back(m.ax);
        EXPECT_EQ(asked, c.asked);
        // The fall-back, and only it, is said.
        const bool fallBack = c.served.size() == 23;
        EXPECT_EQ(Output().find("Warning -> no CD-ROM drive found") != std::string::npos, fallBack) << Output();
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
        EXPECT_EQ(exitCode, 1) << "nothing installed: a failure for IF ERRORLEVEL";
        EXPECT_EQ(Output(), "No files found in " + c.shown + ":\\MISSION\\*.* -> checking " + c.shown +
                                ":\\CLASSIC\\*.*\r\n" + "Error -> no files found in " + c.shown +
                                ":\\CLASSIC\\*.*\r\n" + help);
        EXPECT_EQ(FileCount, 0);
        EXPECT_EQ(NameTable.Count, 0) << "no table";
        ASSERT_FALSE((*dos)->Calls().empty());
        EXPECT_EQ((*dos)->Calls().back().ax, 0x4C01);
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
        dosmodel::Config config = CdAtE();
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

std::string ShortName(int i) {  // 5 characters
    char name[16];
    snprintf(name, sizeof name, "%05d", i);
    return name;
}

std::string CountLine(int n) { return " " + std::to_string(n) + "  found in C:\\MISSION\\*.*\r\n"; }
std::string WarningLine(int kept) {
    return "Warning -> only " + std::to_string(kept) + " names kept, the rest are ignored\r\n";
}

// Every name the scan keeps is whole, in DOS's order, and the slots after
// the last one kept are empty; when names are left out, one more would not
// have fitted with its slot, and the warning line says how many are kept.
void ExpectKeptWhole(const std::vector<std::string>& names, const std::string& output) {
    ASSERT_LE(FileCount, names.size());
    for (uint16_t k = 1; k <= FileCount; ++k)
        ASSERT_EQ(Str(SlotOf(NameTable, uint16_t(k))), names[k - 1]) << "slot " << k;
    for (uint16_t k = uint16_t(FileCount + 1); k <= NameTable.Count; ++k)
        ASSERT_EQ(SlotOf(NameTable, k).Length, 0) << "slot " << k;
    EXPECT_EQ(FoundName.Length, 0);
    std::string want = CountLine(int(names.size()));
    if (FileCount < names.size()) {
        want += WarningLine(FileCount);
        CompactStore();
        // The next name with its slot and OwnerWord, while FoundName holds
        // it twice.
        EXPECT_LT(FreeBytes, 6 + names[FileCount].size() + 2 + 2 * 15) << "one more name would have fitted";
    }
    EXPECT_EQ(output, want);
    EXPECT_TRUE(StoreIsConsistent());
}

// The store as the DOS build has it past its image (here the host's whole
// store region): a thousand names and more of 12 characters are all kept.
// Smaller stores keep what fits and say so.
TEST_F(ScanTest, KeepsEveryNameTheStoreHolds) {
    const uint16_t large = uint16_t(sizeof(TextStoreArea));
    struct Case {
        int names;
        bool shortNames;
        uint16_t store;
        bool all;
    } cases[] = {{1, false, large, true},     {108, false, large, true},    {120, false, large, true},
                 {201, false, large, true},   {1000, false, large, true},   {1200, false, large, true},
                 {300, true, large, true},    {120, false, 2048, false},    {1000, false, 16384, false},
                 {1200, false, 16384, false}, {2000, false, large, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.names << (c.shortNames ? " short" : " long") << " names, store "
                                        << c.store);
        Boot(CdAtE(), c.store);
        std::vector<std::string> names;
        for (int i = 0; i < c.names; ++i) names.push_back(c.shortNames ? ShortName(i) : LongName(i));
        for (const std::string& n : names) (*dos)->AddFile("C:\\MISSION\\" + n, "x");
        Scan("C");
        ASSERT_FALSE(exited) << Output();
        EXPECT_EQ(NameTable.Count, c.all ? c.names : FileCount) << "a slot for every name kept";
        EXPECT_EQ(FileCount == c.names, c.all) << FileCount;
        ExpectKeptWhole(names, Output());
    }
}

// The table needs 4n + 2 bytes: when the store cannot hold every name found
// with its slot, the table is made for as many as it can, and those are
// kept. More files never leave fewer names kept.
TEST_F(ScanTest, TableForAsManyAsTheStoreCanFill) {
    uint16_t keptBefore = 0;
    for (int files : {110, 120, 494, 600, 2000, 5000}) {
        SCOPED_TRACE(files);
        Boot();
        std::vector<std::string> names;
        for (int i = 0; i < files; ++i) names.push_back(LongName(i));
        for (const std::string& n : names) (*dos)->AddFile("C:\\MISSION\\" + n, "x");
        Scan("C");
        ASSERT_FALSE(exited) << Output();
        EXPECT_GT(NameTable.Count, 0);
        EXPECT_LT(NameTable.Count, files);
        EXPECT_EQ(FileCount, NameTable.Count) << "every slot filled";
        EXPECT_GE(FileCount, keptBefore) << "fewer names kept for more files";
        keptBefore = FileCount;
        ExpectKeptWhole(names, Output());
    }
}

// Names are kept from the first on, up to the first that does not fit;
// shorter names after it are not taken either.
TEST_F(ScanTest, FillStopsAtTheFirstNameThatDoesNotFitWhole) {
    Boot();
    std::vector<std::string> names;
    for (int i = 0; i < 110; ++i) names.push_back(LongName(i));
    for (int i = 0; i < 10; ++i) names.push_back(std::string(1, char('A' + i)));
    for (const std::string& n : names) (*dos)->AddFile("C:\\MISSION\\" + n, "x");
    Scan("C");
    ASSERT_FALSE(exited) << Output();
    EXPECT_LT(FileCount, 110);
    EXPECT_EQ(NameTable.Count, FileCount);
    ExpectKeptWhole(names, Output());
}

}  // namespace
