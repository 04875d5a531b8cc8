// The language server driven as a client drives it: JSON messages in, the
// answers and the published diagnostics out. Expected lines, letters and
// values are worked out from the sources here and the assembler's rules.
#include "as85lsp/server.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "as85lsp/command_line.h"
#include "protocol/framing.h"
#include "support/writer_threads.h"

namespace {

using nlohmann::json;

const char* const Uri = "file:///work/prog.asm";

class ServerTest : public ::testing::Test {
protected:
    std::vector<json> sent;
    as85lsp::Server server{[this](const std::string& body) {
        sent.push_back(json::parse(body));
        return true;
    }};
    int nextId = 1;

    void notify(const std::string& method, const json& params) {
        server.handle(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump());
    }

    // The response to the request, which must be the last message sent.
    json request(const std::string& method, const json& params = json::object()) {
        const int id = nextId++;
        server.handle(json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump());
        EXPECT_FALSE(sent.empty());
        if (sent.empty()) return json();
        json response = sent.back();
        EXPECT_EQ(response["id"], id) << response.dump();
        return response;
    }

    json initialize(const json& options = json::object()) {
        json response = request("initialize", {{"capabilities", json::object()}, {"initializationOptions", options}});
        notify("initialized", json::object());
        return response;
    }

    void open(const std::string& text) {
        notify("textDocument/didOpen", {{"textDocument", {{"uri", Uri}, {"languageId", "as85"}, {"version", 1}, {"text", text}}}});
    }

    json at(int line, int character) {
        return {{"textDocument", {{"uri", Uri}}}, {"position", {{"line", line}, {"character", character}}}};
    }

    // The diagnostics last published for the document, as "LINE:CODE".
    std::vector<std::string> published() {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if ((*it).value("method", "") != "textDocument/publishDiagnostics") continue;
            std::vector<std::string> found;
            for (const json& d : (*it)["params"]["diagnostics"]) {
                found.push_back(std::to_string(d["range"]["start"]["line"].get<int>()) + ":" + d.value("code", "note"));
            }
            return found;
        }
        return {"none published"};
    }
};

const char* const Program =
    "; a program with three faults\r\n"  // 0
    "START:  MVI A,10H\r\n"              // 1
    "        CALL SUB1\r\n"              // 2
    "        MOV M,M\r\n"                // 3: H, MOV M,M is HLT's code
    "X = 5 3\r\n"                        // 4: T, text after the expression
    "        JMP NOWHERE\r\n"            // 5: U
    "SUB1:   ADD B\r\n"                  // 6
    "        RET\r\n"                    // 7
    "        .END START\r\n";            // 8

TEST_F(ServerTest, ErrorsArePublishedOnTheirLinesOnceTheChangesStop) {
    initialize();
    open(Program);
    EXPECT_TRUE(server.hasPending());
    server.publishPending();
    EXPECT_EQ(published(), (std::vector<std::string>{"3:H", "4:T", "5:U"}));
    const json& last = sent.back()["params"];
    EXPECT_EQ(last["version"], 1);
    EXPECT_EQ(last["diagnostics"][0]["message"], "H: MOV with M as both operands (the code of HLT)");
    EXPECT_EQ(last["diagnostics"][0]["severity"], 1);

    // Two changes in a row are assembled once, as the last one stands.
    const std::size_t before = sent.size();
    for (int version : {2, 3}) {
        std::string text = version == 2 ? "  MOV M,M\n" : "  NOP\n  MVI Q,1\n  .END\n";
        notify("textDocument/didChange",
               {{"textDocument", {{"uri", Uri}, {"version", version}}}, {"contentChanges", {{{"text", text}}}}});
    }
    EXPECT_EQ(sent.size(), before);
    server.publishPending();
    EXPECT_EQ(sent.size(), before + 1);
    EXPECT_EQ(published(), (std::vector<std::string>{"1:R"}));
    EXPECT_EQ(sent.back()["params"]["version"], 3);

    notify("textDocument/didClose", {{"textDocument", {{"uri", Uri}}}});
    EXPECT_EQ(published(), std::vector<std::string>{});
}

TEST_F(ServerTest, HoverOnMnemonicNameAndNumber) {
    initialize();
    open(Program);
    std::string mnemonic = request("textDocument/hover", at(1, 9))["result"]["contents"]["value"];
    EXPECT_NE(mnemonic.find("| `MVI r,byte` | 2 | 7 | 7 |"), std::string::npos) << mnemonic;
    // SUB1 is the label of the ADD after MVI (2 bytes), CALL (3), MOV (1),
    // JMP (3): address 9.
    json name = request("textDocument/hover", at(2, 15))["result"];
    std::string text = name["contents"]["value"];
    EXPECT_NE(text.find("**SUB1** = 0009H (9), label"), std::string::npos) << text;
    EXPECT_NE(text.find("Defined on line 7:"), std::string::npos) << text;
    EXPECT_EQ(name["range"]["start"]["character"], 13);
    EXPECT_EQ(name["range"]["end"]["character"], 17);
    std::string number = request("textDocument/hover", at(1, 15))["result"]["contents"]["value"];
    EXPECT_EQ(number, "`10H`: hex 0010H, decimal 16, binary 00010000#");
    std::string assigned = request("textDocument/hover", at(4, 0))["result"]["contents"]["value"];
    EXPECT_NE(assigned.find("**X** = 0005H (5), assigned"), std::string::npos) << assigned;
    EXPECT_TRUE(request("textDocument/hover", at(0, 5))["result"].is_null());  // in a comment
}

// é is C3 A9 in UTF-8; the assembler takes C3 as the constant (and flags
// the rest). The hover shows the character whole.
TEST_F(ServerTest, HoverOnACharacterOfTwoBytesKeepsItWhole) {
    initialize();
    open("  MVI A,'\xC3\xA9'\n  .END\n");
    json hover = request("textDocument/hover", at(0, 9))["result"];
    EXPECT_EQ(hover["contents"]["value"], "`'\xC3\xA9'`: hex 00C3H, decimal 195, binary 11000011#");
    EXPECT_EQ(hover["range"]["end"]["character"], 11);
}

TEST_F(ServerTest, DefinitionReferencesAndSymbols) {
    initialize();
    open(Program);
    json definition = request("textDocument/definition", at(2, 14))["result"];
    ASSERT_EQ(definition.size(), 1U);
    EXPECT_EQ(definition[0]["range"]["start"], (json{{"line", 6}, {"character", 0}}));
    json uses = request("textDocument/references", at(1, 2))["result"];  // on START's label
    ASSERT_EQ(uses.size(), 1U);
    EXPECT_EQ(uses[0]["range"]["start"]["line"], 8);
    json all = request("textDocument/references",
                       {{"textDocument", {{"uri", Uri}}}, {"position", {{"line", 8}, {"character", 14}}},
                        {"context", {{"includeDeclaration", true}}}})["result"];
    EXPECT_EQ(all.size(), 2U);
    json symbols = request("textDocument/documentSymbol", {{"textDocument", {{"uri", Uri}}}})["result"];
    std::vector<std::string> names;
    for (const json& s : symbols) names.push_back(s["name"].get<std::string>() + "/" + std::to_string(s["kind"].get<int>()));
    EXPECT_EQ(names, (std::vector<std::string>{"START/12", "X/14", "SUB1/12"}));
}

TEST_F(ServerTest, RenameEditsEveryUseOrSaysWhyNot) {
    initialize();
    open(Program);
    json edit = request("textDocument/rename", {{"textDocument", {{"uri", Uri}}},
                                                 {"position", {{"line", 6}, {"character", 1}}},
                                                 {"newName", "ADDB"}})["result"];
    json edits = edit["changes"][Uri];
    ASSERT_EQ(edits.size(), 2U);
    EXPECT_EQ(edits[0]["range"]["start"], (json{{"line", 2}, {"character", 13}}));
    EXPECT_EQ(edits[1]["range"]["start"], (json{{"line", 6}, {"character", 0}}));
    EXPECT_EQ(edits[0]["newText"], "ADDB");
    for (const char* refused : {"START", "start", "x", "2ND", "MOV", "HL", "A B"}) {
        json answer = request("textDocument/rename", {{"textDocument", {{"uri", Uri}}},
                                                       {"position", {{"line", 6}, {"character", 1}}},
                                                       {"newName", refused}});
        EXPECT_EQ(answer["error"]["code"], -32803) << refused;
    }
    json prepared = request("textDocument/prepareRename", at(5, 14))["result"];
    EXPECT_EQ(prepared["placeholder"], "NOWHERE");
    EXPECT_TRUE(request("textDocument/prepareRename", at(1, 9))["result"].is_null());  // a mnemonic
}

TEST_F(ServerTest, CompletionTokensAndFolding) {
    initialize();
    open("; one\n; two\n; three\nLOOP: DCR B\n JNZ LOOP\n; lone\n .END\n");
    json items = request("textDocument/completion", at(4, 2))["result"]["items"];
    std::set<std::string> labels;
    for (const json& item : items) labels.insert(item["label"].get<std::string>());
    for (const char* expected : {"MOV", "XTHL", ".ASCII", "LOOP"}) EXPECT_EQ(labels.count(expected), 1U) << expected;
    EXPECT_EQ(labels.size(), 80U + 8U + 1U);

    json folds = request("textDocument/foldingRange", {{"textDocument", {{"uri", Uri}}}})["result"];
    EXPECT_EQ(folds, (json{{{"startLine", 0}, {"endLine", 2}, {"kind", "comment"}}}));

    // Line 3, one line after the last comment: LOOP (function, declared)
    // at 0, DCR (keyword) at 6, B (register) at 10; line 4: JNZ at 1, LOOP
    // (function) at 5.
    json data = request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", Uri}}}})["result"]["data"];
    std::vector<int> fromLine3(data.begin() + 15, data.begin() + 40);
    EXPECT_EQ(fromLine3, (std::vector<int>{1, 0, 4, 2, 1, 0, 6, 3, 0, 0, 0, 4, 1, 7, 0, 1, 1, 3, 0, 0, 0, 4, 4, 2, 0}));
}

json rangeOf(int startLine, int startCharacter, int endLine, int endCharacter) {
    return {{"start", {{"line", startLine}, {"character", startCharacter}}},
            {"end", {{"line", endLine}, {"character", endCharacter}}}};
}

// The editor sends what changed, a range at a time; the errors follow their
// lines. Program's faults are on lines 3 (H), 4 (T) and 5 (U).
TEST_F(ServerTest, IncrementalChangesKeepErrorsOnTheirLines) {
    EXPECT_EQ(initialize()["result"]["capabilities"]["textDocumentSync"]["change"], 2);
    open(Program);
    auto change = [this](int version, const json& changes) {
        notify("textDocument/didChange", {{"textDocument", {{"uri", Uri}, {"version", version}}}, {"contentChanges", changes}});
        server.publishPending();
    };
    // A line put in at the top, then, on what that left, MOV M,M made MOV
    // A,M (now line 4, its second M at 14) and JMP's target made SUB1.
    change(2, {{{"range", rangeOf(0, 0, 0, 0)}, {"text", "; new\r\n"}},
               {{"range", rangeOf(4, 14, 4, 15)}, {"text", "A"}},
               {{"range", rangeOf(6, 12, 6, 19)}, {"text", "SUB1"}}});
    EXPECT_EQ(published(), (std::vector<std::string>{"5:T"}));
    EXPECT_EQ(sent.back()["params"]["version"], 2);
    // The whole text, then a range in it.
    change(3, {{{"text", "  MVI Q,1\n  .END\n"}}, {{"range", rangeOf(0, 0, 0, 0)}, {"text", "  NOP\n"}}});
    EXPECT_EQ(published(), (std::vector<std::string>{"1:R"}));

    // A change that cannot be read undoes the whole message and says so.
    const std::size_t before = sent.size();
    change(4, {{{"range", rangeOf(0, 0, 0, 0)}, {"text", "  MOV M,M\n"}},
               {{"range", {{"start", {{"line", -1}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}}, {"text", ""}}});
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back()["method"], "window/showMessage");
    EXPECT_EQ(sent.back()["params"]["type"], 1);
    change(5, {{{"range", rangeOf(2, 0, 2, 0)}, {"text", "  JMP X\n"}}});
    EXPECT_EQ(published(), (std::vector<std::string>{"1:R", "2:U"}));
}

// A lone CR ends a line for the editor; the assembler drops it, so the
// comment swallows the NOP for it, and its line 2 is the editor's line 2.
TEST_F(ServerTest, ALoneCarriageReturnEndsTheEditorsLine) {
    initialize();
    open("; x\r  NOP\n  MOV M,M\n  .END\n");
    server.publishPending();
    EXPECT_EQ(published(), (std::vector<std::string>{"2:H"}));
    notify("textDocument/didChange", {{"textDocument", {{"uri", Uri}, {"version", 2}}},
                                      {"contentChanges", {{{"range", rangeOf(0, 3, 1, 0)}, {"text", ""}}}}});
    server.publishPending();
    EXPECT_EQ(published(), (std::vector<std::string>{"1:H"}));
}

// The converter reads a text without line feeds at its carriage returns,
// as the editor does.
TEST_F(ServerTest, AConvertedSourceWithCarriageReturnsOnly) {
    initialize({{"dialect", "intel"}});
    open("        ORG 100H\r        MOV M,M\r        END\r");
    server.publishPending();
    EXPECT_EQ(published(), (std::vector<std::string>{"1:note"}));
}

// For the 8080: RIM and SIM are warned of on their word, the hover and
// completion give the 8080's T-states first, RIM and SIM are struck through.
TEST_F(ServerTest, TheCpuSettingSaysWhatTheChosenProcessorLacks) {
    initialize({{"cpu", "8080"}});
    open("START:  RIM\n        SIM\n        MOV A,B\n        .END START\n");
    server.publishPending();
    const json diagnostics = sent.back()["params"]["diagnostics"];
    ASSERT_EQ(diagnostics.size(), 2U) << diagnostics.dump();
    EXPECT_EQ(diagnostics[0]["range"], rangeOf(0, 8, 0, 11));
    EXPECT_EQ(diagnostics[0]["severity"], 2);
    EXPECT_EQ(diagnostics[0]["message"], "RIM is an 8085 instruction: the 8080 has none at its code 20H and runs it as NOP");
    EXPECT_EQ(diagnostics[1]["range"], rangeOf(1, 8, 1, 11));

    auto hoverOfMov = [this] { return request("textDocument/hover", at(2, 9))["result"]["contents"]["value"].get<std::string>(); };
    auto rimTags = [this] {
        const json items = request("textDocument/completion", at(2, 0))["result"]["items"];
        for (const json& item : items) {
            if (item["label"] == "RIM") return item.value("tags", json::array());
        }
        return json("no RIM");
    };
    EXPECT_NE(hoverOfMov().find("| `MOV r,r` | 1 | 5 | 4 |"), std::string::npos) << hoverOfMov();
    EXPECT_EQ(rimTags(), json::array({1}));

    // Named as a number, as some clients send it.
    notify("workspace/didChangeConfiguration", {{"settings", {{"as85", {{"cpu", 8085}}}}}});
    server.publishPending();
    EXPECT_EQ(published(), std::vector<std::string>{});
    EXPECT_NE(hoverOfMov().find("| `MOV r,r` | 1 | 4 | 5 |"), std::string::npos) << hoverOfMov();
    EXPECT_EQ(rimTags(), json::array());
    notify("workspace/didChangeConfiguration", {{"settings", {{"as85", {{"cpu", "z80"}}}}}});
    EXPECT_FALSE(server.hasPending());  // an unknown processor changes nothing
}

const char* const IntelSource =
    "DELAY   MACRO\n"       // 0
    "        NOP\n"         // 1
    "        NOP\n"         // 2
    "        ENDM\n"        // 3
    "        ORG 100H\n"    // 4
    "        DELAY\n"       // 5: its two NOPs follow it in the converted text
    "        MOV M,M\n"     // 6: refused, the code of HLT
    "        END\n";        // 7

TEST_F(ServerTest, AnotherDialectIsConvertedOnTheFly) {
    initialize({{"dialect", "intel"}});
    open(IntelSource);
    server.publishPending();
    EXPECT_EQ(published(), (std::vector<std::string>{"6:note"}));
    std::string message = sent.back()["params"]["diagnostics"][0]["message"];
    EXPECT_NE(message.find("cannot convert"), std::string::npos) << message;
    EXPECT_EQ(request("textDocument/codeAction", {{"textDocument", {{"uri", Uri}}}})["result"], json::array());

    // Without the faulty line the conversion assembles cleanly and is offered.
    std::string clean = IntelSource;
    clean.erase(clean.find("        MOV M,M\n"), 16);
    notify("textDocument/didChange", {{"textDocument", {{"uri", Uri}, {"version", 2}}}, {"contentChanges", {{{"text", clean}}}}});
    server.publishPending();
    EXPECT_EQ(published(), std::vector<std::string>{});
    json actions = request("textDocument/codeAction", {{"textDocument", {{"uri", Uri}}}})["result"];
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(actions[0]["title"], "Convert to as85");
    std::string converted = actions[0]["edit"]["changes"][Uri][0]["newText"];
    EXPECT_NE(converted.find(". = 100H"), std::string::npos) << converted;

    // In this dialect ORG and END are no statements: taken as byte data,
    // they are undefined names.
    notify("workspace/didChangeConfiguration", {{"settings", {{"as85", {{"dialect", "as85"}}}}}});
    server.publishPending();
    std::vector<std::string> found = published();
    EXPECT_NE(std::find(found.begin(), found.end(), "4:U"), found.end());
}

TEST_F(ServerTest, AnIntelStyleSourceOffersTheConversion) {
    initialize();
    open("        ORG 100H\nSTART:  MVI A,5\n        JMP START\n        END\n");
    server.publishPending();
    std::vector<std::string> found = published();
    EXPECT_NE(std::find(found.begin(), found.end(), "0:note"), found.end());
    json actions = request("textDocument/codeAction", {{"textDocument", {{"uri", Uri}}}})["result"];
    ASSERT_EQ(actions.size(), 1U);
    open("  NOP\n  .END\n");
    EXPECT_EQ(request("textDocument/codeAction", {{"textDocument", {{"uri", Uri}}}})["result"], json::array());
}

TEST_F(ServerTest, AnswersPerTheProtocolWhateverComes) {
    EXPECT_EQ(request("textDocument/hover", at(0, 0))["error"]["code"], -32002);  // before initialize
    open("  NOP\n");  // dropped: the server knows no document until initialized
    EXPECT_EQ(sent.size(), 1U);
    initialize();
    EXPECT_EQ(request("textDocument/hover", at(0, 2))["error"]["code"], -32602);
    EXPECT_EQ(request("workspace/symbol")["error"]["code"], -32601);
    EXPECT_EQ(request("textDocument/hover", {{"textDocument", {{"uri", Uri}}}})["error"]["code"], -32602);  // no open document
    open("  NOP\n");
    EXPECT_EQ(request("textDocument/hover", {{"textDocument", {{"uri", Uri}}}})["error"]["code"], -32602);  // no position
    const struct {
        const char* body;
        int code;
    } broken[] = {
        {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":", -32700},
        {"[1,2]", -32600},
        {"{\"jsonrpc\":\"2.0\",\"id\":7}", -32600},
        {"{\"jsonrpc\":\"2.0\",\"id\":[1],\"method\":\"shutdown\"}", -32600},
    };
    for (const auto& b : broken) {
        server.handle(b.body);
        EXPECT_EQ(sent.back()["error"]["code"], b.code) << b.body;
    }
    const std::size_t before = sent.size();
    server.handle("{\"jsonrpc\":\"2.0\",\"id\":99,\"result\":null}");  // a response: nothing to say
    notify("$/cancelRequest", {{"id", 3}});
    EXPECT_EQ(sent.size(), before);
    EXPECT_TRUE(request("shutdown")["result"].is_null());
    EXPECT_EQ(request("textDocument/hover", at(0, 2))["error"]["code"], -32600);
    EXPECT_FALSE(server.exitRequested());
    notify("exit", json::object());
    EXPECT_TRUE(server.exitRequested());
    EXPECT_EQ(server.exitStatus(), 0);
}

// The whole loop over a stream: a broken header is answered and passed
// over, and a stream that ends inside a message ends the server with 1.
TEST(RunServer, EndsWhenTheClientVanishesMidMessage) {
    std::string input = protocol::frameMessage(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})") +
                        "Content-Length: x\r\n\r\n" +
                        protocol::frameMessage(R"({"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{}})") +
                        "Content-Length: 500\r\n\r\n{\"jsonrpc\":";
    std::istringstream in(input);
    std::ostringstream out;
    EXPECT_EQ(as85lsp::runServer(in, out), 1);
    std::istringstream replies(out.str());
    std::vector<int> ids;
    std::vector<int> codes;
    for (protocol::ReadResult r = protocol::readMessage(replies); r.status == protocol::ReadStatus::Message;
         r = protocol::readMessage(replies)) {
        json reply = json::parse(r.body);
        ids.push_back(reply["id"].is_null() ? 0 : reply["id"].get<int>());
        codes.push_back(reply.contains("error") ? reply["error"]["code"].get<int>() : 0);
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(codes, (std::vector<int>{0, -32700, -32602}));
}

// The reader thread must not touch the output: std::cin comes tied to
// std::cout, and a read that flushes it races the replies being written.
// The input ends without an exit, so that the server waits for its reader
// before it returns: after an exit the reader would be left on this stream,
// which lives only as long as the test.
TEST(RunServer, OnlyTheServingThreadWritesWhenTheInputIsTiedToTheOutput) {
    std::istringstream in(protocol::frameMessage(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})") +
                          protocol::frameMessage(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})"));
    as85test::WriterThreads written;
    std::ostream out(&written);
    in.tie(&out);
    EXPECT_EQ(as85lsp::runServer(in, out), 0);
    EXPECT_EQ(written.threads(), std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_NE(written.str().find(R"("id":2)"), std::string::npos);
}

}  // namespace

namespace {

TEST(Dialects, NamedAsClientsAndTheCommandLineNameThem) {
    using as85lsp::Dialect;
    const struct {
        const char* name;
        std::optional<Dialect> dialect;
    } cases[] = {
        {"as85", Dialect{}},
        {"AUTO", Dialect{}},
        {"intel", Dialect{as85conv::Dialect::Intel}},
        {"Cpm", Dialect{as85conv::Dialect::Cpm}},
        {"m80", Dialect{as85conv::Dialect::M80}},
        {"as", Dialect{as85conv::Dialect::As}},
        {"z80", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(as85lsp::dialectNamed(c.name), c.dialect) << c.name;
}

TEST(CommandLine, OptionsAndRefusals) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* said;  // on standard output, or on standard error for status 2
    } cases[] = {
        {{"--version"}, 0, "as85lsp "},
        {{"--help"}, 0, "--dialect NAME"},
        {{"--dialect", "z80"}, 2, "unknown dialect 'z80'"},
        {{"--dialect"}, 2, "--dialect needs a value"},
        {{"prog.asm"}, 2, "takes no operands"},
        {{"--stdio", "--dialect", "intel"}, 1, "\"result\""},  // served until the input ended
    };
    for (const auto& c : cases) {
        std::istringstream in(protocol::frameMessage(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"));
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(as85lsp::run(c.args, in, out, err), c.status) << c.args[0];
        EXPECT_NE((c.status == 2 ? err : out).str().find(c.said), std::string::npos) << out.str() << err.str();
    }
}

}  // namespace
