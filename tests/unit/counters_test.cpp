// The location counters: one per section, the current section, assignment
// to ".", the wrap at FFFF, and what emitByte leaves on the listing line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "in_process.h"
#include "support/assemble.h"

namespace {

using Lines = std::vector<std::string>;
using output::getCounter;

// The listing line's field area, copied as exactly ListingFieldColumns characters from the pointer
// listingFields returns; every expectation below is 16 characters long.
std::string fields() {
    return std::string(output::listingFields(), output::ListingFieldColumns);
}

// Checks the value and the kind that getCounter reports, which is the current section.
void expectCounter(Word value, Section section) {
    ExprResult counter = getCounter();
    EXPECT_EQ(counter.value, value);
    EXPECT_EQ(counter.kind, section);
}

class Counters : public ::testing::Test {
protected:
    // Each test starts from reset modules and a blank listing line, so counters and error letters
    // do not leak from one test into the next; after this the absolute counter reads 0.
    void SetUp() override {
        unit::resetModules();
        output::resetListingLine();
    }
};

// Each section keeps its own counter. setCounter with a value of another kind than the current
// section sets 'X' but still switches to that kind's counter: the relocatable counter still reads
// 0020 after the absolute 0300 was set.
TEST_F(Counters, AssignmentToDotAndSections) {
    expectCounter(0, Absolute);
    output::setCounter(0x0100, Absolute);
    EXPECT_EQ(unit::errorLetter(), ' ');
    expectCounter(0x0100, Absolute);

    output::selectSection(Relocatable);
    expectCounter(0, Relocatable);
    output::setCounter(0x0020, Relocatable);
    EXPECT_EQ(unit::errorLetter(), ' ');

    // Another kind: 'X', and the counter of that kind becomes current.
    output::setCounter(0x0300, Absolute);
    EXPECT_EQ(unit::errorLetter(), 'X');
    expectCounter(0x0300, Absolute);
    output::selectSection(Relocatable);
    expectCounter(0x0020, Relocatable);

    // A relocatable value while the absolute section is current.
    output::selectSection(Absolute);
    // Clears the 'X' left by the previous setCounter, so the next check sees only the error of the
    // new assignment.
    output::resetListingLine();
    output::setCounter(0x0030, Relocatable);
    EXPECT_EQ(unit::errorLetter(), 'X');
    expectCounter(0x0030, Relocatable);
    output::selectSection(Absolute);
    expectCounter(0x0300, Absolute);
}

// Setting an External counter sets 'X'. resetCounters zeroes the absolute and relocatable counters
// but leaves the external one at 6.
TEST_F(Counters, ExternalCounterSurvivesReset) {
    output::setCounter(5, External);
    EXPECT_EQ(unit::errorLetter(), 'X');
    expectCounter(5, External);
    output::resetListingLine();
    output::putAddress();
    output::emitByte(0xAB, 1, false, Absolute);
    // Two blanks, the address, a blank where a section mark would go, then the byte, padded to 16
    // columns.
    EXPECT_EQ(fields(), "  0005 AB       ");  // no section mark outside the relocatable section
    expectCounter(6, External);

    output::setCounter(0x0040, Absolute);
    output::selectSection(Relocatable);
    output::setCounter(0x0050, Relocatable);
    output::resetCounters();
    expectCounter(0, Absolute);
    output::selectSection(Relocatable);
    expectCounter(0, Relocatable);
    output::selectSection(External);
    expectCounter(6, External);
}

// FFFF plus one gives 0000, and two bytes emitted from FFFE take the counter to FFFF and then to
// 0000, with no error letter.
TEST_F(Counters, CounterWrapsAtFFFF) {
    output::setCounter(0xFFFF, Absolute);
    output::bumpCounter();
    expectCounter(0, Absolute);
    output::selectSection(Relocatable);
    output::setCounter(0xFFFE, Relocatable);
    output::emitByte(1, 1, false, Absolute);
    output::emitByte(2, 2, false, Absolute);
    EXPECT_EQ(unit::errorLetter(), ' ');
    expectCounter(0, Relocatable);
}

TEST_F(Counters, EmitByteFillsTheListingLineInPassTwoOnly) {
    output::selectSection(Relocatable);
    output::setCounter(0x0010, Relocatable);
    output::putAddress();
    output::emitByte(0xC3, 1, false, Absolute);
    output::emitByte(0x34, 2, true, Relocatable);
    output::emitByte(0x12, 3, false, Absolute);
    // The quote after 0010 is the relocatable section's mark; the closing quote comes from the
    // byte emitted with kind Relocatable.
    EXPECT_EQ(fields(), "  0010\"C3 34 12\"");
    expectCounter(0x0013, Relocatable);

    // An external word marks the line like a relocatable one.
    output::resetListingLine();
    output::emitByte(0x00, 1, true, External);
    EXPECT_EQ(fields(), "       00      \"");

    output::setOutputPass(false);
    output::resetListingLine();
    output::emitByte(0x3E, 1, false, Absolute);
    output::emitByte(0x00, 2, true, Relocatable);
    EXPECT_EQ(fields(), std::string(16, ' '));
    // 0013 plus the byte at 709 and the two bytes here gives 0016, so the counter advances even
    // with the listing fields left blank.
    expectCounter(0x0016, Relocatable);
}

// Each directive resumes its section where it stopped: .REL continues at 0003 after its three
// bytes, and A takes 0002 after the two absolute bytes. The hex output holds the bytes in source
// order, 010203040506.
TEST(CountersInSource, SectionsContinueWhereTheyStopped) {
    auto run = as85test::assemble(
        " .REL\n"
        " 1,2,3\n"
        " .ABS\n"
        " 4,5\n"
        " .REL\n"
        " 6\n"
        "R:\n"
        " .ABS\n"
        "A:\n");
    EXPECT_EQ(as85test::bodyLines(run), (Lines{
                                            "                 .REL",
                                            "  0000\"01 02 03  1,2,3",
                                            "                 .ABS",
                                            "  0000 04 05     4,5",
                                            "                 .REL",
                                            "  0003\"06        6",
                                            "                R:",
                                            "                 .ABS",
                                            "                A:",
                                        }));
    // Symbols are listed in name order, several to a line, separated by 18 blanks; the quote marks
    // R as relocatable.
    EXPECT_EQ(as85test::symbolLines(run), (Lines{" 0002  A" + std::string(18, ' ') + " 0004\" R"}));
    EXPECT_EQ(run.hex, "010203040506\r\n");
}

TEST(CountersInSource, AssignmentsToDot) {
    // Numbers without a suffix read as hex here: ". = 100" lists as 0100, and ". = . + 10" gives R
    // the value 0010.
    auto run = as85test::assemble(
        " . = 0FFFFH\n"
        " 1,2,3\n"  // the byte at FFFF, then on from 0000
        "W:\n"
        " . = 100\n"
        " .REL\n"
        " . = . + 10\n"
        "R:\n"
        " . = 100\n"  // absolute in the relocatable section
        " 4\n"
        "L:\n");
    EXPECT_EQ(as85test::bodyLines(run), (Lines{
                                            "                 . = 0FFFFH",
                                            "  FFFF 01 02 03  1,2,3",
                                            "                W:",
                                            "                 . = 100",
                                            "                 .REL",
                                            "                 . = . + 10",
                                            "                R:",
                                            "X                . = 100",
                                            "  0100 04        4",
                                            "                L:",
                                        }));
    // W is 0002 after bytes at FFFF, 0000 and 0001. L is 0101 because the absolute 100 was
    // accepted, with 'X', in the relocatable section.
    EXPECT_EQ(as85test::symbolLines(run),
              (Lines{" 0101  L" + std::string(18, ' ') + " 0010\" R" + std::string(18, ' ') + " 0002  W"}));
}

// E+10H makes the counter external at 0010 and sets 'X', so L becomes 0011 of kind E, and the
// trailer counts that one error.
TEST(CountersInSource, ExternalValueAssignedToDot) {
    auto run = as85test::assemble(
        " .GLOBL E\n"
        " . = E+10H\n"
        " 1\n"
        "L:\n"
        " .END\n");
    EXPECT_EQ(as85test::bodyLines(run), (Lines{
                                            "                 .GLOBL E",
                                            "X                . = E+10H",
                                            "  0010 01        1",
                                            "                L:",
                                            "                 .END",
                                        }));
    EXPECT_EQ(as85test::symbolLines(run), (Lines{"=0000E E" + std::string(18, ' ') + " 0011E L"}));
    EXPECT_NE(run.listing.find("     1 errors."), std::string::npos);
}

}  // namespace
