#include "model_dos.h"
#include <string.h>
#include <stdexcept>

namespace zt {

ModelDos::ModelDos(dosmodel::Config config)
    : model_(std::make_unique<dosmodel::DosModel>(Host::Memory(), config)) {
    Host::SetInt21Handler([this](Host::Registers& r) { Request(r); });
    Host::SetInt2FHandler([this](Host::Registers& r) { Multiplex(r); });
}

ModelDos::~ModelDos() {
    Host::SetInt21Handler(nullptr);
    Host::SetInt2FHandler(nullptr);
}

namespace {

dosmodel::Regs ToModel(const Host::Registers& in) {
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
    return r;
}

}  // namespace

// The host runs no code at the vector: the model answers whatever it points
// at, except 0000:0000, where a real machine would run the vector table.
void ModelDos::Multiplex(Host::Registers& in) {
    if (model_->Vector(0x2F) == dosmodel::FarPtr{0, 0})
        throw std::logic_error("INT 2Fh through a vector of 0000:0000");
    dosmodel::Regs r = ToModel(in);
    model_->Int2F(r);
    in.ax = r.ax();
    in.bx = r.bx();
    in.cx = r.cx();
    in.dx = r.dx();
}

void ModelDos::Request(Host::Registers& in) {
    dosmodel::Regs r = ToModel(in);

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
