#include "model_dos.h"
#include <string.h>

namespace zt {

ModelDos::ModelDos(dosmodel::Config config)
    : model_(std::make_unique<dosmodel::DosModel>(Host::Memory(), config)) {
    Host::SetInt21Handler([this](Host::Registers& r) { Request(r); });
}

ModelDos::~ModelDos() { Host::SetInt21Handler(nullptr); }

void ModelDos::Request(Host::Registers& in) {
    dosmodel::Regs r;
    r.eax = in.ax;
    r.ebx = in.bx;
    r.ecx = in.cx;
    r.edx = in.dx;
    r.esi = in.si;
    r.edi = in.di;
    r.ebp = in.bp;
    r.ds = in.ds;
    r.es = in.es;
    r.set_carry(in.carry);

    // A scratch copy of the path, past the end of conventional memory.
    constexpr uint16_t ScratchSegment = 0xB800;
    bool scratch = false;
    if (leadingColonIsCurrentDrive && r.ah() == 0x4E &&
        model_->Peek8(dosmodel::Linear(r.ds, r.dx())) == ':') {
        std::string path = model_->PeekAsciz(dosmodel::Linear(r.ds, r.dx()));
        path.insert(path.begin(), char('A' + model_->config().currentDrive));
        model_->PokeString(dosmodel::Linear(ScratchSegment, 0), path + '\0');
        r.ds = ScratchSegment;
        r.set_dx(0);
        scratch = true;
    }

    model_->Int21(r);
    in.ax = r.ax();
    in.bx = r.bx();
    in.cx = r.cx();
    in.si = r.si();
    in.di = r.di();
    in.bp = uint16_t(r.ebp);
    if (!scratch) {
        in.dx = r.dx();
        in.ds = r.ds;
    }
    in.es = r.es;
    in.carry = r.carry();
}

}  // namespace zt
