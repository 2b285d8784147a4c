#include "text/console.h"
#include "dos/dos.h"

void PrintText(const TextDescriptor& text) {
    Dos::Write(1, text.Position, text.Length);
    ReleaseIfTemp(text);
}

void PrintLine(const TextDescriptor& text) {
    PrintText(text);
    PrintText(LIT("\r\n"));
}

void PrintCount(uint16_t n) {
    PrintText(CountText(n));
    PrintText(LIT(" "));
}
