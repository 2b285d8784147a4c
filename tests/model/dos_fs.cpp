// DOS model: the file system, handle I/O and find first/next.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include "dos_model.h"

namespace dosmodel {


namespace {

// Keeps a tree of directories and files for each drive letter and answers the DOS file and search
// calls from it. Host-side calls fill the tree from absolute paths; names are stored uppercase in
// the blank-padded 11-character form that lookups compare. Open and find first send the program's
// path through Resolve, which returns the parent directory and hands back the last component.
// Handles point at tree nodes, so a write shows at once in FileBytes. A search keeps its template,
// mask and position in the caller's DTA, and the model holds only the table of directory ids.
constexpr uint8_t kDtaMagic[4] = {'Z', 'M', 'F', 'S'};

// The cast keeps toupper defined for bytes from 80h up, which are negative where char is signed.
std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// One path component to FCB form. DOS truncates long parts; with `wild`,
// '*' fills the rest of its field with '?'.
std::string To11(const std::string& comp, bool wild) {
  // The dot entries return early because the split at the first dot would leave them an empty
  // base.
  if (comp == ".") return ".          ";
  if (comp == "..") return "..         ";
  std::string out(11, ' ');
  size_t dot = comp.find('.');
  std::string base = comp.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : comp.substr(dot + 1);
  // Copies at most len characters and drops the rest, so "LONGFILENAME.TEXT" becomes
  // "LONGFILETEX".
  auto fill = [&](const std::string& part, size_t at, size_t len) {
    for (size_t i = 0, j = 0; i < part.size() && j < len; ++i, ++j) {
      if (wild && part[i] == '*') {
        for (; j < len; ++j) out[at + j] = '?';
        break;
      }
      out[at + j] = part[i];
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return out;
}

// "FOO     TXT" -> "FOO.TXT"
std::string From11(const std::string& n) {
  if (n[0] == '.') return n.substr(0, n.find(' '));
  std::string base = n.substr(0, 8), ext = n.substr(8, 3);
  // For an all-blank part find_last_not_of gives npos, and npos + 1 wraps to 0, so the part is
  // emptied.
  base.erase(base.find_last_not_of(' ') + 1);
  ext.erase(ext.find_last_not_of(' ') + 1);
  return ext.empty() ? base : base + "." + ext;
}

bool Match11(const std::string& pattern, const std::string& name) {
  for (int i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

// DOS's attribute rule: read-only and archive never hide a file; hidden,
// system and directory entries need their bit in the mask; the volume label
// shows only with 08h, and a mask of exactly 08h shows only the label.
bool AttrMatch(uint8_t attr, uint8_t mask) {
  if (attr & 0x08) return mask & 0x08;
  if (mask == 0x08) return false;
  // 16h is hidden, system and directory. Attribute 12h under mask 10h leaves 02h and stays out;
  // under mask 12h nothing is left and it shows.
  return (attr & 0x16 & ~mask) == 0;
}

// Host names must fit 8.3 exactly, since To11 would cut two long names to the same entry. The
// empty base also rules out "." and "..".
void CheckName83(const std::string& comp) {
  size_t dot = comp.find('.');
  std::string base = comp.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : comp.substr(dot + 1);
  bool bad = base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos;
  for (char c : comp)
    if (c == '*' || c == '?' || c == ' ' || static_cast<unsigned char>(c) < 0x20) bad = true;
  if (bad) throw std::invalid_argument("not an 8.3 name: " + comp);
}

// Empty parts are kept and there is at least one part: "A\" gives "A" and "". Resolve needs that
// last part as its leaf.
std::vector<std::string> SplitPath(const std::string& rest) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : rest) {
    if (c == '\\') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  parts.push_back(cur);
  return parts;
}

// Labels are skipped so that one spelled like a file is not opened in its place. The directory
// keeps ownership of the returned node.
DosModel::Node* Child(DosModel::Node* dir, const std::string& name11) {
  for (auto& c : dir->children)
    if (!c->isLabel() && c->name11 == name11) return c.get();
  return nullptr;
}

// The file `leaf` of `dir`, made empty when it is not there; nullptr when a
// directory of that name is in the way.
DosModel::Node* FileOf(DosModel::Node* dir, const std::string& leaf) {
  DosModel::Node* f = Child(dir, To11(leaf, false));
  if (f) return f->isDir() ? nullptr : f;
  auto n = std::make_unique<DosModel::Node>();
  n->name11 = To11(leaf, false);
  n->parent = dir;
  f = n.get();
  dir->children.push_back(std::move(n));
  return f;
}

// A path as DOS takes it: upper case, '/' as '\', and its drive (the
// current one unless it names one) apart from the rest.
std::string DriveAndRest(const std::string& path, uint8_t currentDrive, char* drive) {
  std::string p = Upper(path);
  std::replace(p.begin(), p.end(), '/', '\\');
  *drive = char('A' + currentDrive);
  if (p.size() >= 2 && p[1] == ':') {
    *drive = p[0];
    p = p.substr(2);
  }
  return p;
}

}  // namespace

// ---------------------------------------------------------------------------
// building the file system (host side)

DosModel::Node* DosModel::Root(char drive, bool create) {
  drive = char(std::toupper(static_cast<unsigned char>(drive)));
  auto it = drives_.find(drive);
  if (it != drives_.end()) return it->second.get();
  if (!create) return nullptr;
  auto root = std::make_unique<Node>();
  // No parent is set for a root; Resolve and FindNext tell a root by that.
  root->attr = 0x10;
  root->name11 = std::string(11, ' ');
  Node* r = root.get();
  drives_[drive] = std::move(root);
  return r;
}

void DosModel::AddDrive(char drive) { Root(drive, true); }

namespace {
// Parts are uppercase and never empty strings; no parts at all means the root itself.
struct HostPath {
  char drive;
  std::vector<std::string> parts;
};
// "c:/games//a.dat" gives drive C with the parts "GAMES" and "A.DAT".
HostPath ParseHostPath(const std::string& path) {
  std::string p = Upper(path);
  std::replace(p.begin(), p.end(), '/', '\\');
  if (p.size() < 3 || p[1] != ':' || p[2] != '\\')
    throw std::invalid_argument("host paths need a drive and a root: " + path);
  HostPath hp{p[0], {}};
  for (const std::string& c : SplitPath(p.substr(3)))
    if (!c.empty()) hp.parts.push_back(c);
  return hp;
}
}  // namespace

// Missing directories are made on the way, and attr goes to the last one only, even if it existed.
// AddFile comes through here with the default attr, so give a directory special attributes after
// adding its files.
void DosModel::AddDir(const std::string& path, uint8_t attr) {
  HostPath hp = ParseHostPath(path);
  Node* dir = Root(hp.drive, true);
  for (const std::string& c : hp.parts) {
    CheckName83(c);
    Node* next = Child(dir, To11(c, false));
    if (!next) {
      auto n = std::make_unique<Node>();
      n->name11 = To11(c, false);
      n->attr = 0x10;
      n->parent = dir;
      next = n.get();
      dir->children.push_back(std::move(n));
    }
    if (!next->isDir()) throw std::invalid_argument("a file is in the way: " + path);
    dir = next;
  }
  // The directory bit is forced on so that no attr can turn the node into a file. A bare root
  // keeps its attributes.
  if (!hp.parts.empty()) dir->attr = uint8_t(attr | 0x10);
}

void DosModel::AddFile(const std::string& path, const std::vector<uint8_t>& bytes, uint8_t attr) {
  HostPath hp = ParseHostPath(path);
  if (hp.parts.empty()) throw std::invalid_argument("no file name: " + path);
  const std::string leaf = hp.parts.back();
  CheckName83(leaf);
  std::string dirPath = std::string(1, hp.drive) + ":\\";
  for (size_t i = 0; i + 1 < hp.parts.size(); ++i) dirPath += hp.parts[i] + "\\";
  AddDir(dirPath);
  Node* dir = Root(hp.drive, true);
  for (size_t i = 0; i + 1 < hp.parts.size(); ++i) dir = Child(dir, To11(hp.parts[i], false));
  Node* f = FileOf(dir, leaf);
  if (!f) throw std::invalid_argument("a directory is in the way: " + path);
  f->attr = uint8_t(attr & ~0x18);
  f->data = bytes;
}

void DosModel::AddFile(const std::string& path, const std::string& text, uint8_t attr) {
  AddFile(path, std::vector<uint8_t>(text.begin(), text.end()), attr);
}

void DosModel::SetVolumeLabel(char drive, const std::string& label) {
  Node* root = Root(drive, true);
  auto& ch = root->children;
  // The old label goes first, so a root has at most one. Inserting the new one at the front shifts
  // the positions a running search has stored.
  ch.erase(std::remove_if(ch.begin(), ch.end(), [](auto& c) { return c->isLabel(); }), ch.end());
  auto n = std::make_unique<Node>();
  n->name11 = Upper(label).substr(0, 11);
  n->name11.resize(11, ' ');
  n->attr = 0x08;
  n->parent = root;
  ch.insert(ch.begin(), std::move(n));
}

// Gives null for a missing drive, a missing entry or a directory, and unlike the adding calls
// creates nothing. The pointer refers to the live data, so later writes show through it.
const std::vector<uint8_t>* DosModel::FileBytes(const std::string& path) const {
  HostPath hp = ParseHostPath(path);
  auto it = drives_.find(hp.drive);
  if (it == drives_.end() || hp.parts.empty()) return nullptr;
  Node* n = it->second.get();
  for (const std::string& c : hp.parts) {
    n = Child(n, To11(c, false));
    if (!n) return nullptr;
  }
  return n->isDir() ? nullptr : &n->data;
}

// ---------------------------------------------------------------------------
// paths as DOS programs give them

// Resolves everything but the last component, which goes to *leaf. On failure
// returns nullptr with *error 3 (path not found).
DosModel::Node* DosModel::Resolve(const std::string& dosPath, std::string* leaf,
                                  uint16_t* error) {
  char drive;
  std::string p = DriveAndRest(dosPath, cfg_.currentDrive, &drive);
  *error = 3;
  Node* dir = Root(drive, false);
  if (!dir) return nullptr;
  if (!p.empty() && p[0] == '\\') p = p.substr(1);
  std::vector<std::string> parts = SplitPath(p);
  *leaf = parts.back();
  parts.pop_back();
  for (const std::string& c : parts) {
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!dir->parent) return nullptr;
      dir = dir->parent;
      continue;
    }
    Node* next = Child(dir, To11(c, false));
    if (!next || !next->isDir()) return nullptr;
    dir = next;
  }
  *error = 0;
  return dir;
}

// A DTA has no room for a host pointer, so a directory gets a 16-bit index on first use; FFFFh
// means none yet. Entries must not be removed or reordered while a DTA may hold an id.
uint16_t DosModel::DirId(Node* dir) {
  if (dir->id == 0xFFFF) {
    dir->id = uint16_t(dirIds_.size());
    dirIds_.push_back(dir);
  }
  return dir->id;
}

DosModel::Node* DosModel::DirById(uint16_t id) const {
  return id < dirIds_.size() ? dirIds_[id] : nullptr;
}

uint16_t DosModel::Canonical(const std::string& path, std::string* canon) const {
  char drive;
  const std::string p = DriveAndRest(path, cfg_.currentDrive, &drive);
  if (drives_.count(drive) == 0) return 0x0F;
  std::vector<std::string> out;
  for (const std::string& c : SplitPath(!p.empty() && p[0] == '\\' ? p.substr(1) : p)) {
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (out.empty()) return 3;
      out.pop_back();
      continue;
    }
    out.push_back(c);
  }
  *canon = std::string(1, drive) + ":";
  for (const std::string& c : out) *canon += "\\" + c;
  if (out.empty()) *canon += "\\";
  // DOS's answer buffer holds 128 bytes with the 0 byte.
  return canon->size() > 127 ? 3 : 0;
}

// ---------------------------------------------------------------------------
// handles

bool DosModel::FileCall(Regs& r) {
  auto fail = [&](uint16_t err) { r.set_ax(err); r.set_carry(true); return true; };
  auto ok = [&]() { r.set_carry(false); return true; };
  // A handle for the file f, opened with `mode`.
  auto handle = [&](Node* f, uint8_t mode) {
    uint16_t h = 5;
    while (handles_.count(h)) ++h;
    if (h >= 20) return fail(4);
    handles_[h] = {f, 0, mode, psp_};
    r.set_ax(h);
    return ok();
  };
  switch (r.ah()) {
    case 0x3D: {
      const uint8_t mode = r.al() & 7;
      if (mode > 2) return fail(0x0C);
      std::string leaf;
      uint16_t err = 0;
      Node* dir = Resolve(PeekAsciz(Linear(r.ds, r.dx()), 128), &leaf, &err);
      if (!dir) return fail(err);
      if (leaf.empty()) return fail(3);
      Node* f = Child(dir, To11(leaf, false));
      if (!f) return fail(2);
      if (f->isDir()) return fail(5);
      if (mode != 0 && (f->attr & 0x01)) return fail(5);
      return handle(f, mode);
    }
    case 0x3C: {  // create or truncate: an existing file is cut to 0 bytes
      std::string leaf;
      uint16_t err = 0;
      Node* dir = Resolve(PeekAsciz(Linear(r.ds, r.dx()), 128), &leaf, &err);
      if (!dir || leaf.empty()) return fail(dir ? 2 : err);
      Node* f = FileOf(dir, leaf);
      if (!f) return fail(5);
      f->data.clear();
      return handle(f, 2);
    }
    case 0x60: {  // the canonical form: drive, upper case, '.' and '..' resolved
      std::string canon;
      const uint16_t err = Canonical(PeekAsciz(Linear(r.ds, r.si()), 128), &canon);
      if (err) return fail(err);
      std::vector<uint8_t> bytes(canon.begin(), canon.end());
      bytes.push_back(0);
      PokeBytes(Linear(r.es, r.di()), bytes);
      return ok();
    }
    case 0x3E:
      if (r.bx() < 5) return ok();
      if (!handles_.erase(r.bx())) return fail(6);
      return ok();
    case 0x3F: {
      if (r.bx() < 5) {
        r.set_ax(0);
        return ok();
      }
      auto it = handles_.find(r.bx());
      if (it == handles_.end()) return fail(6);
      Handle& h = it->second;
      if (h.mode == 1) return fail(5);
      const std::vector<uint8_t>& d = h.node->data;
      const uint32_t n = h.pos >= d.size() ? 0 : std::min<uint32_t>(r.cx(), uint32_t(d.size()) - h.pos);
      PokeBytes(Linear(r.ds, r.dx()), std::vector<uint8_t>(d.begin() + h.pos, d.begin() + h.pos + n));
      h.pos += n;
      r.set_ax(uint16_t(n));
      return ok();
    }
    case 0x40: {
      const uint32_t src = Linear(r.ds, r.dx());
      const std::string bytes(reinterpret_cast<const char*>(mem_ + src), r.cx());
      if (r.bx() < 5) {
        if (r.bx() == 1) stdout_ += bytes;
        if (r.bx() == 2) stderr_ += bytes;
        r.set_ax(r.cx());
        return ok();
      }
      auto it = handles_.find(r.bx());
      if (it == handles_.end()) return fail(6);
      Handle& h = it->second;
      if (h.mode == 0) return fail(5);
      std::vector<uint8_t>& d = h.node->data;
      if (d.size() < h.pos + bytes.size()) d.resize(h.pos + bytes.size());
      std::memcpy(d.data() + h.pos, bytes.data(), bytes.size());
      h.pos += uint32_t(bytes.size());
      r.set_ax(r.cx());
      return ok();
    }
    case 0x42: {
      auto it = handles_.find(r.bx());
      if (it == handles_.end()) return fail(6);
      Handle& h = it->second;
      const int64_t off = int32_t(uint32_t(r.cx()) << 16 | r.dx());
      int64_t base = 0;
      if (r.al() == 1) base = h.pos;
      else if (r.al() == 2) base = int64_t(h.node->data.size());
      else if (r.al() != 0) return fail(1);
      const int64_t pos = base + off;
      if (pos < 0) return fail(0x19);
      h.pos = uint32_t(pos);
      r.set_ax(uint16_t(h.pos));
      r.set_dx(uint16_t(h.pos >> 16));
      return ok();
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// find first / next. The search state lives in the DTA's reserved bytes:
// 00h drive (1 = A:), 01h template (11), 0Ch attribute mask, 0Dh next entry,
// 0Fh directory id, 11h marker.

bool DosModel::FindCall(Regs& r, bool first) {
  // The state is looked up through the current DTA, so a program can run two searches in turn by
  // switching DTAs.
  const uint32_t dta = dta_.linear();
  if (first) {
    std::string path = PeekAsciz(Linear(r.ds, r.dx()), 128);
    std::string leaf;
    uint16_t err = 0;
    Node* dir = Resolve(path, &leaf, &err);
    if (!dir || leaf.empty()) {
      r.set_ax(3);
      r.set_carry(true);
      return true;
    }
    std::string up = Upper(path);
    const char drive = up.size() >= 2 && up[1] == ':' ? up[0] : char('A' + cfg_.currentDrive);
    Poke8(dta, uint8_t(drive - 'A' + 1));
    PokeString(dta + 1, To11(Upper(leaf), true));
    Poke8(dta + 0x0C, uint8_t(r.cx()));
    Poke16(dta + 0x0D, 0);
    Poke16(dta + 0x0F, DirId(dir));
    // FindNext refuses a DTA without this marker, so it must be in place before the shared call
    // below.
    PokeBytes(dta + 0x11, {kDtaMagic[0], kDtaMagic[1], kDtaMagic[2], kDtaMagic[3]});
  }
  if (!FindNext(dta)) {
    r.set_ax(0x12);
    r.set_carry(true);
    return true;
  }
  r.set_ax(0);
  r.set_carry(false);
  return true;
}

bool DosModel::FindNext(uint32_t dta) {
  if (std::memcmp(mem_ + dta + 0x11, kDtaMagic, 4) != 0) return false;
  Node* dir = DirById(Peek16(dta + 0x0F));
  if (!dir) return false;
  const std::string pattern(reinterpret_cast<const char*>(mem_ + dta + 1), 11);
  const uint8_t mask = Peek8(dta + 0x0C);

  // Subdirectories start with "." and "..", as on a FAT disk.
  static const Node dot = [] { Node n; n.name11 = ".          "; n.attr = 0x10; return n; }();
  static const Node dotdot = [] { Node n; n.name11 = "..         "; n.attr = 0x10; return n; }();
  // A root has no dot entries. Elsewhere positions 0 and 1 are the dots and position 2 is
  // children[0].
  const size_t lead = dir->parent ? 2 : 0;
  const size_t count = lead + dir->children.size();

  for (size_t i = Peek16(dta + 0x0D); i < count; ++i) {
    const Node* e = i < lead ? (i == 0 ? &dot : &dotdot) : dir->children[i - lead].get();
    if (!AttrMatch(e->attr, mask) || !Match11(pattern, e->name11)) continue;
    // The position after the match is stored, so the next call goes on behind it.
    Poke16(dta + 0x0D, uint16_t(i + 1));
    Poke8(dta + kDtaAttr, e->attr);
    Poke16(dta + kDtaTime, e->time);
    Poke16(dta + kDtaDate, e->date);
    Poke32(dta + kDtaSize, e->isDir() || e->isLabel() ? 0 : uint32_t(e->data.size()));
    std::string name = From11(e->name11);
    // 13 bytes hold "ABCDEFGH.TXT" and its NUL; the zero fill also wipes a longer name from the
    // match before.
    std::vector<uint8_t> nb(13, 0);
    std::copy(name.begin(), name.end(), nb.begin());
    PokeBytes(dta + kDtaName, nb);
    return true;
  }
  Poke16(dta + 0x0D, uint16_t(count));
  return false;
}

}  // namespace dosmodel
