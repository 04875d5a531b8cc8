// The state of an 8085 (or, with the model switch, an 8080) processor as one
// plain struct: the registers, the interrupt system and the serial lines.
//
// How to drive it: do not step a Cpu by itself; a sim::Machine (machine.h)
// holds one as its public member `cpu` and executes instructions on it. A
// debugger or a web page reads and sets these fields directly between steps;
// flagsOf/setFlags convert the F register to and from its letters.
#pragma once

#include <cstdint>

namespace sim {

using Byte = std::uint8_t;
using Word = std::uint16_t;

enum class Model : std::uint8_t { I8085, I8080 };

// The bits of F, as PUSH PSW stores them. On the 8085, V (bit 1) and K
// (bit 5) are the flags of the undocumented instructions and bit 3 always
// reads 0; on the 8080, bit 1 always reads 1 and bits 3 and 5 always read 0.
inline constexpr Byte FlagS = 0x80;
inline constexpr Byte FlagZ = 0x40;
inline constexpr Byte FlagK = 0x20;
inline constexpr Byte FlagAC = 0x10;
inline constexpr Byte FlagP = 0x04;
inline constexpr Byte FlagV = 0x02;
inline constexpr Byte FlagCY = 0x01;

// The 8080's fixed bits of F.
inline constexpr Byte Flags8080One = 0x02;
inline constexpr Byte Flags8080Zero = 0x28;
// The 8085's fixed bit of F: there is no bit 3, it reads 0.
inline constexpr Byte Flags8085Zero = 0x08;

// F as the model holds it: bit 3 reads 0 on both, and on the 8080 bit 1
// reads 1 and bit 5 reads 0. A debugger or loader setting F goes through
// this, as POP PSW does.
constexpr Byte fixedFlags(Model model, Byte f) {
    if (model == Model::I8080) return static_cast<Byte>((f | Flags8080One) & ~Flags8080Zero);
    return static_cast<Byte>(f & ~0x08);
}

// The interrupt masks of SIM and RIM (bits 2-0 of the accumulator).
inline constexpr Byte MaskRst55 = 0x01;
inline constexpr Byte MaskRst65 = 0x02;
inline constexpr Byte MaskRst75 = 0x04;

struct Cpu {
    Byte a = 0, f = 0, b = 0, c = 0, d = 0, e = 0, h = 0, l = 0;
    Word sp = 0;
    Word pc = 0;

    bool ie = false;             // interrupts enabled (EI/DI); TRAP ignores it
    bool eiDelay = false;        // EI was the last instruction: maskable interrupts wait one more
    Byte masks = 0x07;           // 8085 SIM masks: MaskRst75 | MaskRst65 | MaskRst55
    bool halted = false;         // in HLT, waiting for an interrupt

    // Interrupt inputs. TRAP and RST 7.5 are edges remembered until taken (or,
    // for RST 7.5, until SIM resets its latch); the others are levels that
    // request for as long as they are held.
    bool trapPending = false;
    bool rst75Pending = false;   // the RST 7.5 latch, set even while masked
    bool rst65 = false;
    bool rst55 = false;
    bool intr = false;
    Byte intrOpcode = 0xFF;      // the RST instruction put on the bus when INTR is taken

    bool ieBeforeTrap = false;   // RIM after a TRAP shows IE as it was before the TRAP
    bool trapTaken = false;      // a TRAP was taken and no RIM has read since

    bool sid = false;            // serial input line, read by RIM
    bool sod = false;            // serial output latch, written by SIM

    Model model = Model::I8085;

    Word bc() const { return static_cast<Word>(b << 8 | c); }
    Word de() const { return static_cast<Word>(d << 8 | e); }
    Word hl() const { return static_cast<Word>(h << 8 | l); }
    Word psw() const { return static_cast<Word>(a << 8 | f); }
    void setBc(Word v) { b = static_cast<Byte>(v >> 8); c = static_cast<Byte>(v); }
    void setDe(Word v) { d = static_cast<Byte>(v >> 8); e = static_cast<Byte>(v); }
    void setHl(Word v) { h = static_cast<Byte>(v >> 8); l = static_cast<Byte>(v); }
};

// The power-on state of each model: registers zero, PC 0, interrupts
// disabled and, on the 8085, RST 7.5, 6.5 and 5.5 masked. F holds the
// model's fixed bits.
Cpu resetState(Model model);

// F as eight letters, one a bit from bit 7 down, upper case when set:
// "SZKAxPVC" (x is bit 3, shown as '-'). On the 8080, K and V read as '-'.
struct FlagLetters {
    char text[9];
};
FlagLetters flagLetters(const Cpu& cpu);

}  // namespace sim
