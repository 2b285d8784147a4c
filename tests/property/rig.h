// A random-operation rig for the TextStore. Each Step makes one call of the
// core (an assignment, an operation that makes a temporary, a search, a
// table), applies the call's result to a plain model (one std::string per
// variable, table slot and pending temporary) and then checks the whole
// store against the model: counters, block walk, OwnerWords, tables, every
// text's bytes, and that blocks move only when the store had to compact.
//
// The choices come from a Chooser, so the same steps can be driven by a
// seeded generator (the property test) or by fuzz input.
#pragma once
#include <stdint.h>
#include <deque>
#include <string>
#include <vector>
#include "text/text.h"

namespace zp {

class Chooser {
public:
    virtual ~Chooser() = default;
    // A number in [0, n); n >= 1.
    virtual uint32_t Below(uint32_t n) = 0;
};

struct Stats {
    uint64_t steps = 0;
    uint64_t reservations = 0;  // calls that asked the store for room
    uint64_t compactions = 0;   // calls that had to compact (a hole and too little free)
    uint64_t cuts = 0;          // texts given fewer bytes than asked (cut to fit)
    uint64_t emptied = 0;       // of those: 2 bytes or fewer, an empty temporary or the old value kept
    uint64_t tablesMade = 0;
    uint64_t tablesRefused = 0;
    void Add(const Stats& other);
};

class StoreRig {
public:
    static constexpr int VarCount = 8;
    static constexpr int MaxTables = 6;
    static constexpr int MaxSlots = 8;    // per table (bigger requests are made to fail)
    static constexpr int MaxPending = 2;  // temporaries made and not yet consumed
    static constexpr uint16_t MaxLiteral = 420;

    // A program as just loaded: memory zeroed, the store initialised, every
    // variable empty, no tables.
    void Start();
    // One call of the core; an empty string, or what broke.
    std::string Step(Chooser& choose);
    // The last steps since Start, oldest first, one a line.
    std::string RecentSteps() const;
    // Prints every step to stdout as it is made.
    bool trace = false;
    Stats stats;

private:
    struct Place {
        TextDescriptor* desc;
        std::string value;
        std::string name;
    };
    struct Table {
        TableRecord* record;
        uint16_t count;
        uint16_t base;
    };
    struct Pending {
        TextDescriptor* desc;
        std::string value;
        uint32_t made;  // the step that made it
        std::string name;
    };
    struct Operand {
        enum Kind { kPlace, kLiteral, kEmpty, kTemp } kind;
        const TextDescriptor* desc;
        std::string value;
        int index;  // place, literal area or pending index
        std::string name;
    };
    // What a step expects of the store, besides the texts' values.
    struct Expect {
        std::string call;
        std::string room;  // the reservation, for the log
        bool compacts = false;
        int releases = 0;  // blocks the call frees
        std::vector<const TextDescriptor*> changed;  // descriptors that may move
        std::vector<Operand> literals;               // must read the same after the call
    };
    struct Moved {
        const TextDescriptor* desc;
        uint16_t position;
    };

    uint16_t Obtainable() const;
    std::string NameOf(const TextDescriptor* desc) const;
    uint16_t Reserve(uint16_t request, Expect& e);
    uint16_t Cut(uint16_t length, Expect& e);
    std::string RandomText(Chooser& c);
    int PickPlace(Chooser& c);
    Operand PlaceOperand(Chooser& c);
    Operand Literal(Chooser& c, int area, Expect& e);
    Operand NonTemp(Chooser& c, int area, Expect& e);
    Operand Temp(int pendingIndex);
    void Consume(const std::vector<const Operand*>& operands, Expect& e);
    std::string TakeResult(TextDescriptor& result, const std::string& value,
                           const std::vector<const Operand*>& operands, Expect& e);
    std::string Check(const Expect& e, const std::vector<Moved>& before);

    std::vector<Place> places_;
    std::vector<Table> tables_;
    std::vector<Pending> pending_;
    uint32_t step_ = 0;       // steps since Start
    uint32_t tempsMade_ = 0;  // temporaries made since Start, for their names
    int holes_ = 0;
    std::deque<std::string> recent_;
    std::vector<int16_t> ownerIndex_;
};

}  // namespace zp
