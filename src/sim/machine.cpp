// The interpreter: one switch on the opcode, the flags computed by a few
// helpers that each open with their rule, and the interrupt system around
// it. The two models share everything but the places tagged "8080:" or
// "8085:"; the interpreter is instantiated once per model so that those
// places cost nothing at run time.
#include "sim/machine.h"

#include <algorithm>

#include "sim/opcodes.h"

namespace sim {

namespace {

// S, Z and P of an 8-bit result, looked up: S is bit 7, Z is set when the
// result is zero, P when it has an even number of one bits.
constexpr std::array<Byte, 256> SignZeroParityTable = [] {
    std::array<Byte, 256> table{};
    for (int value = 0; value < 256; ++value) {
        int ones = 0;
        for (int bit = 0; bit < 8; ++bit) ones += (value >> bit) & 1;
        table[static_cast<std::size_t>(value)] =
            static_cast<Byte>((value & FlagS) | (value == 0 ? FlagZ : 0) | (ones % 2 == 0 ? FlagP : 0));
    }
    return table;
}();

constexpr Byte signZeroParity(Byte result) { return SignZeroParityTable[result]; }

// The flags an instruction leaves unchanged: on the 8080 only the fixed bits
// (restored by finish), on the 8085 V and K besides, which only the
// arithmetic of the rules below sets.
template <Model M> constexpr Byte finish(Byte flags) {
    if constexpr (M == Model::I8080) return static_cast<Byte>((flags & ~Flags8080Zero) | Flags8080One);
    else return flags;
}

// V is the signed overflow of the 8-bit result: both operands as added
// have one sign and the result the other. K is S xor V: the sign the result
// would have had without overflow. 8080: neither exists.
template <Model M> constexpr Byte overflowFlags(Byte x, Byte y, Byte result) {
    if constexpr (M == Model::I8080) {
        return 0;
    } else {
        const bool v = ((x ^ result) & (y ^ result) & 0x80) != 0;
        const bool k = ((result & 0x80) != 0) != v;
        return static_cast<Byte>((v ? FlagV : 0) | (k ? FlagK : 0));
    }
}

// A + value + carry: CY is the carry out of bit 7, AC the carry out of
// bit 3.
template <Model M> void add(Cpu& cpu, Byte value, unsigned carry) {
    const unsigned sum = cpu.a + value + carry;
    const auto result = static_cast<Byte>(sum);
    const Byte ac = ((cpu.a ^ value ^ result) & 0x10) ? FlagAC : 0;
    cpu.f = finish<M>(static_cast<Byte>(signZeroParity(result) | ac | (sum >> 8) | overflowFlags<M>(cpu.a, value, result)));
    cpu.a = result;
}

// A - value - borrow, done as the processor does it: A + ~value + !borrow.
// CY is the borrow (the inverted carry out of bit 7); AC is the carry out of
// bit 3 of that addition, not inverted.
template <Model M> Byte subtract(Cpu& cpu, Byte value, unsigned borrow) {
    const unsigned difference = cpu.a - value - borrow;
    const auto result = static_cast<Byte>(difference);
    const Byte ac = ((cpu.a ^ value ^ result) & 0x10) ? 0 : FlagAC;
    const Byte cy = (difference >> 8) & 1;
    cpu.f = finish<M>(static_cast<Byte>(signZeroParity(result) | ac | cy |
                                        overflowFlags<M>(cpu.a, static_cast<Byte>(~value), result)));
    return result;
}

// AND: CY cleared; AC set on the 8085, and on the 8080 the OR of bit 3 of
// the two operands.
template <Model M> void andA(Cpu& cpu, Byte value) {
    Byte ac;
    if constexpr (M == Model::I8080) ac = ((cpu.a | value) & 0x08) ? FlagAC : 0;  // 8080: AC from bit 3
    else ac = FlagAC;                                                               // 8085: AC set
    cpu.a &= value;
    cpu.f = finish<M>(static_cast<Byte>((cpu.f & (FlagV | FlagK)) | signZeroParity(cpu.a) | ac));
}

// XOR and OR: CY and AC cleared.
template <Model M> void logicResult(Cpu& cpu, Byte result) {
    cpu.a = result;
    cpu.f = finish<M>(static_cast<Byte>((cpu.f & (FlagV | FlagK)) | signZeroParity(result)));
}

// INR: CY unchanged; AC is the carry out of bit 3 (the low digit was F).
template <Model M> Byte increment(Cpu& cpu, Byte value) {
    const auto result = static_cast<Byte>(value + 1);
    const Byte ac = (result & 0x0F) == 0 ? FlagAC : 0;
    cpu.f = finish<M>(static_cast<Byte>((cpu.f & FlagCY) | signZeroParity(result) | ac | overflowFlags<M>(value, 1, result)));
    return result;
}

// DCR: CY unchanged; done as value + FFH, so AC is the carry out of bit 3,
// set unless the low digit was 0.
template <Model M> Byte decrement(Cpu& cpu, Byte value) {
    const auto result = static_cast<Byte>(value - 1);
    const Byte ac = (result & 0x0F) == 0x0F ? 0 : FlagAC;
    cpu.f = finish<M>(static_cast<Byte>((cpu.f & FlagCY) | signZeroParity(result) | ac | overflowFlags<M>(value, 0xFF, result)));
    return result;
}

// DAA: 06H is added when the low digit is above 9 or AC is set; 60H when
// the high digit is above 9, or is 9 with the low digit above 9, or CY is
// set. CY is set by that second correction and never cleared; AC is the
// carry out of bit 3 of the addition.
template <Model M> void decimalAdjust(Cpu& cpu) {
    Byte correction = 0;
    Byte cy = cpu.f & FlagCY;
    if ((cpu.a & 0x0F) > 9 || (cpu.f & FlagAC)) correction |= 0x06;
    if (cpu.a > 0x99 || cy) {
        correction |= 0x60;
        cy = FlagCY;
    }
    const auto result = static_cast<Byte>(cpu.a + correction);
    const Byte ac = ((cpu.a ^ result) & 0x10) ? FlagAC : 0;
    cpu.f = finish<M>(static_cast<Byte>((cpu.f & (FlagV | FlagK)) | signZeroParity(result) | ac | cy));
    cpu.a = result;
}

// The conditions of jumps, calls and returns, in the order of bits 5-3 of
// the opcode: NZ Z NC C PO PE P M.
bool condition(const Cpu& cpu, Byte opcode) {
    switch ((opcode >> 3) & 7) {
    case 0: return !(cpu.f & FlagZ);
    case 1: return cpu.f & FlagZ;
    case 2: return !(cpu.f & FlagCY);
    case 3: return cpu.f & FlagCY;
    case 4: return !(cpu.f & FlagP);
    case 5: return cpu.f & FlagP;
    case 6: return !(cpu.f & FlagS);
    default: return cpu.f & FlagS;
    }
}

Byte floatingBus(void*, Byte) { return 0xFF; }
void nowhere(void*, Byte, Byte) {}

}  // namespace

Cpu resetState(Model model) {
    Cpu cpu;
    cpu.model = model;
    cpu.f = model == Model::I8080 ? Flags8080One : 0;
    cpu.masks = MaskRst75 | MaskRst65 | MaskRst55;
    return cpu;
}

FlagLetters flagLetters(const Cpu& cpu) {
    FlagLetters letters{"--------"};
    const char names[] = "SZKA-PVC";
    for (int bit = 0; bit < 8; ++bit) {
        const int position = 7 - bit;
        const bool fixed = cpu.model == Model::I8080 && (bit == 1 || bit == 3 || bit == 5);
        if (!fixed && bit != 3 && ((cpu.f >> bit) & 1)) letters.text[position] = names[position];
    }
    return letters;
}

Machine::Machine(Model model) : cpu(resetState(model)) {
    setPorts(nullptr, nullptr, nullptr);
}

void Machine::reset(Model model) {
    cpu = resetState(model);
    tStates = 0;
    instructions = 0;
    stopRequested_ = false;
    unwatchReturn();
}

void Machine::load(Word address, std::span<const Byte> bytes) {
    for (Byte value : bytes) memory_[address++] = value;
}

void Machine::setReadOnly(Word first, Word last, bool readOnly) {
    for (unsigned address = first; address <= last; ++address) {
        const std::uint64_t bit = std::uint64_t{1} << (address & 63);
        if (readOnly) readOnly_[address >> 6] |= bit;
        else readOnly_[address >> 6] &= ~bit;
    }
}

void Machine::setPorts(InputHandler input, OutputHandler output, void* context) {
    input_ = input != nullptr ? input : floatingBus;
    output_ = output != nullptr ? output : nowhere;
    portContext_ = context;
}

void Machine::setSerialOutput(SerialHandler handler, void* context) {
    serial_ = handler;
    serialContext_ = context;
}

void Machine::setAcknowledge(AcknowledgeHandler handler, void* context) {
    acknowledge_ = handler;
    acknowledgeContext_ = context;
}

void Machine::trap() {
    if (cpu.model == Model::I8085) cpu.trapPending = true;
    lookUp();
}

void Machine::rst75() {
    if (cpu.model == Model::I8085) cpu.rst75Pending = true;
    lookUp();
}

void Machine::setRst65(bool level) {
    cpu.rst65 = level && cpu.model == Model::I8085;
    lookUp();
}

void Machine::setRst55(bool level) {
    cpu.rst55 = level && cpu.model == Model::I8085;
    lookUp();
}

void Machine::setIntr(bool level, Byte rstOpcode) {
    cpu.intr = level;
    cpu.intrOpcode = rstOpcode;
    lookUp();
}

Word Machine::fetchWordAt(Word address) const {
    return static_cast<Word>(fetch(address) | fetch(static_cast<Word>(address + 1)) << 8);
}

Word Machine::readWord(Word address) {
    return static_cast<Word>(read(address) | read(static_cast<Word>(address + 1)) << 8);
}

void Machine::writeWord(Word address, Word value) {
    write(address, static_cast<Byte>(value));
    write(static_cast<Word>(address + 1), static_cast<Byte>(value >> 8));
}

Word Machine::fetchWord() {
    const Word value = fetchWordAt(cpu.pc);
    cpu.pc = static_cast<Word>(cpu.pc + 2);
    return value;
}

void Machine::push(Word value) {
    cpu.sp = static_cast<Word>(cpu.sp - 2);
    writeWord(cpu.sp, value);
}

Word Machine::pop() {
    const Word value = fetchWordAt(cpu.sp);
    cpu.sp = static_cast<Word>(cpu.sp + 2);
    return value;
}

void Machine::call(Word target) {
    push(cpu.pc);
    cpu.pc = target;
}

// A chip's access may change its lines and its next event: the run looks
// at both again after it.
Byte Machine::readPort(Byte port) {
    const PortChip& entry = portChips_[port];
    if (entry.chip == nullptr) return input_(portContext_, port);
    lookUp();
    return entry.chip->read(port & entry.registerMask, tStates);
}

void Machine::writePort(Byte port, Byte value) {
    const PortChip& entry = portChips_[port];
    if (entry.chip == nullptr) {
        output_(portContext_, port, value);
        return;
    }
    lookUp();
    entry.chip->write(port & entry.registerMask, value, tStates);
}

Byte Machine::readDevice(Word address) {
    for (const MemoryChip& range : memoryChips_) {
        if (address < range.first || address > range.last) continue;
        lookUp();
        return range.chip->read((address >> range.registerShift) & range.registerMask, tStates);
    }
    return memory_[address];
}

void Machine::writeDevice(Word address, Byte value) {
    for (const MemoryChip& range : memoryChips_) {
        if (address < range.first || address > range.last) continue;
        lookUp();
        range.chip->write((address >> range.registerShift) & range.registerMask, value, tStates);
        return;
    }
}

void Machine::attachPorts(devices::Device& chip, Byte first, Byte last, unsigned registerMask) {
    for (unsigned port = first; port <= last; ++port) portChips_[port] = {&chip, registerMask};
}

void Machine::attachMemory(devices::Device& chip, Word first, Word last, unsigned registerShift,
                           unsigned registerMask) {
    memoryChips_.push_back({&chip, first, last, registerShift, registerMask});
    for (unsigned page = first >> 8; page <= unsigned{last} >> 8; ++page) devicePages_[page] = true;
    setReadOnly(first, last);
}

void Machine::addTimed(devices::Device& chip) {
    if (std::find(timed_.begin(), timed_.end(), &chip) == timed_.end()) timed_.push_back(&chip);
    lookUp();
}

void Machine::detachAll() {
    portChips_.fill({});
    for (const MemoryChip& range : memoryChips_) setReadOnly(range.first, range.last, false);
    memoryChips_.clear();
    devicePages_.fill(false);
    timed_.clear();
    vectorSource_ = nullptr;
}

void Machine::setVectorSource(VectorSource source, void* context) {
    vectorSource_ = source;
    vectorContext_ = context;
}

// The chips due are caught up first, then the next event is read from all
// of them: a line from one chip may have moved another's.
std::uint64_t Machine::catchUp() {
    for (devices::Device* chip : timed_) {
        if (chip->nextEvent() <= tStates) chip->advanceTo(tStates);
    }
    std::uint64_t next = devices::NoEvent;
    for (const devices::Device* chip : timed_) next = std::min(next, chip->nextEvent());
    return next;
}

// Priority: TRAP, RST 7.5, RST 6.5, RST 5.5, INTR. Only TRAP ignores IE and
// the masks; EI holds the others back for one more instruction. Taking any
// of them clears IE and leaves the halted state.
template <Model M> bool Machine::takeInterrupt() {
    Word vector;
    if (M == Model::I8085 && cpu.trapPending) {
        cpu.trapPending = false;
        cpu.ieBeforeTrap = cpu.ie;
        cpu.trapTaken = true;
        vector = 0x24;
    } else if (!cpu.ie || cpu.eiDelay) {
        return false;
    } else if (M == Model::I8085 && cpu.rst75Pending && !(cpu.masks & MaskRst75)) {
        cpu.rst75Pending = false;
        vector = 0x3C;
    } else if (M == Model::I8085 && cpu.rst65 && !(cpu.masks & MaskRst65)) {
        vector = 0x34;
    } else if (M == Model::I8085 && cpu.rst55 && !(cpu.masks & MaskRst55)) {
        vector = 0x2C;
    } else if (cpu.intr) {
        cpu.ie = false;
        cpu.halted = false;
        if (vectorSource_ != nullptr) {
            // The controller's bytes are executed as the instruction: a CALL
            // costs what CALL costs.
            const std::array<Byte, 3> bytes = vectorSource_(vectorContext_);
            const bool isCall = bytes[0] == 0xCD;
            vector = isCall ? static_cast<Word>(bytes[1] | bytes[2] << 8) : static_cast<Word>(bytes[0] & 0x38);
            call(vector);
            tStates += states(M, isCall ? Byte{0xCD} : Byte{0xFF}, false);
            if (acknowledge_ != nullptr) acknowledge_(acknowledgeContext_, vector);
            return true;
        }
        vector = cpu.intrOpcode & 0x38;
    } else {
        return false;
    }
    cpu.ie = false;
    cpu.halted = false;
    call(vector);
    // Taking an interrupt costs what its RST instruction costs.
    tStates += states(M, 0xFF, false);
    if (acknowledge_ != nullptr) acknowledge_(acknowledgeContext_, vector);
    return true;
}

// Whether takeInterrupt would take one now: TRAP, or with IE set (and no
// EI just before) an unmasked RST 7.5 latch, RST 6.5 or 5.5 level, or INTR.
template <Model M> bool Machine::interruptDue() const {
    if (M == Model::I8085 && cpu.trapPending) return true;
    if (!cpu.ie) return false;
    if (M == Model::I8085 && ((cpu.rst75Pending && !(cpu.masks & MaskRst75)) || (cpu.rst65 && !(cpu.masks & MaskRst65)) ||
                              (cpu.rst55 && !(cpu.masks & MaskRst55))))
        return true;
    return cpu.intr;
}

template <Model M> Event Machine::stepAs() {
    const bool requested = cpu.trapPending || cpu.rst75Pending || cpu.rst65 || cpu.rst55 || cpu.intr;
    if (requested && takeInterrupt<M>()) return Event::Interrupted;
    cpu.eiDelay = false;
    if (cpu.halted) return Event::Halted;
    executeNext<M>();
    return Event::Executed;
}

Event Machine::step() {
    if (!timed_.empty()) catchUp();
    return cpu.model == Model::I8080 ? stepAs<Model::I8080>() : stepAs<Model::I8085>();
}

// Each pass of the outer loop is one step with everything looked at, as
// step() does it; then, for as long as nothing needs looking at, the inner
// loop executes instructions straight on, with only the budget and the
// breakpoints (when there are any) checked between them.
template <Model M, bool WithBreakpoints> Stop Machine::runAs(std::uint64_t budget, const Breakpoints* breakpoints) {
    const std::uint64_t end = tStates + budget;
    stopRequested_ = false;
    bool first = true;
    for (;;) {
        if (returned_) return Stop::Returned;
        // A timed chip's next event ends the stretch; its lines change there.
        const std::uint64_t next = timed_.empty() ? devices::NoEvent : catchUp();
        const std::uint64_t until = std::min(end, next);
        if (stopRequested_) {
            stopRequested_ = false;
            return Stop::Requested;
        }
        if (tStates >= end) return Stop::Budget;
        if (WithBreakpoints && !first && breakpoints->has(cpu.pc) && !cpu.halted) return Stop::Breakpoint;
        first = false;
        if (stepAs<M>() == Event::Halted) {
            if (next == devices::NoEvent || wakeless()) return Stop::Halted;
            tStates = std::max(tStates + 1, until);  // in HLT the time up to the next event passes at once
            continue;
        }
        const bool mayNeedLook = returned_ || stopRequested_ || cpu.halted || cpu.eiDelay || interruptDue<M>();
        straightUntil_ = mayNeedLook ? 0 : until;
        while (tStates < straightUntil_) {
            if (WithBreakpoints && breakpoints->has(cpu.pc)) break;
            executeNext<M>();
        }
    }
}

Stop Machine::run(std::uint64_t tStateBudget, const Breakpoints* breakpoints) {
    if (breakpoints != nullptr) {
        return cpu.model == Model::I8080 ? runAs<Model::I8080, true>(tStateBudget, breakpoints)
                                         : runAs<Model::I8085, true>(tStateBudget, breakpoints);
    }
    return cpu.model == Model::I8080 ? runAs<Model::I8080, false>(tStateBudget, nullptr)
                                     : runAs<Model::I8085, false>(tStateBudget, nullptr);
}

// Every opcode is its own instantiation of execute, so that the register
// fields of its bits are constants there and the switch below folds to its
// one case: the dispatch is this switch of 256 cases, each a jump. Both are
// inlined into the loops that call them, so that an instruction costs no
// call.
#define SIM_CASE(n) case (n): execute<M, (n)>(); break;
#define SIM_CASES16(h)                                                                                         \
    SIM_CASE((h) + 0x0) SIM_CASE((h) + 0x1) SIM_CASE((h) + 0x2) SIM_CASE((h) + 0x3) SIM_CASE((h) + 0x4)        \
    SIM_CASE((h) + 0x5) SIM_CASE((h) + 0x6) SIM_CASE((h) + 0x7) SIM_CASE((h) + 0x8) SIM_CASE((h) + 0x9)        \
    SIM_CASE((h) + 0xA) SIM_CASE((h) + 0xB) SIM_CASE((h) + 0xC) SIM_CASE((h) + 0xD) SIM_CASE((h) + 0xE)        \
    SIM_CASE((h) + 0xF)

template <Model M> [[gnu::always_inline]] inline void Machine::executeNext() {
    const Byte opcode = fetch(cpu.pc);
    cpu.pc = static_cast<Word>(cpu.pc + 1);
    ++instructions;
    switch (opcode) {
        SIM_CASES16(0x00) SIM_CASES16(0x10) SIM_CASES16(0x20) SIM_CASES16(0x30)
        SIM_CASES16(0x40) SIM_CASES16(0x50) SIM_CASES16(0x60) SIM_CASES16(0x70)
        SIM_CASES16(0x80) SIM_CASES16(0x90) SIM_CASES16(0xA0) SIM_CASES16(0xB0)
        SIM_CASES16(0xC0) SIM_CASES16(0xD0) SIM_CASES16(0xE0) SIM_CASES16(0xF0)
    default: break;
    }
}
#undef SIM_CASES16
#undef SIM_CASE

template <Model M, int Op> [[gnu::always_inline]] inline void Machine::execute() {
    Cpu& c = cpu;
    // 8080: the holes of its opcode map run as their twins.
    constexpr Byte opcode = M == Model::I8080 ? twin8080(Byte{Op}) : Byte{Op};
    tStates += states(M, opcode, false);
    // The registers in the order of the opcode's register fields; 6 is M.
    auto reg = [&](int code) -> Byte {
        switch (code) {
        case 0: return c.b;
        case 1: return c.c;
        case 2: return c.d;
        case 3: return c.e;
        case 4: return c.h;
        case 5: return c.l;
        case 6: return read(c.hl());
        default: return c.a;
        }
    };
    auto setReg = [&](int code, Byte value) {
        switch (code) {
        case 0: c.b = value; break;
        case 1: c.c = value; break;
        case 2: c.d = value; break;
        case 3: c.e = value; break;
        case 4: c.h = value; break;
        case 5: c.l = value; break;
        case 6: write(c.hl(), value); break;
        default: c.a = value; break;
        }
    };
    // A conditional transfer that goes pays the difference to its taken cost.
    auto taken = [&] { tStates += states(M, opcode, true) - states(M, opcode, false); };

    switch (opcode) {
    case 0x00: break;  // NOP

    // MOV r,r' and HLT in its place as MOV M,M.
    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45: case 0x46: case 0x47:
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F:
    case 0x50: case 0x51: case 0x52: case 0x53: case 0x54: case 0x55: case 0x56: case 0x57:
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F:
    case 0x60: case 0x61: case 0x62: case 0x63: case 0x64: case 0x65: case 0x66: case 0x67:
    case 0x68: case 0x69: case 0x6A: case 0x6B: case 0x6C: case 0x6D: case 0x6E: case 0x6F:
    case 0x70: case 0x71: case 0x72: case 0x73: case 0x74: case 0x75:            case 0x77:
    case 0x78: case 0x79: case 0x7A: case 0x7B: case 0x7C: case 0x7D: case 0x7E: case 0x7F:
        setReg((opcode >> 3) & 7, reg(opcode & 7));
        break;
    case 0x76:  // HLT: PC stays past it, for the return address
        c.halted = true;
        lookUp();  // run() returns Halted unless an interrupt comes
        break;

    case 0x06: case 0x0E: case 0x16: case 0x1E: case 0x26: case 0x2E: case 0x36: case 0x3E:  // MVI
        setReg((opcode >> 3) & 7, fetch(c.pc));
        c.pc = static_cast<Word>(c.pc + 1);
        break;

    case 0x01: c.setBc(fetchWord()); break;  // LXI
    case 0x11: c.setDe(fetchWord()); break;
    case 0x21: c.setHl(fetchWord()); break;
    case 0x31: c.sp = fetchWord(); break;

    case 0x02: write(c.bc(), c.a); break;  // STAX
    case 0x12: write(c.de(), c.a); break;
    case 0x0A: c.a = read(c.bc()); break;  // LDAX
    case 0x1A: c.a = read(c.de()); break;
    case 0x32: write(fetchWord(), c.a); break;  // STA
    case 0x3A: c.a = read(fetchWord()); break;  // LDA
    case 0x22: writeWord(fetchWord(), c.hl()); break;  // SHLD
    case 0x2A: c.setHl(readWord(fetchWord())); break;  // LHLD
    case 0xEB: {  // XCHG
        const Word de = c.de();
        c.setDe(c.hl());
        c.setHl(de);
        break;
    }

    // Arithmetic and logic on A: ADD ADC SUB SBB ANA XRA ORA CMP with a
    // register, then with an immediate.
    case 0x80: case 0x81: case 0x82: case 0x83: case 0x84: case 0x85: case 0x86: case 0x87:
        add<M>(c, reg(opcode & 7), 0);
        break;
    case 0x88: case 0x89: case 0x8A: case 0x8B: case 0x8C: case 0x8D: case 0x8E: case 0x8F:
        add<M>(c, reg(opcode & 7), c.f & FlagCY);
        break;
    case 0x90: case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97:
        c.a = subtract<M>(c, reg(opcode & 7), 0);
        break;
    case 0x98: case 0x99: case 0x9A: case 0x9B: case 0x9C: case 0x9D: case 0x9E: case 0x9F:
        c.a = subtract<M>(c, reg(opcode & 7), c.f & FlagCY);
        break;
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4: case 0xA5: case 0xA6: case 0xA7:
        andA<M>(c, reg(opcode & 7));
        break;
    case 0xA8: case 0xA9: case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF:
        logicResult<M>(c, c.a ^ reg(opcode & 7));
        break;
    case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4: case 0xB5: case 0xB6: case 0xB7:
        logicResult<M>(c, c.a | reg(opcode & 7));
        break;
    case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
        subtract<M>(c, reg(opcode & 7), 0);
        break;
    case 0xC6: add<M>(c, fetch(c.pc++), 0); break;                         // ADI
    case 0xCE: add<M>(c, fetch(c.pc++), c.f & FlagCY); break;              // ACI
    case 0xD6: c.a = subtract<M>(c, fetch(c.pc++), 0); break;              // SUI
    case 0xDE: c.a = subtract<M>(c, fetch(c.pc++), c.f & FlagCY); break;   // SBI
    case 0xE6: andA<M>(c, fetch(c.pc++)); break;                           // ANI
    case 0xEE: logicResult<M>(c, c.a ^ fetch(c.pc++)); break;              // XRI
    case 0xF6: logicResult<M>(c, c.a | fetch(c.pc++)); break;              // ORI
    case 0xFE: subtract<M>(c, fetch(c.pc++), 0); break;                    // CPI

    case 0x04: case 0x0C: case 0x14: case 0x1C: case 0x24: case 0x2C: case 0x34: case 0x3C:  // INR
        setReg((opcode >> 3) & 7, increment<M>(c, reg((opcode >> 3) & 7)));
        break;
    case 0x05: case 0x0D: case 0x15: case 0x1D: case 0x25: case 0x2D: case 0x35: case 0x3D:  // DCR
        setReg((opcode >> 3) & 7, decrement<M>(c, reg((opcode >> 3) & 7)));
        break;

    // INX and DCX change no flag on the 8080. 8085: K is set when the pair
    // wraps (INX to 0000H, DCX to FFFFH) and cleared otherwise.
    case 0x03: case 0x13: case 0x23: case 0x33:
    case 0x0B: case 0x1B: case 0x2B: case 0x3B: {
        const int pair = (opcode >> 4) & 3;
        Word value = pair == 0 ? c.bc() : pair == 1 ? c.de() : pair == 2 ? c.hl() : c.sp;
        value = static_cast<Word>((opcode & 0x08) ? value - 1 : value + 1);
        if (pair == 0) c.setBc(value);
        else if (pair == 1) c.setDe(value);
        else if (pair == 2) c.setHl(value);
        else c.sp = value;
        if constexpr (M == Model::I8085) {
            const bool wrapped = value == ((opcode & 0x08) ? 0xFFFF : 0x0000);
            c.f = static_cast<Byte>((c.f & ~FlagK) | (wrapped ? FlagK : 0));
        }
        break;
    }

    // DAD: HL + pair; only CY, the carry out of bit 15, changes.
    case 0x09: case 0x19: case 0x29: case 0x39: {
        const int pair = (opcode >> 4) & 3;
        const unsigned addend = pair == 0 ? c.bc() : pair == 1 ? c.de() : pair == 2 ? c.hl() : c.sp;
        const unsigned sum = c.hl() + addend;
        c.setHl(static_cast<Word>(sum));
        c.f = static_cast<Byte>((c.f & ~FlagCY) | (sum >> 16));
        break;
    }

    case 0x27: decimalAdjust<M>(c); break;  // DAA
    case 0x2F: c.a = static_cast<Byte>(~c.a); break;  // CMA
    case 0x37: c.f |= FlagCY; break;   // STC
    case 0x3F: c.f ^= FlagCY; break;   // CMC

    // Rotates change CY only. RLC and RRC copy the bit that leaves into CY
    // and the other end; RAL and RAR rotate through CY.
    case 0x07: {
        const Byte out = c.a >> 7;
        c.a = static_cast<Byte>(c.a << 1 | out);
        c.f = static_cast<Byte>((c.f & ~FlagCY) | out);
        break;
    }
    case 0x0F: {
        const Byte out = c.a & 1;
        c.a = static_cast<Byte>(c.a >> 1 | out << 7);
        c.f = static_cast<Byte>((c.f & ~FlagCY) | out);
        break;
    }
    case 0x17: {
        const Byte out = c.a >> 7;
        c.a = static_cast<Byte>(c.a << 1 | (c.f & FlagCY));
        c.f = static_cast<Byte>((c.f & ~FlagCY) | out);
        break;
    }
    case 0x1F: {
        const Byte out = c.a & 1;
        c.a = static_cast<Byte>(c.a >> 1 | (c.f & FlagCY) << 7);
        c.f = static_cast<Byte>((c.f & ~FlagCY) | out);
        break;
    }

    case 0xC3: c.pc = fetchWord(); break;  // JMP
    case 0xC2: case 0xCA: case 0xD2: case 0xDA: case 0xE2: case 0xEA: case 0xF2: case 0xFA: {  // Jcc
        const Word target = fetchWord();
        if (condition(c, opcode)) {
            c.pc = target;
            taken();
        }
        break;
    }
    case 0xCD: {  // CALL
        const Word target = fetchWord();
        call(target);
        break;
    }
    case 0xC4: case 0xCC: case 0xD4: case 0xDC: case 0xE4: case 0xEC: case 0xF4: case 0xFC: {  // Ccc
        const Word target = fetchWord();
        if (condition(c, opcode)) {
            call(target);
            taken();
        }
        break;
    }
    case 0xC9:  // RET
        c.pc = pop();
        noteReturn();
        break;
    case 0xC0: case 0xC8: case 0xD0: case 0xD8: case 0xE0: case 0xE8: case 0xF0: case 0xF8:  // Rcc
        if (condition(c, opcode)) {
            c.pc = pop();
            taken();
            noteReturn();  // a return not taken leaves no routine
        }
        break;
    case 0xC7: case 0xCF: case 0xD7: case 0xDF: case 0xE7: case 0xEF: case 0xF7: case 0xFF:  // RST
        call(opcode & 0x38);
        break;
    case 0xE9: c.pc = c.hl(); break;  // PCHL

    case 0xC5: push(c.bc()); break;  // PUSH
    case 0xD5: push(c.de()); break;
    case 0xE5: push(c.hl()); break;
    case 0xF5: push(c.psw()); break;
    case 0xC1: c.setBc(pop()); break;  // POP
    case 0xD1: c.setDe(pop()); break;
    case 0xE1: c.setHl(pop()); break;
    case 0xF1: {  // POP PSW: F keeps only the bits the model's flag register has
        const Word psw = pop();
        c.a = static_cast<Byte>(psw >> 8);
        if constexpr (M == Model::I8085) c.f = static_cast<Byte>(psw & ~Flags8085Zero);  // 8085: no bit 3
        else c.f = finish<M>(static_cast<Byte>(psw));
        break;
    }
    case 0xE3: {  // XTHL
        const Word top = fetchWordAt(c.sp);
        writeWord(c.sp, c.hl());
        c.setHl(top);
        break;
    }
    case 0xF9: c.sp = c.hl(); break;  // SPHL

    case 0xDB: c.a = readPort(fetch(c.pc++)); break;  // IN
    case 0xD3: writePort(fetch(c.pc++), c.a); break;  // OUT

    case 0xFB:  // EI: interrupts are taken again after the next instruction
        c.ie = true;
        c.eiDelay = true;
        lookUp();  // an interrupt held back until now is taken after the next instruction
        break;
    case 0xF3: c.ie = false; break;  // DI

    // 8085 only from here on: the 8080 runs these opcodes as their twins.

    // RIM: SID, the pending RST 7.5, 6.5 and 5.5, IE, the masks. Right after
    // a TRAP it shows IE as it was before the TRAP, so that the handler can
    // restore it.
    case 0x20: {
        const bool ie = c.trapTaken ? c.ieBeforeTrap : c.ie;
        c.trapTaken = false;
        c.a = static_cast<Byte>((c.sid ? 0x80 : 0) | (c.rst75Pending ? 0x40 : 0) | (c.rst65 ? 0x20 : 0) |
                                (c.rst55 ? 0x10 : 0) | (ie ? 0x08 : 0) | c.masks);
        break;
    }
    // SIM: bit 3 (MSE) enables setting the masks from bits 2-0, bit 4 resets
    // the RST 7.5 latch, bit 6 (SOE) enables setting SOD from bit 7.
    case 0x30:
        lookUp();  // a line just unmasked may be due
        if (c.a & 0x08) c.masks = c.a & 0x07;
        if (c.a & 0x10) c.rst75Pending = false;
        if (c.a & 0x40) {
            c.sod = (c.a & 0x80) != 0;
            if (serial_ != nullptr) serial_(serialContext_, c.sod);
        }
        break;

    // The undocumented 8085 instructions.
    // DSUB: HL - BC, as L - C and then H - B with the borrow; the flags are
    // the second subtraction's, except Z, which tells whether HL is zero.
    case 0x08: {
        const Byte a = c.a;
        c.a = c.l;
        c.l = subtract<M>(c, c.c, 0);
        c.a = c.h;
        c.h = subtract<M>(c, c.b, c.f & FlagCY);
        c.a = a;
        c.f = static_cast<Byte>((c.f & ~FlagZ) | (c.hl() == 0 ? FlagZ : 0));
        break;
    }
    case 0x10: {  // ARHL: HL shifted right, bit 15 kept; CY is the bit that leaves
        const Word hl = c.hl();
        c.setHl(static_cast<Word>((hl >> 1) | (hl & 0x8000)));
        c.f = static_cast<Byte>((c.f & ~FlagCY) | (hl & 1));
        break;
    }
    case 0x18: {  // RDEL: DE rotated left through CY; V tells whether bit 15 changed
        const Word de = c.de();
        const Word rotated = static_cast<Word>(de << 1 | (c.f & FlagCY));
        c.setDe(rotated);
        const bool v = ((de ^ rotated) & 0x8000) != 0;
        c.f = static_cast<Byte>((c.f & ~(FlagCY | FlagV)) | (de >> 15) | (v ? FlagV : 0));
        break;
    }
    case 0x28: c.setDe(static_cast<Word>(c.hl() + fetch(c.pc++))); break;  // LDHI: DE = HL + byte
    case 0x38: c.setDe(static_cast<Word>(c.sp + fetch(c.pc++))); break;    // LDSI: DE = SP + byte
    case 0xCB:  // RSTV: RST 8 (to 0040H) when V is set
        if (c.f & FlagV) {
            call(0x40);
            taken();
        }
        break;
    case 0xD9: writeWord(c.de(), c.hl()); break;  // SHLX: (DE) = HL
    case 0xED: c.setHl(readWord(c.de())); break;  // LHLX: HL = (DE)
    case 0xDD: case 0xFD: {  // JNK, JK
        const Word target = fetchWord();
        if (((c.f & FlagK) != 0) == (opcode == 0xFD)) {
            c.pc = target;
            taken();
        }
        break;
    }
    default: break;  // every opcode has a case; the 8080's twins never reach here
    }
}

}  // namespace sim
