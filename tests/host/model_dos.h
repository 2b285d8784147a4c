// The DOS model (tests/model) answering the core's INT 21h and INT 2Fh
// requests.
//
// The model works on the host's machine memory, so the core's requests, the
// DTA and the memory chain all live in the one image. Constructing it boots
// the model, which clears that memory: make it before setting up the core.
#pragma once
#include <memory>
#include "dos_model.h"
#include "platform/host/host.h"

namespace zt {

class ModelDos {
public:
    explicit ModelDos(dosmodel::Config config = {});
    ~ModelDos();
    dosmodel::DosModel& model() { return *model_; }
    dosmodel::DosModel* operator->() { return model_.get(); }

    // Some DOS versions take a path that starts with ':' (an empty drive
    // letter) as one on the current drive; the model rejects it. With this set, find first sees such a path with the current
    // drive's letter in front.
    bool leadingColonIsCurrentDrive = false;

private:
    void Request(Host::Registers& r);
    void Multiplex(Host::Registers& r);
    std::unique_ptr<dosmodel::DosModel> model_;
};

}  // namespace zt
