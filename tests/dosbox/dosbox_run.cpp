// dosbox_run: runs one scenario in headless DOSBox and prints a transcript.
//
//   dosbox_run [--mount L DIR]... [--cdrom L DIR]... [--iso L DIR]...
//              [--floppy L DIR]... [--ver "M N"]
//              [--drive L] [--tools L] [--timeout SECONDS] [--codes]
//              -- STEP...
//
// Each STEP is a command line whose output is shown ("ZOT C"); a STEP of
// --shell takes the next argument as a shell line run without capture
// ("ver set 3 0", "E:"). Folders are copied, never changed; --iso mounts
// an ISO image made of one.
// Exit status: 0 the run finished, 1 it did not, 2 it timed out, 64 usage.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "harness.h"

namespace {

int usage(const char* why) {
  std::fprintf(stderr,
               "dosbox_run: %s\n"
               "usage: dosbox_run [--mount L DIR]... [--cdrom L DIR]... [--iso L DIR]...\n"
               "                  [--floppy L DIR]... [--ver \"M N\"]\n"
               "                  [--drive L] [--tools L] [--timeout SECONDS] [--codes]\n"
               "                  -- STEP... (a STEP of --shell takes the next argument as\n"
               "                  a shell line run without capture)\n",
               why);
  return 64;
}

bool letter_arg(const char* s, char* out) {
  if (!s || !std::isalpha(static_cast<unsigned char>(s[0])) || (s[1] && !(s[1] == ':' && !s[2]))) return false;
  *out = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return true;
}

// CR LF as the terminal's line end; everything else as DOS wrote it.
void print_output(const std::string& out) {
  std::string s;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
    s += out[i];
  }
  std::fwrite(s.data(), 1, s.size(), stdout);
  if (!s.empty() && s.back() != '\n') std::fputc('\n', stdout);
}

}  // namespace

int main(int argc, char** argv) {
  dosbox::Scenario sc;
  bool codes = false;
  int i = 1;
  try {
    for (; i < argc; ++i) {
      std::string a = argv[i];
      char letter;
      if (a == "--") {
        ++i;
        break;
      } else if (a == "--mount" || a == "--cdrom" || a == "--iso" || a == "--floppy") {
        if (i + 2 >= argc || !letter_arg(argv[i + 1], &letter))
          return usage((a + " needs a drive letter and a folder").c_str());
        if (a == "--mount")
          sc.mount_dir(letter, argv[i + 2]);
        else if (a == "--cdrom")
          sc.cdrom_dir(letter, argv[i + 2]);
        else if (a == "--iso")
          sc.iso_dir(letter, argv[i + 2]);
        else
          sc.floppy_dir(letter, argv[i + 2]);
        i += 2;
      } else if (a == "--ver") {
        int major, minor;
        if (i + 1 >= argc || std::sscanf(argv[i + 1], "%d%*[ .]%d", &major, &minor) != 2)
          return usage("--ver needs \"MAJOR MINOR\", e.g. \"3 0\"");
        sc.dos_version(major, minor);
        ++i;
      } else if (a == "--drive" || a == "--tools") {
        if (i + 1 >= argc || !letter_arg(argv[i + 1], &letter)) return usage("--drive/--tools need a drive letter");
        if (a == "--drive")
          sc.start_drive(letter);
        else
          sc.tools_drive(letter);
        ++i;
      } else if (a == "--timeout") {
        if (i + 1 >= argc || std::atof(argv[i + 1]) <= 0) return usage("--timeout needs seconds");
        sc.timeout(std::chrono::milliseconds(static_cast<long>(std::atof(argv[i + 1]) * 1000)));
        ++i;
      } else if (a == "--codes") {
        codes = true;
      } else {
        return usage(("unknown option " + a).c_str());
      }
    }
    for (; i < argc; ++i) {
      if (std::strcmp(argv[i], "--shell") == 0) {
        if (i + 1 >= argc) return usage("--shell needs a line");
        sc.shell(argv[++i]);
      } else {
        sc.run(argv[i]);
      }
    }
    if (sc.steps().empty()) return usage("no steps given");

    dosbox::Result r = sc.execute();
    char drive = sc.first_drive();
    for (const auto& st : r.steps) {
      std::printf("%c:\\>%s\n", drive, st.line.c_str());
      if (!st.captured) {
        if (st.line.size() == 2 && st.line[1] == ':' && std::isalpha(static_cast<unsigned char>(st.line[0])))
          drive = static_cast<char>(std::toupper(static_cast<unsigned char>(st.line[0])));
        continue;
      }
      print_output(st.out);
      if (codes) std::printf("[exit code %d]\n", st.exit_code);
    }
    std::fflush(stdout);
    if (r.timed_out) {
      std::fprintf(stderr, "dosbox_run: timed out after %lld ms\n", static_cast<long long>(r.elapsed.count()));
      return 2;
    }
    if (!r.finished) {
      std::fprintf(stderr, "dosbox_run: the run did not finish\n%s", r.describe().c_str());
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dosbox_run: %s\n", e.what());
    return 1;
  }
}
