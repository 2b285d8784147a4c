// Console output on standard output (handle 1). A failed or short write is
// neither retried nor reported. Only the installer prints.
#pragma once
#include "text/text.h"

void PrintText(const TextDescriptor& text);
void PrintLine(const TextDescriptor& text);
void PrintNumber(int16_t n);  // host builds only (numbers_host.cpp)
void PrintCount(uint16_t n);  // a count, 0 to 65,535, as PrintNumber prints
