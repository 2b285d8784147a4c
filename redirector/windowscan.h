// The hot loop of the name index (see redirector/nameindex.h): the path's
// prefix hashes, and one filtered group's windows. In assembly on DOS
// (redirector/windowscan.S), as plain C++ on the host (windowscan_host.cpp).
#pragma once
#include <stdint.h>
#include "redirector/nameindex.h"

// The hashes of the path's prefixes, last first: q[j] is the hash of the
// first `length` - j bytes, so q[length] = 0. `q` has room for length + 1.
extern "C" void PrefixHashes(const uint8_t* path, uint16_t length, uint32_t* q);

// Whether one of the group's names occurs in the path, whose prefix hashes
// PrefixHashes left in q. The group has a filter and is no longer than the
// path (1 <= group.Length <= length).
extern "C" bool WindowScan(const NameGroup& group, const uint32_t* q, uint16_t length, const uint8_t* path);
