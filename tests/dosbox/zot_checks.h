// Checks shared by the ZOT DOSBox tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "harness.h"

#define REQUIRE_ZOT_AND_CLIENTS()                                                        \
  do {                                                                                   \
    if (!dosbox::have_zot_com()) GTEST_SKIP() << dosbox::zot_com_path() << " not built"; \
    if (!dosbox::have_clients()) GTEST_SKIP() << "DOS test clients not built";           \
  } while (0)

namespace zot_checks {

// An OPENTEST path step: the path buffer after the call, the bytes read.
struct Open {
  size_t step;
  std::string path;
  std::string data;
};

// The open succeeded on the expected file, left the path buffer as
// expected and kept every register.
inline void expect_open(const dosbox::Result& r, const Open& o) {
  const auto& st = r.step(o.step);
  SCOPED_TRACE("step " + std::to_string(o.step) + ": " + st.line);
  auto f = dosbox::parse_fields(st.out);
  EXPECT_EQ(f["PATH"], o.path) << r.describe();
  EXPECT_EQ(f["OPEN"].rfind("OK ", 0), 0u) << f["OPEN"];
  EXPECT_EQ(f["DATA"], o.data);
  EXPECT_EQ(f["REGS"], "OK");
  EXPECT_EQ(st.exit_code, 0);
}

// The INT 21h vector an OPENTEST step printed.
inline std::string int21(const dosbox::Result& r, size_t step) {
  return dosbox::parse_fields(r.step(step).out)["INT21"];
}

}  // namespace zot_checks
