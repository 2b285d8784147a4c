// Paths in the served form of a kept name and in every form near it, and
// the rule that decides which of them an open sends to the install drive:
// the path read up to its 0 byte, a to z upper-cased and '/' read as '\',
// is the letter of a drive served, ":\", the listed directory, "\", a kept
// name (itself upper-cased a to z) and nothing more. The drives served are
// the CD-ROM drives, or with none known every drive but A: and B:, and
// never the install drive. Shared by the property test of the
// host build and the soak of ZOT.COM on the bench.
#pragma once
#include <stdint.h>
#include <stdio.h>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace servedpaths {

inline std::string UpperAZ(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 0x20);
    return s;
}

inline std::string LowerAZ(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 0x20);
    return s;
}

inline bool HasHighByte(const std::string& path) {
    for (unsigned char c : path.substr(0, path.find('\0')))
        if (c >= 0x80) return true;
    return false;
}

inline std::string Escaped(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        char h[8];
        if (c >= 0x20 && c < 0x7F && c != '"') {
            out += char(c);
        } else {
            snprintf(h, sizeof h, "\\x%02X", c);
            out += h;
        }
    }
    return out;
}

// The drives served, as letters: the CD-ROM drives `cds` (letters), or with
// none every letter but A and B; less the install drive, when the drive
// code `drive` is a letter.
inline std::string ServedLetters(const std::string& cds, int drive) {
    std::string served;
    for (char c = cds.empty() ? 'C' : 'A'; c <= 'Z'; ++c)
        if ((cds.empty() || cds.find(c) != std::string::npos) && c != drive) served += c;
    return served;
}

// The rule, plainly. `kept`: the kept names, upper-cased a to z; `drives`:
// the letters of the drives served.
inline bool ServedByRule(const std::string& path, const std::string& directory,
                         const std::unordered_set<std::string>& kept, const std::string& drives) {
    std::string p = path.substr(0, path.find('\0'));
    for (char& c : p) c = c == '/' ? '\\' : c;
    p = UpperAZ(p);
    const std::string form = ":\\" + directory + "\\";
    if (p.size() <= form.size() || p[0] < 'A' || p[0] > 'Z' || p.compare(1, form.size(), form) != 0) return false;
    if (drives.find(p[0]) == std::string::npos) return false;
    return kept.count(p.substr(1 + form.size())) != 0;
}

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-~!";
inline char Letter(std::mt19937& rng) { return kLetters[rng() % (sizeof kLetters - 1)]; }

// The forms a path is made in, before the mutations below.
enum Form {
    kServed,        // X:\MISSION\NAME
    kRoot,          // X:\NAME
    kOtherDir,      // X:\CLASSIC\NAME (the directory not listed)
    kDeeper,        // X:\GAME\MISSION\NAME
    kFolderInside,  // X:\MISSION\OLD\NAME
    kTrailing,      // X:\MISSION\NAME. (or a space, "..", '\')
    kRelative,      // X:MISSION\NAME, X:NAME
    kNoDrive,       // \MISSION\NAME, MISSION\NAME, NAME, :\MISSION\NAME
    kDoubled,       // X:\\MISSION\NAME, X:\MISSION\\NAME
    kDotParts,      // X:\MISSION\.\NAME, X:\OLD\..\MISSION\NAME, X:\MISSION\..\MISSION\NAME
    kNearDir,       // X:\MISSIONS\NAME, X:\MISSIO\NAME, X:|MISSION\NAME
    kBadDrive,      // 1:\MISSION\NAME, `:\MISSION\NAME, XY:\MISSION\NAME
    kJunk,          // long paths of junk; the form with a last part of 13 and more
    kForms
};
constexpr const char* kFormNames[kForms] = {"served",   "root",     "other dir", "deeper",    "folder inside",
                                            "trailing", "relative", "no drive",  "doubled \\", "dot parts",
                                            "near dir", "bad drive", "junk"};

struct Made {
    std::string path;
    Form form;
    bool lower = false, slash = false, high = false, cut = false;  // the spellings it was given
};

// A last part: mostly a kept name, else one not kept or one a byte off.
inline std::string LastPart(std::mt19937& rng, const std::vector<std::string>& names, uint16_t count) {
    const std::string& kept = names[count ? rng() % count : rng() % names.size()];
    std::string n = kept;
    switch (rng() % 12) {
        case 0:  // a name of the table that is not kept, when there is one
            if (count < names.size()) n = names[count + rng() % (names.size() - count)];
            break;
        case 1:  // inside a longer name
            n.insert(rng() % 2 ? 0 : n.size(), 1, Letter(rng));
            break;
        case 2:  // a part of it
            if (n.size() > 1) n.erase(rng() % 2 ? 0 : n.size() - 1, 1);
            break;
        case 3:  // one byte off
            n[rng() % n.size()] = char(n[rng() % n.size()] + 1);
            break;
        case 4: {
            n.clear();
            const size_t length = 1 + rng() % 14;
            for (size_t i = 0; i < length; ++i) n += Letter(rng);
            break;
        }
        default:
            break;
    }
    return n;
}

// `way` with each '%' made `dir`.
inline std::string WithDir(std::string way, const std::string& dir) {
    for (size_t at; (at = way.find('%')) != std::string::npos;) way.replace(at, 1, dir);
    return way;
}

// A path for an open, from the names of which the first `count` are kept,
// with `dir` the listed directory and `other` the one not listed: half of
// them in the served form, the rest in any form; on one of the drives
// `likely` (letters) three times in four, when there are any, else on any
// letter; then, now and then, in lower case, with '/', with a byte above
// 127, cut short by a 0.
inline Made RandomPath(std::mt19937& rng, const std::vector<std::string>& names, uint16_t count,
                       const std::string& dir, const std::string& other, const std::string& likely = "") {
    Made m;
    m.form = rng() % 2 ? kServed : Form(rng() % kForms);
    const std::string d(1, !likely.empty() && rng() % 4 != 0 ? likely[rng() % likely.size()]
                                                             : char('A' + rng() % 26));
    const std::string name = LastPart(rng, names, count);
    std::string& p = m.path;
    switch (m.form) {
        case kServed: p = d + ":\\" + dir + "\\" + name; break;
        case kRoot: p = d + ":\\" + name; break;
        case kOtherDir: p = d + ":\\" + other + "\\" + name; break;
        case kDeeper: {
            static const char* const kUpper[] = {"GAME", "MISSION", "CLASSIC", "A"};
            p = d + ":\\" + (rng() % 2 ? dir : kUpper[rng() % 4]) + "\\" + dir + "\\" + name;
            break;
        }
        case kFolderInside:
            p = d + ":\\" + dir + "\\" + (rng() % 2 ? std::string("OLD") : LastPart(rng, names, count)) + "\\" + name;
            break;
        case kTrailing: {
            static const char* const kTails[] = {".", " ", "..", "\\", ". "};
            p = d + ":\\" + dir + "\\" + name + kTails[rng() % 5];
            break;
        }
        case kRelative: p = d + ":" + (rng() % 2 ? dir + "\\" : "") + name; break;
        case kNoDrive: {
            static const char* const kHeads[] = {"\\", "", ":\\", "\\\\"};
            p = kHeads[rng() % 4] + (rng() % 4 ? dir + "\\" : "") + name;
            break;
        }
        case kDoubled: {
            static const char* const kWays[] = {"\\\\%\\", "\\%\\\\", "\\\\%\\\\", "\\\\\\%\\"};
            p = d + ":" + WithDir(kWays[rng() % 4], dir) + name;
            break;
        }
        case kDotParts: {
            static const char* const kWays[] = {":\\%\\.\\", ":\\.\\%\\", ":\\OLD\\..\\%\\", ":\\%\\..\\%\\"};
            p = d + WithDir(kWays[rng() % 4], dir) + name;
            break;
        }
        case kNearDir: {
            // ":\MISSION\" with one byte changed, added or taken away; a
            // byte's twin without bit 5 (or with it) is its other case for
            // a letter, '|' for '\' and 1Ah for ':'.
            std::string near = ":\\" + dir + "\\";
            const size_t at = rng() % near.size();
            switch (rng() % 7) {
                case 0: near[at] = char(near[at] ^ 0x20); break;
                case 1: near[at] = rng() % 2 ? '/' : '\\'; break;
                case 2: near[at] = char(near[at] | 0x80); break;
                case 3: near[at] = char(near[at] + (rng() % 2 ? 1 : -1)); break;
                case 4: near[at] = Letter(rng); break;
                case 5: near.insert(at + (rng() % 2), 1, rng() % 2 ? Letter(rng) : '.'); break;
                default: near.erase(at, 1);
            }
            p = d + near + name;
            break;
        }
        case kBadDrive: {
            static const char kNotLetters[] = "01@[`{|:\\/ .\xC1\xE1\x81";
            const std::string drive =
                rng() % 4 == 0 ? d + Letter(rng) : std::string(1, kNotLetters[rng() % (sizeof kNotLetters - 1)]);
            p = drive + ":\\" + dir + "\\" + name;
            break;
        }
        default: {
            switch (rng() % 3) {
                case 0: p = d + ":\\" + std::string(75, 'Q'); break;
                case 1: {  // the served directory, then a last part of 13 to 40 bytes
                    p = d + ":\\" + dir + "\\" + name;
                    const size_t length = 4 + dir.size() + 13 + rng() % 28;
                    while (p.size() < length) p += Letter(rng);
                    break;
                }
                default: {
                    const size_t length = rng() % 120;
                    for (size_t i = 0; i < length; ++i) p += char(1 + rng() % 255);
                }
            }
        }
    }
    // The same path as a caller may spell it.
    if (rng() % 3 == 0) {
        for (char& c : p)
            if (c >= 'A' && c <= 'Z' && rng() % 2) c = char(c + 0x20), m.lower = true;
    }
    if (rng() % 4 == 0) {
        for (char& c : p)
            if (c == '\\' && rng() % 2) c = '/', m.slash = true;
    }
    if (!p.empty() && rng() % 20 == 0) p[rng() % p.size()] = char(0x80 + rng() % 0x80), m.high = true;
    if (!p.empty() && rng() % 30 == 0) p[rng() % p.size()] = 0, m.cut = true;  // the rest lies past the 0
    return m;
}

}  // namespace servedpaths
