// libFuzzer entry: the fuzz input drives the rig's choices, one call of the
// core per step until the input runs out. A broken rule aborts with the
// steps that led to it.
#include <stdio.h>
#include <stdlib.h>
#include "rig.h"

namespace {

class InputChooser : public zp::Chooser {
public:
    InputChooser(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t Below(uint32_t n) override {
        if (n <= 1) return 0;
        uint32_t value = 0;
        for (uint32_t span = 1; span < n && span != 0; span <<= 8) value = value << 8 | Byte();
        return value % n;
    }
    bool Exhausted() const { return size_ == 0; }

private:
    uint8_t Byte() {
        if (size_ == 0) return 0;
        --size_;
        return *data_++;
    }
    const uint8_t* data_;
    size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zp::StoreRig rig;
    InputChooser choose(data, size);
    rig.Start();
    for (int step = 1; step <= 5000 && !choose.Exhausted(); ++step) {
        const std::string broke = rig.Step(choose);
        if (!broke.empty()) {
            fprintf(stderr, "step %d: %s\nlast steps:\n%s", step, broke.c_str(), rig.RecentSteps().c_str());
            abort();
        }
    }
    return 0;
}
