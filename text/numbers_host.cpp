// Signed numbers as text: only host tests print them, so they are left out
// of ZOT.COM, whose image is the memory an install and /U need.
#include "text/console.h"
#include "text/text.h"

TextDescriptor& NumberText(int16_t n) {
    TextDescriptor& result = CountText(n < 0 ? uint16_t(-int32_t(n)) : uint16_t(n));
    if (n < 0 && result.Length != 0) TextBytes(result)[0] = '-';
    return result;
}

void PrintNumber(int16_t n) {
    PrintText(NumberText(n));
    PrintText(LIT(" "));
}
