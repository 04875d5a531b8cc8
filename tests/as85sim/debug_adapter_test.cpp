// The debug adapter in-process, as the sanitizer build runs it: input it
// cannot read or serve gets an error response each and never a hang, the
// end of the input ends it, a launched listing answers the requests that
// need no run (step, registers, memory, disassembly, watches), and a
// restart loads the program again under its breakpoints.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "as85sim/debug_adapter.h"
#include "fixture.h"
#include "protocol/framing.h"
#include "support/writer_threads.h"

namespace {

using Json = nlohmann::json;

std::string frame(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string request(int seq, const std::string& command, const Json& arguments = Json::object()) {
    return frame(Json{{"seq", seq}, {"type", "request"}, {"command", command}, {"arguments", arguments}}.dump());
}

// Every message the adapter wrote, until the input ended.
std::vector<Json> serve(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    EXPECT_EQ(as85sim::serveDebugAdapter(in, out), 0);
    std::vector<Json> messages;
    const std::string text = out.str();
    for (std::size_t at = text.find("\r\n\r\n"); at != std::string::npos; at = text.find("\r\n\r\n", at)) {
        const std::size_t length = std::stoul(text.substr(text.rfind("Content-Length: ", at) + 16));
        messages.push_back(Json::parse(text.substr(at + 4, length)));
        at += 4 + length;
    }
    return messages;
}

// A request for serveInTurn, which numbers them.
Json unnumbered(const char* command, const Json& arguments = Json::object()) {
    return Json{{"command", command}, {"arguments", arguments}};
}

// The same, with each request served in turn and a run going on between
// two of them for at most `slices` of its slices, as if the client waited.
std::vector<Json> serveInTurn(const std::vector<Json>& requests, int slices) {
    std::vector<protocol::ReadResult> messages;
    int seq = 1;
    for (Json request : requests) {
        request["seq"] = seq++;
        request["type"] = "request";
        messages.push_back({protocol::ReadStatus::Message, request.dump(), ""});
    }
    std::ostringstream out;
    as85sim::serveDebugAdapter(messages, out, slices);
    std::istringstream written(out.str());
    std::vector<Json> answers;
    for (protocol::ReadResult read = protocol::readMessage(written); read.status == protocol::ReadStatus::Message;
         read = protocol::readMessage(written)) {
        answers.push_back(Json::parse(read.body));
    }
    return answers;
}

TEST(DebugAdapter, EachMessageItCannotServeGetsAnErrorResponse) {
    struct Case {
        const char* what;
        std::string input;
        int requestSeq;
        const char* said;
    };
    const Case cases[] = {
        {"no Content-Length", "Content-Type: x\r\n\r\n", 0, "Content-Length"},
        {"no JSON", frame("{\"seq\":"), 0, "malformed request"},
        {"no object", frame("[1,2]"), 0, "not a request"},
        {"an event", frame(R"({"seq":4,"type":"event","event":"x"})"), 0, "not a request"},
        {"no command", frame(R"({"seq":4,"type":"request"})"), 4, "malformed request"},
        {"seq a string", frame(R"({"seq":"4","type":"request","command":"threads"})"), 0, "seq is a number"},
        {"unknown", request(5, "fly"), 5, "'fly'"},
        {"before launch", request(6, "stackTrace", {{"threadId", 1}}), 6, "no program is launched"},
        {"program a number", request(7, "launch", {{"program", 7}}), 7, "malformed request"},
        {"no such file", request(8, "launch", {{"program", "/nonexistent/PROG.LST"}}), 8, "/nonexistent/PROG.LST"},
        {"cpu", request(9, "launch", {{"program", "PROG.LST"}, {"cpu", "Z80"}}), 9, "8085 or 8080"},
        {"no such board file", request(10, "launch", {{"board", "/nonexistent/bench.toml"}}), 10,
         "cannot open /nonexistent/bench.toml"},
        {"no such ROM", request(11, "launch", {{"board", "sdk85"}, {"rom", "/nonexistent/MONITOR.BIN"}}), 11,
         "cannot open /nonexistent/MONITOR.BIN"},
    };
    for (const Case& c : cases) {
        std::vector<Json> messages = serve(c.input);
        std::erase_if(messages, [](const Json& m) { return m["type"] == "event"; });
        ASSERT_EQ(messages.size(), 1U) << c.what;
        EXPECT_EQ(messages[0]["success"], false) << c.what;
        EXPECT_EQ(messages[0]["request_seq"], c.requestSeq) << c.what;
        EXPECT_NE(messages[0]["message"].get<std::string>().find(c.said), std::string::npos)
            << c.what << ": " << messages[0]["message"];
    }
}

// The reader thread must not touch the output: std::cin comes tied to
// std::cout, and a read that flushes it races the messages being written.
// The input ends without a disconnect, so that the adapter waits for its
// reader before it returns: after a disconnect the reader would be left on
// this stream, which lives only as long as the test.
TEST(DebugAdapter, OnlyTheServingThreadWritesWhenTheInputIsTiedToTheOutput) {
    std::istringstream in(request(1, "initialize") + request(2, "threads"));
    as85test::WriterThreads written;
    std::ostream out(&written);
    in.tie(&out);
    EXPECT_EQ(as85sim::serveDebugAdapter(in, out), 0);
    EXPECT_EQ(written.threads(), std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_NE(written.str().find(R"("request_seq":2)"), std::string::npos);
}

// LXI SP,2100H at 2000H, then MVI A,5 and HLT; SOMEWHERE is 2003H.
TEST(DebugAdapter, ALaunchedListingAnswersWithoutARun) {
    const std::string listing = simtest::listingOf(
        "        . = 2000H\nSTART:  LXI SP,2100H\nSOMEWHERE: MVI A,5\n        HLT\n        .END START\n");
    const std::vector<Json> messages = serve(
        request(1, "initialize") + request(2, "launch", {{"program", listing}, {"stopOnEntry", true}}) +
        request(3, "configurationDone") + request(4, "stepIn", {{"threadId", 1}}) +
        request(5, "variables", {{"variablesReference", 1}}) +
        request(6, "setVariable", {{"variablesReference", 1}, {"name", "A"}, {"value", "SOMEWHERE"}}) +
        request(7, "setVariable", {{"variablesReference", 2}, {"name", "CY"}, {"value", "2"}}) +
        request(8, "readMemory", {{"memoryReference", "0x2000"}, {"count", 3}}) +
        request(9, "disassemble", {{"memoryReference", "0x2003"}, {"instructionOffset", -1}, {"instructionCount", 2}}) +
        request(10, "evaluate", {{"expression", "SOMEWHERE+1"}}));
    std::map<int, Json> responses;
    std::vector<std::string> stops;
    for (const Json& m : messages) {
        if (m["type"] == "response") responses[m["request_seq"].get<int>()] = m;
        if (m.value("event", "") == "stopped") stops.push_back(m["body"]["reason"]);
    }
    EXPECT_EQ(stops, (std::vector<std::string>{"entry", "step"}));
    std::map<std::string, std::string> registers;
    for (const Json& variable : responses[5]["body"]["variables"]) registers[variable["name"]] = variable["value"];
    EXPECT_EQ(registers["SP"], "2100");
    EXPECT_EQ(registers["PC"], "2003");
    // A byte register takes a label's value only when it fits: 2003H does not.
    EXPECT_EQ(responses[6]["success"], false);
    EXPECT_EQ(responses[7]["success"], false) << "a flag is 0 or 1";
    EXPECT_EQ(responses[8]["body"]["data"], "MQAh");  // 31 00 21
    const Json& instructions = responses[9]["body"]["instructions"];
    ASSERT_EQ(instructions.size(), 2U);
    EXPECT_EQ(instructions[0]["instruction"], "LXI SP,2100H");
    EXPECT_EQ(instructions[1]["symbol"], "SOMEWHERE");
    EXPECT_EQ(responses[10]["body"]["result"], "2004H");
}

// By the manuals the run reaches MOV B,A after LXI 10, MVI 7, CALL 18
// (8080: 17), ADD 4 and RET 10 T-states: 49 on the 8085, 48 on the 8080.
TEST(DebugAdapter, ARestartLoadsTheProgramAgainWithItsBreakpointsAndTheArgumentsGiven) {
    const std::string program = simtest::fileWith(
        "        .ABS\n        . = 2000H\nSTART:  LXI SP,2100H\n        MVI A,5\n        CALL DOUBLE\n"
        "        MOV B,A\n        HLT\nDOUBLE: ADD A\n        RET\n        .END START\n",
        "RESTART.ASM");
    const Json on8080 = {{"arguments", {{"program", program}, {"cpu", "8080"}}}};
    const std::vector<Json> messages = serveInTurn(
        {unnumbered("initialize"), unnumbered("launch", {{"program", program}, {"stopOnEntry", true}}),
         unnumbered("setBreakpoints", {{"source", {{"path", program}}}, {"breakpoints", {{{"line", 6}}}}}),
         unnumbered("configurationDone"), unnumbered("continue", {{"threadId", 1}}), unnumbered("restart", on8080),
         unnumbered("variables", {{"variablesReference", 3}}),
         unnumbered("restart", {{"arguments", {{"program", program}, {"cpu", "Z80"}}}}),
         unnumbered("variables", {{"variablesReference", 1}}), unnumbered("restart"),
         unnumbered("variables", {{"variablesReference", 3}}), unnumbered("continue", {{"threadId", 1}}),
         unnumbered("continue", {{"threadId", 1}}), unnumbered("restart")},
        4);
    std::map<int, Json> responses;
    std::vector<std::string> events;  // stops by their reason, and the other events but output
    for (const Json& m : messages) {
        if (m["type"] == "response") responses[m["request_seq"].get<int>()] = m;
        if (m.value("event", "") == "stopped") events.push_back(m["body"]["reason"]);
        else if (m.value("event", "") == "breakpoint") events.push_back("line " + m["body"]["breakpoint"]["line"].dump());
        else if (m["type"] == "event" && m["event"] != "output") events.push_back(m["event"]);
    }
    // A restart that runs says so (continued); one that is refused, nothing.
    EXPECT_EQ(events, (std::vector<std::string>{"initialized", "entry", "breakpoint", "line 6", "continued", "breakpoint",
                                                "line 6", "continued", "breakpoint", "exception", "exited", "terminated"}));
    const auto value = [&responses](int seq, const std::string& name) {
        for (const Json& variable : responses[seq]["body"]["variables"]) {
            if (variable["name"] == name) return variable["value"].get<std::string>();
        }
        return std::string("none");
    };
    EXPECT_EQ(value(7, "T-states"), "48") << "the restart's arguments name the 8080";
    EXPECT_EQ(responses[8]["success"], false);
    EXPECT_EQ(value(9, "PC"), "2008") << "a refused restart leaves the program where it was";
    EXPECT_EQ(value(11, "T-states"), "48") << "with no arguments, the last ones, and time from 0";
    EXPECT_EQ(responses[14]["success"], false);
    EXPECT_NE(responses[14].value("message", "").find("ended"), std::string::npos) << responses[14];
}

// "$" in a function breakpoint is the PC when it was set: setting line
// breakpoints later, with the PC elsewhere, does not move it there.
TEST(DebugAdapter, AFunctionBreakpointAtTheCurrentAddressStaysWhereItWasSet) {
    const std::string program = simtest::fileWith(
        "        .ABS\n        . = 2000H\nSTART:  MVI A,3\nLOOP:   DCR A\n        JNZ LOOP\n        HLT\n"
        "        .END START\n",
        "DOLLAR.ASM");
    const std::vector<Json> messages = serveInTurn(
        {unnumbered("initialize"), unnumbered("launch", {{"program", program}, {"stopOnEntry", true}}),
         unnumbered("configurationDone"), unnumbered("setFunctionBreakpoints", {{"breakpoints", {{{"name", "$"}}}}}),
         unnumbered("next", {{"threadId", 1}}),
         unnumbered("setBreakpoints", {{"source", {{"path", program}}}, {"breakpoints", {{{"line", 6}}}}}),
         unnumbered("continue", {{"threadId", 1}}), unnumbered("variables", {{"variablesReference", 1}})},
        4);
    std::map<int, Json> responses;
    for (const Json& m : messages) {
        if (m["type"] == "response") responses[m["request_seq"].get<int>()] = m;
    }
    EXPECT_EQ(responses[4]["body"]["breakpoints"][0]["instructionReference"], "0x2000");
    std::string pc = "none";
    for (const Json& variable : responses[8]["body"]["variables"]) {
        if (variable["name"] == "PC") pc = variable["value"].get<std::string>();
    }
    // MVI A,3 is two bytes and DCR A one: the loop at 2002H runs three times
    // to the HLT at 2006H, never stopping at 2002H where the step left it.
    EXPECT_EQ(pc, "2006");
}

}  // namespace
