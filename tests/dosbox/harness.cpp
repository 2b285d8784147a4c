/*
 * Builds a throwaway set of DOS drives on the host, runs a generated batch in headless DOSBox and
 * reads the results back from files that batch left behind. A Scenario only collects drives, files
 * and steps in memory; execute() does the work on disk, in a fresh run folder per call. The folder
 * passes to the Result, which serves reads from it and deletes it when destroyed, so host paths
 * taken from a Result last no longer than it does. Each captured step leaves an output file and an
 * exit-code file, numbered by a counter that the batch writer and the collector must advance in
 * the same way.
 */
#include "harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef ZOT_COM_DEFAULT
// Relative, so it is looked up from the directory the process runs in; the ZOT_COM environment
// variable overrides it at run time.
#define ZOT_COM_DEFAULT "build/ZOT.COM"
#endif
#ifndef ZOT_BUILD_DEFAULT
#define ZOT_BUILD_DEFAULT "build"
#endif

namespace fs = std::filesystem;

namespace dosbox {
namespace {

// have_clients() asks for these by name, while execute() copies whatever .COM files the clients
// folder holds. A client missing from this list still reaches the tools drive, but its absence
// goes unnoticed.
const char* const kClients[] = {"OPENTEST.COM", "HOOKER.COM", "EXITWITH.COM", "OPENTIME.COM",
                                "RUN.COM", "BEEPRUN.COM", "COPYLIKE.COM", "MCBS.COM", "LEAVE.COM"};

// The cast matters for bytes above 7Fh: std::toupper is undefined for negative values, which a
// signed char would pass.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// A variable that is set but empty counts as unset.
std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}

// A file that cannot be opened reads as an empty string, without an error; callers that must tell
// the two apart check for existence first.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open ends here as well, because it leaves the stream in its fail state.
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

// DOS path pieces: drive prefix and leading backslashes dropped.
std::vector<std::string> dos_parts(const std::string& dos_path) {
  std::string p = dos_path;
  if (p.size() >= 2 && p[1] == ':') p = p.substr(2);
  std::vector<std::string> parts;
  std::string cur;
  for (char c : p) {
    // Either slash separates, and empty pieces are dropped: "C:\GAMES\\A.TXT" gives GAMES and
    // A.TXT.
    if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Batch lines end in CR LF, as DOS expects.
std::string dos_lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// Sets the exit-code file %1 to the current ERRORLEVEL in decimal.
// IF ERRORLEVEL n means ">= n", so the first hit going down is the value.
// Each ECHO sits on a line of its own: a redirection on an IF line is
// opened (and the file emptied) whether or not the IF holds.
std::string errorlevel_batch() {
  std::vector<std::string> l{"@ECHO OFF"};
  // With ERRORLEVEL 3 the tests for 255 down to 4 fail, the one for 3 holds and jumps to R3. Going
  // up instead, the test for 1 would catch every non-zero code.
  for (int v = 255; v >= 1; --v) l.push_back("IF ERRORLEVEL " + std::to_string(v) + " GOTO R" + std::to_string(v));
  // Reached only when no test held, so the code is 0.
  l.push_back("ECHO 0>%1");
  l.push_back("GOTO END");
  for (int v = 255; v >= 1; --v) {
    l.push_back(":R" + std::to_string(v));
    l.push_back("ECHO " + std::to_string(v) + ">%1");
    // Without this jump R3 would run on into R2 and R1, each emptying the file again, and leave 1
    // in it.
    l.push_back("GOTO END");
  }
  l.push_back(":END");
  return dos_lines(l);
}

std::string conf_text(const std::vector<std::string>& mount_lines, const std::string& batch) {
  std::string s =
      "[sdl]\noutput=surface\n"
      "[dosbox]\nmemsize=16\n"
      "[cpu]\ncycles=max\n"
      "[mixer]\nnosound=true\n"
      "[midi]\nmpu401=none\nmididevice=none\n"
      "[sblaster]\nsbtype=none\n"
      "[gus]\ngus=false\n"
      "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
      "[joystick]\njoysticktype=none\n"
      "[dos]\nxms=true\nems=true\numb=true\nkeyboardlayout=none\n"
      "[autoexec]\n";
  // These lines land in [autoexec], which therefore has to stay the last section of the text
  // above. The mounts go before the batch because the batch itself lies on one of the mounted
  // drives.
  for (const auto& m : mount_lines) s += m + "\n";
  s += batch + "\n";
  return s;
}

// A program by name on PATH ("" when absent); a name with '/' as is.
std::string find_program(const std::string& name) {
  // Returned unchecked, so a wrong path shows up only when the exec fails, as exit status 127.
  if (name.find('/') != std::string::npos) return name;
  std::string path = env_or("PATH", "/usr/bin:/bin");
  std::stringstream ss(path);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    // An empty PATH entry means the current directory, as it does in a shell.
    fs::path p = fs::path(dir.empty() ? "." : dir) / name;
    if (access(p.c_str(), X_OK) == 0) return p.string();
  }
  return "";
}

// DOSBOX may hold a bare name to look up on PATH or a path with a slash.
std::string find_dosbox() {
  std::string found = find_program(env_or("DOSBOX", "dosbox"));
  if (found.empty()) throw std::runtime_error("dosbox not found on PATH (install Debian's dosbox)");
  return found;
}

// A DOS name as an ISO 9660 level 1 image keeps it: 1-8 characters, then
// (a file only) optionally '.' and 0-3, of A-Z, 0-9 and '_' (lower case is
// upper-cased).
bool iso_name(const std::string& name, bool folder) {
  // The split is at the first dot. "A.B.C" gives the extension "B.C", whose own dot then fails the
  // character test, so a second dot is rejected without a check for it.
  const size_t dot = name.find('.');
  if (folder && dot != std::string::npos) return false;
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  for (char c : base + ext)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// Every file and folder under dir has an ISO level 1 name, at most 6
// folders deep: genisoimage leaves anything deeper out with a mere warning.
void check_iso_tree(const fs::path& dir, char letter) {
  // Depth counts from 0 for entries directly in dir, so a folder at depth 6 is the seventh level
  // and is refused, while a file at depth 6, inside the sixth folder, still passes.
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    // The DOS form of the path, such as D:\SUB\LONGFILENAME, for the error messages below.
    std::string where = std::string(1, letter) + ":\\" + fs::relative(it->path(), dir).string();
    for (char& c : where)
      if (c == '/') c = '\\';
    if (!iso_name(name, it->is_directory())) throw std::invalid_argument(where + ": not a DOS 8.3 name for an ISO image");
    if (it.depth() >= 6 && it->is_directory()) throw std::invalid_argument(where + ": too deep for an ISO image");
  }
}

// genisoimage: plain ISO 9660 level 1 (8.3 upper-case names, ";1" versions),
// no Rock Ridge or Joliet, so DOS sees the names as written.
void make_iso(const fs::path& dir, const fs::path& image, const fs::path& log) {
  const std::string tool = find_program(env_or("GENISOIMAGE", "genisoimage"));
  if (tool.empty()) throw std::runtime_error("genisoimage not found on PATH (install Debian's genisoimage)");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // If the log cannot be opened the tool still runs and writes to the inherited output.
    int logfd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (logfd >= 0) {
      dup2(logfd, 1);
      dup2(logfd, 2);
    }
    // Run without a shell, so spaces and special characters in the paths need no quoting.
    execl(tool.c_str(), "genisoimage", "-quiet", "-iso-level", "1", "-V", "ZOTCD", "-o", image.c_str(),
          dir.c_str(), static_cast<char*>(nullptr));
    // _exit, not exit: the child must not run the parent's exit handlers or flush its copied stdio
    // buffers. The 127 then fails the status check in the parent.
    _exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait before the child has ended; only that case is retried.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("genisoimage failed for " + dir.string() + ":\n" + slurp(log));
}

std::string make_run_dir() {
  std::string base = env_or("TMPDIR", "/tmp");
  std::string tmpl = base + "/zot-dosbox-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with its own
  // terminating zero.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed in " + base + ": " + std::strerror(errno));
  return std::string(buf.data());
}

// 7 becomes "007", which keeps names like S007.TXT within 8.3.
std::string three_digits(size_t n) {
  char b[8];
  std::snprintf(b, sizeof b, "%03zu", n);
  return b;
}

// Leading white space is skipped and whatever follows the digits is ignored, so "3\r\n" gives 3.
// Text with no leading number, an empty file included, gives nullopt rather than 0, which would
// look like success.
std::optional<int> parse_code(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  int v = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) v = v * 10 + (text[i++] - '0');
  return v;
}

}  // namespace

// The contents name their origin: tag "HD" and name "A.MIS" make MISSION\A.MIS holding "HD:A.MIS",
// so a test can tell which of several copies was read.
Files mission_files(const std::vector<std::string>& names, const std::string& tag) {
  Files f;
  for (const auto& n : names) f["MISSION\\" + n] = tag + ":" + n;
  return f;
}

// Creates the folders on the way and replaces files already there. Names keep the case they are
// given in.
void write_files(const std::string& dir, const Files& files) {
  for (const auto& [dos_path, bytes] : files) {
    fs::path p = dir;
    for (const auto& part : dos_parts(dos_path)) p /= part;
    fs::create_directories(p.parent_path());
    spit(p, bytes);
  }
}

// A backslash passes through unchanged, so the result is for reading and cannot be reliably turned
// back into the bytes.
std::string escape_bytes(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c <= 0x7e) {
      s += static_cast<char>(c);
    } else {
      // Room for exactly four characters, such as \x0D, and the terminating zero.
      char b[5];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      s += b;
    }
  }
  return s;
}

// Blank lines are kept, but a final line end adds no empty line after it. At most one CR is taken
// off each line.
std::vector<std::string> lines_of(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::map<std::string, std::string> parse_fields(const std::string& out) {
  std::map<std::string, std::string> fields;
  std::stringstream ss(out);
  std::string line;
  while (std::getline(ss, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first '=' splits the line, so a value may hold more of them. Lines without one are
    // skipped, and a repeated key keeps its last value.
    size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

std::string zot_com_path() { return env_or("ZOT_COM", ZOT_COM_DEFAULT); }

std::string clients_dir() { return env_or("ZOT_CLIENTS", std::string(ZOT_BUILD_DEFAULT) + "/clients"); }

bool have_zot_com() { return fs::is_regular_file(zot_com_path()); }

// True only when the whole list is there; one missing client is enough to fail.
bool have_clients() {
  for (const char* c : kClients)
    if (!fs::is_regular_file(fs::path(clients_dir()) / c)) return false;
  return true;
}

// ---- Scenario ----

Mount& Scenario::mount_for(char letter, Mount::Kind kind) {
  letter = upper(letter);
  // Z is left out because DOSBox keeps its own built-in drive there.
  if (letter < 'A' || letter > 'Y') throw std::invalid_argument(std::string("bad drive letter ") + letter);
  for (auto& m : mounts_) {
    // A letter given again with the same kind adds to the existing mount, which is how mount() and
    // mount_dir() combine on one drive.
    if (m.letter == letter) {
      if (m.kind != kind) throw std::invalid_argument(std::string("drive ") + letter + " mounted twice as different kinds");
      return m;
    }
  }
  mounts_.push_back(Mount{letter, kind, {}, {}});
  return mounts_.back();
}

Scenario& Scenario::add_files(char letter, Mount::Kind kind, const Files& files) {
  Mount& m = mount_for(letter, kind);
  // A path given again replaces the earlier contents. An empty set still leaves the drive mounted.
  for (const auto& f : files) m.files[f.first] = f.second;
  return *this;
}

Scenario& Scenario::mount(char letter, const Files& files) { return add_files(letter, Mount::kDisk, files); }
Scenario& Scenario::cdrom(char letter, const Files& files) { return add_files(letter, Mount::kCdrom, files); }
Scenario& Scenario::iso(char letter, const Files& files) { return add_files(letter, Mount::kIso, files); }
Scenario& Scenario::floppy(char letter, const Files& files) { return add_files(letter, Mount::kFloppy, files); }

Scenario& Scenario::mount_dir(char letter, const std::string& host_dir) {
  // Only the path is kept here; the folder is read when execute() copies it. A second call for the
  // same letter replaces the first.
  mount_for(letter, Mount::kDisk).source_dir = host_dir;
  return *this;
}

Scenario& Scenario::cdrom_dir(char letter, const std::string& host_dir) {
  mount_for(letter, Mount::kCdrom).source_dir = host_dir;
  return *this;
}

Scenario& Scenario::iso_dir(char letter, const std::string& host_dir) {
  mount_for(letter, Mount::kIso).source_dir = host_dir;
  return *this;
}

Scenario& Scenario::floppy_dir(char letter, const std::string& host_dir) {
  mount_for(letter, Mount::kFloppy).source_dir = host_dir;
  return *this;
}

Scenario& Scenario::dos_version(int major, int minor) {
  version_ = std::make_pair(major, minor);
  return *this;
}

Scenario& Scenario::run(const std::string& line) {
  // execute() appends a redirection to this line to capture its output.
  steps_.push_back(Step{Step::kRun, line});
  return *this;
}

Scenario& Scenario::shell(const std::string& line) {
  // Goes into the batch as it is, with neither output nor exit code recorded.
  steps_.push_back(Step{Step::kShell, line});
  return *this;
}

Scenario& Scenario::start_drive(char letter) {
  start_drive_ = upper(letter);
  return *this;
}

Scenario& Scenario::tools_drive(char letter) {
  tools_drive_ = upper(letter);
  return *this;
}

Scenario& Scenario::timeout(std::chrono::milliseconds limit) {
  timeout_ = limit;
  return *this;
}

Scenario& Scenario::with_zot(bool on) {
  with_zot_ = on;
  return *this;
}

// An explicit start drive wins, then the drive mounted first, then the tools drive, which is there
// in every run.
char Scenario::first_drive() const {
  if (start_drive_) return start_drive_;
  return mounts_.empty() ? tools_drive_ : mounts_.front().letter;
}

Result Scenario::execute() const {
  // Looked up before anything is created, so a missing DOSBox leaves nothing to clean up.
  const std::string dosbox_bin = find_dosbox();
  for (const auto& m : mounts_)
    if (m.letter == tools_drive_)
      throw std::invalid_argument(std::string("drive ") + m.letter + " is the tools drive; pick another tools_drive()");

  Result r;
  // From here on r owns the folder: if a later step throws, r's destructor removes it as the
  // exception unwinds.
  r.run_dir_ = make_run_dir();
  const fs::path run = r.run_dir_;
  const std::string T(1, tools_drive_);

  // Drives.
  std::vector<std::string> mount_lines;
  const fs::path tools = run / T;
  fs::create_directories(tools / "OUT");
  mount_lines.push_back("mount " + T + " \"" + tools.string() + "\"");
  r.drive_dirs_[tools_drive_] = tools.string();
  for (const auto& m : mounts_) {
    const fs::path dir = run / std::string(1, m.letter);
    fs::create_directories(dir);
    if (!m.source_dir.empty())
      fs::copy(m.source_dir, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Written after the copy, so files given in memory replace those of the same name from the
    // source folder.
    write_files(dir.string(), m.files);
    const std::string L(1, m.letter);
    if (m.kind == Mount::kIso) {
      // Checked once both sources are in place, since either can bring in a name the image cannot
      // keep.
      check_iso_tree(dir, m.letter);
      const fs::path image = run / (L + ".iso");
      make_iso(dir, image, run / (L + ".iso.log"));
      mount_lines.push_back("imgmount " + L + " \"" + image.string() + "\" -t iso");
    } else {
      const char* type = m.kind == Mount::kCdrom ? " -t cdrom" : m.kind == Mount::kFloppy ? " -t floppy" : "";
      mount_lines.push_back("mount " + L + " \"" + dir.string() + "\"" + type);
    }
    // For an ISO this is the folder the image was made from, not the image itself.
    r.drive_dirs_[m.letter] = dir.string();
  }
  // Tools: ZOT.COM and the clients, reached through PATH.
  if (with_zot_ && have_zot_com()) fs::copy_file(zot_com_path(), tools / "ZOT.COM");
  if (fs::is_directory(clients_dir())) {
    for (const auto& e : fs::directory_iterator(clients_dir())) {
      std::string name = e.path().filename().string();
      std::string up;
      for (char c : name) up += upper(c);
      // The length test turns away a file named just ".COM". The copy gets an upper-case name
      // whatever the case on the host.
      if (e.is_regular_file() && up.size() > 4 && up.compare(up.size() - 4, 4, ".COM") == 0)
        fs::copy_file(e.path(), tools / up, fs::copy_options::overwrite_existing);
    }
  }
  spit(tools / "ERRLVL.BAT", errorlevel_batch());

  // The batch: steps in order, each captured one followed by the exit-code
  // chain, then the end marker and an exit of its own (the shell would
  // otherwise wait for keyboard input).
  const std::string out_dir = T + ":\\OUT\\";
  std::vector<std::string> b{"@ECHO OFF", "SET PATH=" + T + ":\\;Z:\\"};
  if (version_) b.push_back("ver set " + std::to_string(version_->first) + " " + std::to_string(version_->second));
  b.push_back(std::string(1, first_drive()) + ":");
  size_t captured = 0;
  for (const auto& s : steps_) {
    StepResult sr;
    sr.line = s.line;
    if (s.kind == Step::kRun) {
      sr.captured = true;
      // Only captured steps take a number: run, shell, run gives S001 and S002. The collecting
      // loop after the run counts the same way, and a change to one must be made to both.
      const std::string base = out_dir + "S" + three_digits(++captured);
      b.push_back(s.line + " > " + base + ".TXT");
      // Directly after the step, before another command can change ERRORLEVEL. CALL is needed
      // because a batch started without it does not return to this one.
      b.push_back("CALL " + T + ":\\ERRLVL.BAT " + base + ".RC");
    } else {
      b.push_back(s.line);
    }
    r.steps.push_back(sr);
  }
  // Written only if the batch got past every step; its existence is what sets r.finished.
  b.push_back("ECHO END>" + out_dir + "END.TXT");
  // Under `ver set 2 11` the shell may not leave on a later exit; put the
  // version back first.
  if (version_) b.push_back("ver set 5 0");
  b.push_back("exit");
  r.batch = dos_lines(b);
  spit(tools / "ZOTRUN.BAT", r.batch);

  const fs::path home = run / "home";
  // A home folder of its own keeps the run away from the user's DOSBox settings.
  fs::create_directories(home);
  const fs::path conf = run / "dosbox.conf";
  spit(conf, conf_text(mount_lines, T + ":\\ZOTRUN.BAT"));
  const fs::path log = run / "dosbox.log";

  // Run DOSBox headless in its own process group, bounded in time.
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // Done here and again in the parent, so the group exists whichever of the two runs first; the
    // kills below address the whole group.
    setpgid(0, 0);
    int devnull = open("/dev/null", O_RDONLY);
    int logfd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (devnull >= 0) dup2(devnull, 0);
    if (logfd >= 0) {
      dup2(logfd, 1);
      dup2(logfd, 2);
    }
    // 126 here and 127 after a failed exec come back as dosbox_status.
    if (chdir(run.c_str()) != 0) _exit(126);
    setenv("HOME", home.c_str(), 1);
    // SDL's dummy drivers let DOSBox start without a display or a sound device.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("DISPLAY");
    execl(dosbox_bin.c_str(), "dosbox", "-conf", conf.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pid, pid);
  const auto deadline = start + timeout_;
  int status = 0;
  for (;;) {
    // Does not block: 0 means still running, and the loop then sleeps 5 ms and checks the
    // deadline.
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      // SIGTERM first: DOSBox then quits through SDL and flushes files
      // still held open (a TSR keeps its redirected stdout); SIGKILL if
      // that does not end it soon.
      r.timed_out = true;
      // The negative pid signals every process in the group, not just DOSBox.
      kill(-pid, SIGTERM);
      const auto hard = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
      while ((w = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < hard)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // Still running after the extra second. SIGKILL cannot be caught, so a blocking wait is fine
      // here. A timed-out run thus takes about a second more than the limit at worst.
      if (w != pid) {
        kill(-pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // -1 stands for a run that timed out or was ended by a signal.
  r.dosbox_status = (!r.timed_out && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;

  // Collect.
  r.log = slurp(log);
  // Independent of timed_out: both are true when the batch reached its end but DOSBox did not exit
  // in time.
  r.finished = fs::exists(tools / "OUT" / "END.TXT");
  captured = 0;
  for (auto& sr : r.steps) {
    if (!sr.captured) continue;
    const fs::path base = tools / "OUT" / ("S" + three_digits(++captured));
    const fs::path txt = base.string() + ".TXT", rc = base.string() + ".RC";
    // A step the batch never reached has no files, and its result keeps its initial values.
    if (fs::exists(txt)) sr.out = slurp(txt);
    // A file that exists but holds no number gives -1.
    if (fs::exists(rc)) sr.exit_code = parse_code(slurp(rc)).value_or(-1);
  }
  return r;
}

// ---- Result ----

Result::Result(Result&& o) noexcept { *this = std::move(o); }

Result& Result::operator=(Result&& o) noexcept {
  if (this != &o) {
    // The folder this object held is deleted first; otherwise nothing would own it any more.
    remove_dir();
    finished = o.finished;
    timed_out = o.timed_out;
    dosbox_status = o.dosbox_status;
    elapsed = o.elapsed;
    steps = std::move(o.steps);
    batch = std::move(o.batch);
    log = std::move(o.log);
    run_dir_ = std::move(o.run_dir_);
    drive_dirs_ = std::move(o.drive_dirs_);
    // A moved-from string may still hold its text. Cleared, it stops the source's destructor from
    // deleting the folder that now belongs here.
    o.run_dir_.clear();
  }
  return *this;
}

Result::~Result() { remove_dir(); }

void Result::remove_dir() {
  if (run_dir_.empty()) return;
  // Being set is enough, even to an empty value.
  if (std::getenv("ZOT_DOSBOX_KEEP")) {
    std::fprintf(stderr, "dosbox run kept in %s\n", run_dir_.c_str());
  } else {
    // Errors are dropped rather than thrown, because this runs from the destructor and from the
    // noexcept move.
    std::error_code ec;
    fs::remove_all(run_dir_, ec);
  }
  // Makes a second call do nothing.
  run_dir_.clear();
}

std::string Result::host_dir(char letter) const {
  auto it = drive_dirs_.find(upper(letter));
  // Empty for a letter the run did not mount; read_file() and files() take that as no such drive.
  return it == drive_dirs_.end() ? std::string() : it->second;
}

std::optional<std::string> Result::read_file(char letter, const std::string& dos_path) const {
  std::string dir = host_dir(letter);
  if (dir.empty()) return std::nullopt;
  fs::path p = dir;
  for (const auto& part : dos_parts(dos_path)) {
    std::string want;
    // Each part is matched without regard to case, since DOS ignores case and the host file system
    // may not.
    for (char c : part) want += upper(c);
    bool found = false;
    std::error_code ec;
    // With ec the iterator does not throw on opening: a part that is a file, not a folder, yields
    // no entries and so ends as not found.
    for (const auto& e : fs::directory_iterator(p, ec)) {
      std::string name;
      for (char c : e.path().filename().string()) name += upper(c);
      if (name == want) {
        p = e.path();
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  // Also covers a path with no parts, which leaves p at the drive's root folder.
  if (!fs::is_regular_file(p)) return std::nullopt;
  return slurp(p);
}

Files Result::files(char letter) const {
  Files all;
  const std::string dir = host_dir(letter);
  if (dir.empty()) return all;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    // Keys are relative to the drive, without its letter, in the host's case: GAMES\A.TXT. Folders
    // appear only through the files in them.
    std::string rel = fs::relative(e.path(), dir).string();
    for (char& c : rel)
      if (c == '/') c = '\\';
    all[rel] = slurp(e.path());
  }
  return all;
}

std::string Result::describe() const {
  std::ostringstream s;
  s << "dosbox run: " << (finished ? "finished" : "NOT finished") << (timed_out ? ", TIMED OUT" : "")
    << ", dosbox status " << dosbox_status << ", " << elapsed.count() << " ms\n";
  for (size_t i = 0; i < steps.size(); ++i) {
    const auto& st = steps[i];
    // This index starts at 0 and counts shell lines too, so it differs from the number in the
    // step's output file name.
    s << "step " << i << ": " << st.line;
    if (!st.captured) {
      s << "   (shell line)\n";
      continue;
    }
    s << "   -> exit " << st.exit_code << "\n";
    std::string line;
    for (size_t k = 0; k < st.out.size(); ++k) {
      // Only CR LF ends a line here. A lone CR or LF stays in the text and shows as \x0D or \x0A,
      // so wrong line ends are visible: "A\r\nB\n" prints A, then B\x0A marked as having no CR LF.
      if (st.out[k] == '\n' && !line.empty() && line.back() == '\r') {
        line.pop_back();
        s << "  | " << escape_bytes(line) << "\n";
        line.clear();
      } else {
        line += st.out[k];
      }
    }
    if (!line.empty()) s << "  | " << escape_bytes(line) << "   (no CR LF)\n";
  }
  // The batch and the log are long, so they are added only when the end marker is missing.
  if (!finished) s << "batch:\n" << batch << "dosbox log:\n" << log;
  return s.str();
}

}  // namespace dosbox
