// DOSBox rig: runs a scenario of DOS command lines in a headless DOSBox and
// hands back each step's standard output (byte for byte) and exit code.
//
//   dosbox::Scenario s;
//   s.mount('C', {{"MISSION\\M01.QMF", "HD:M01.QMF"}})
//    .cdrom('E', {{"MISSION\\M01.QMF", "CD:M01.QMF"}})
//    .floppy('A', {{"MISSION\\M01.QMF", "FD:M01.QMF"}})
//    .dos_version(3, 0)
//    .run("ZOT C")
//    .run("OPENTEST E:\\MISSION\\M01.QMF");
//   dosbox::Result r = s.execute();
//   r.step(1).out, r.step(1).exit_code, r.read_file('C', "MISSION\\M01.QMF")
//
// Every run gets a fresh temporary directory holding a copy of each mounted
// folder (and the ISO image made of it, for an iso() drive), a tools drive
// (T: by default) with ZOT.COM and the test clients on PATH, a generated
// dosbox.conf and a batch file. The directory is removed when the Result
// goes away (set ZOT_DOSBOX_KEEP=1 to keep it).
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dosbox {

// Files of a folder to build: DOS-style relative path ("MISSION\\M01.QMF",
// '/' works too) -> exact bytes.
using Files = std::map<std::string, std::string>;

// MISSION\<name> for each name, each file holding "<tag>:<name>", so that
// the same name on two drives has different, recognisable bytes.
Files mission_files(const std::vector<std::string>& names, const std::string& tag);

// Writes files under dir, creating folders as needed.
void write_files(const std::string& dir, const Files& files);

// Printable ASCII as is, any other byte as \xHH: the form OPENTEST prints
// its PATH= and DATA= values in.
std::string escape_bytes(const std::string& bytes);

// A program's output a line each, without the CR LF (or LF).
std::vector<std::string> lines_of(const std::string& out);

// KEY=value lines of a client's output (CR LF or LF), first '=' splits.
std::map<std::string, std::string> parse_fields(const std::string& out);

struct Mount {
  // How DOSBox mounts the drive's folder.
  enum Kind {
    kDisk,    // mount X DIR: a hard drive
    kCdrom,   // mount X DIR -t cdrom: a CD-ROM drive
    kIso,     // imgmount X DIR.iso -t iso: a CD-ROM drive from an ISO 9660
              // image of the folder (level 1 names, no Rock Ridge or Joliet)
    kFloppy,  // mount X DIR -t floppy: a floppy drive
  };
  char letter = 'C';
  Kind kind = kDisk;
  std::string source_dir;  // host folder copied in first (may be empty)
  Files files;             // then these files written on top
};

struct Step {
  enum Kind { kRun, kShell };
  Kind kind = kRun;
  std::string line;
};

struct StepResult {
  std::string line;
  bool captured = false;  // a kRun step
  std::string out;        // standard output bytes, CR LF kept
  int exit_code = -1;     // 0..255; -1 when the step was not reached
};

// Where ZOT.COM and the clients are: the build paths CMake compiled in,
// overridden by the environment variables ZOT_COM and ZOT_CLIENTS.
std::string zot_com_path();
std::string clients_dir();
bool have_zot_com();
// OPENTEST, HOOKER, EXITWITH, OPENTIME, RUN, BEEPRUN, COPYLIKE, MCBS and
// LEAVE (.COM) built.
bool have_clients();

class Result;

class Scenario {
 public:
  // A hard drive (mount X DIR), a CD-ROM drive (mount X DIR -t cdrom), a
  // CD-ROM drive from an ISO image (imgmount X DIR.iso -t iso) or a floppy
  // drive (mount X DIR -t floppy), built from files; calling again for the
  // same letter adds files. Any number of each, on any free letter.
  // An image's paths must be DOS names (8.3 of A-Z, 0-9 and '_', any case;
  // they are upper-cased), in at most 6 folders: anything else throws
  // std::invalid_argument, as genisoimage would rename it or leave it out.
  Scenario& mount(char letter, const Files& files = {});
  Scenario& cdrom(char letter, const Files& files = {});
  Scenario& iso(char letter, const Files& files = {});
  Scenario& floppy(char letter, const Files& files = {});
  // The same from a copy of a host folder.
  Scenario& mount_dir(char letter, const std::string& host_dir);
  Scenario& cdrom_dir(char letter, const std::string& host_dir);
  Scenario& iso_dir(char letter, const std::string& host_dir);
  Scenario& floppy_dir(char letter, const std::string& host_dir);

  // `ver set MAJOR MINOR` before the first step (3 0, 2 11, ...).
  Scenario& dos_version(int major, int minor);
  // A program line: its standard output goes to a file of its own and its
  // exit code is recorded ("ZOT C", "LH ZOT C", "OPENTEST E:\\X").
  Scenario& run(const std::string& line);
  // A shell line run as is, not captured ("ver set 3 0", "E:", "CD X").
  Scenario& shell(const std::string& line);

  // Drive the steps start on: the first mounted drive unless set.
  Scenario& start_drive(char letter);
  // Drive letter of the folder with ZOT.COM and the clients (T: unless set).
  Scenario& tools_drive(char letter);
  // Bound on the whole DOSBox run; killed past it.
  Scenario& timeout(std::chrono::milliseconds limit);
  // Copy ZOT.COM onto the tools drive (on by default; skipped if missing).
  Scenario& with_zot(bool on);

  const std::vector<Step>& steps() const { return steps_; }
  const std::vector<Mount>& mounts() const { return mounts_; }
  char first_drive() const;

  // Runs DOSBox. Throws std::runtime_error only when the run could not be
  // set up (no dosbox or genisoimage binary, temp dir, ...); a hang is a
  // timed_out Result.
  Result execute() const;

 private:
  Mount& mount_for(char letter, Mount::Kind kind);
  Scenario& add_files(char letter, Mount::Kind kind, const Files& files);

  std::vector<Mount> mounts_;
  std::vector<Step> steps_;
  std::optional<std::pair<int, int>> version_;
  char start_drive_ = 0;
  char tools_drive_ = 'T';
  std::chrono::milliseconds timeout_{20000};
  bool with_zot_ = true;
};

class Result {
 public:
  Result() = default;
  Result(Result&& other) noexcept;
  Result& operator=(Result&& other) noexcept;
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ~Result();

  bool finished = false;   // the batch wrote its end marker
  bool timed_out = false;  // killed at the time bound
  int dosbox_status = -1;  // exit status of dosbox, -1 if killed
  std::chrono::milliseconds elapsed{0};
  std::vector<StepResult> steps;  // one per Scenario step, same order
  std::string batch;              // the batch file that ran
  std::string log;                // dosbox's own stdout and stderr

  const StepResult& step(size_t index) const { return steps.at(index); }
  // Host folder behind a drive letter after the run ("" if not mounted);
  // for an ISO drive, the folder its image was made from (as read-only as
  // the image, so still the drive's files).
  std::string host_dir(char letter) const;
  // A file of a mounted drive after the run, DOS path, case-insensitive.
  std::optional<std::string> read_file(char letter, const std::string& dos_path) const;
  // Every file of a mounted drive after the run, by DOS path as on the host
  // ("MISSION\\M01.QMF"); the tools drive holds the rig's own files.
  Files files(char letter) const;
  // Readable account of the run for failure messages.
  std::string describe() const;

 private:
  friend class Scenario;
  void remove_dir();
  std::string run_dir_;
  std::map<char, std::string> drive_dirs_;
};

}  // namespace dosbox
