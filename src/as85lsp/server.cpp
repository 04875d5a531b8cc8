/*
 * Speaks the Language Server Protocol through a Server that keeps the open documents by URI.
 * runServer starts a reader thread that frames incoming messages into a shared Inbox. The main
 * loop passes each message to Server::handle, which checks the JSON-RPC envelope and dispatches
 * requests and notifications through Impl. Edits only mark a document stale. Analysis happens in
 * refresh, either when a request needs that document or when the loop has waited the debounce time
 * with no new message, and each refresh publishes diagnostics. initialize must come first, and
 * after shutdown every request is refused.
 */
#include "as85lsp/server.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "as85conv/convert.h"
#include "protocol/framing.h"
#include "sim/descriptions.h"

namespace as85lsp {

using nlohmann::json;

namespace {

// JSON-RPC's and the protocol's error codes.
constexpr int ParseError = -32700;
constexpr int InvalidRequest = -32600;
constexpr int MethodNotFound = -32601;
constexpr int InvalidParams = -32602;
constexpr int ServerNotInitialized = -32002;
// Used for rename refusals, so the client shows the refusal's reason.
constexpr int RequestFailed = -32803;

// The semantic token legend: the index of each type is its code.
const std::vector<std::string> TokenTypes = {"keyword", "macro",  "function", "variable",
                                             "number",  "string", "comment",  "parameter"};
// The order must match TokenTypes, because the value sent is the index into that legend.
enum TokenType { Keyword, Macro, Function, Variable, Number, String, CommentType, Parameter };
// Bit 0 of the modifier mask, the first entry of the legend's tokenModifiers.
constexpr unsigned DeclarationModifier = 1;
constexpr int IncrementalSync = 2;  // TextDocumentSyncKind
constexpr int DeprecatedTag = 1;    // CompletionItemTag

// A request the client gave up on, or params that do not fit.
struct Failure {
    int code;
    std::string message;
};

std::string lastPathPart(const std::string& uri) {
    // Everything after the last '/', or the whole URI when there is none. Used only for messages
    // and the assembler's file name.
    std::size_t slash = uri.find_last_of('/');
    return slash == std::string::npos ? uri : uri.substr(slash + 1);
}

json range(const std::vector<std::string_view>& lines, std::size_t line, std::size_t begin, std::size_t end) {
    // Columns arrive as bytes and leave in UTF-16 units, as the protocol counts them. A line past
    // the text is treated as empty, so both ends become 0.
    std::string_view text = line < lines.size() ? lines[line] : std::string_view();
    return {{"start", {{"line", line}, {"character", utf16Column(text, begin)}}},
            {"end", {{"line", line}, {"character", utf16Column(text, end)}}}};
}

// A text cut inside a character of several bytes (the assembler's columns
// are bytes) goes out with U+FFFD in its place rather than not at all.
std::string serialized(const json& message) {
    // Compact output, with invalid UTF-8 replaced rather than thrown as an exception.
    return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

json tokenRange(const std::vector<std::string_view>& lines, const Token& token) {
    return range(lines, token.line, token.begin, token.end);
}

json wholeLine(const std::vector<std::string_view>& lines, std::size_t line) {
    return range(lines, line, 0, line < lines.size() ? lines[line].size() : 0);
}

}  // namespace

struct Server::Impl {
    // The document a request names, assembled if it changed since.
    static Document& document(Server& s, const json& params) {
        const std::string uri = params.at("textDocument").at("uri").get<std::string>();
        auto found = s.documents_.find(uri);
        // An unknown URI fails the request with InvalidParams.
        if (found == s.documents_.end()) throw Failure{InvalidParams, "no open document " + uri};
        // Refreshing here can publish diagnostics ahead of the reply to the request that asked for
        // the document.
        refresh(s, uri, found->second);
        return found->second;
    }

    static void refresh(Server& s, const std::string& uri, Document& doc) {
        if (!doc.stale) return;
        // The dialect is chosen per document from its languageId, so one server can hold documents
        // in several dialects.
        doc.analysis = std::make_shared<const Analysis>(
            analyze(doc.text, dialectOfLanguage(doc.languageId, s.dialect_), doc.fileName, s.model_));
        doc.stale = false;
        publish(s, uri, doc);
    }

    static void publish(Server& s, const std::string& uri, const Document& doc) {
        std::vector<std::string_view> lines = editorLines(doc.text);
        json diagnostics = json::array();
        for (const Diagnostic& d : doc.analysis->diagnostics) {
            // Begin and end are clamped to the line's length. The default end (npos) becomes the
            // end of the line, and a line past the text becomes an empty range.
            const std::size_t length = d.line < lines.size() ? lines[d.line].size() : 0;
            json item = {{"range", range(lines, d.line, std::min(d.begin, length), std::min(d.end, length))},
                         {"severity", static_cast<int>(d.severity)},
                         {"source", "as85"},
                         {"message", d.code.empty() ? d.message : d.code + ": " + d.message}};
            if (!d.code.empty()) item["code"] = d.code;
            diagnostics.push_back(item);
        }
        notify(s, "textDocument/publishDiagnostics",
               {{"uri", uri}, {"version", doc.version}, {"diagnostics", diagnostics}});
    }

    static void notify(Server& s, const std::string& method, const json& params) {
        s.send(serialized({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}));
    }

    static void reply(Server& s, const json& id, const json& result) {
        s.send(serialized({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}));
    }

    static void replyError(Server& s, const json& id, int code, const std::string& message) {
        s.send(serialized({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}));
    }

    // The token under the request's position, with the document's lines.
    struct Place {
        const Document* doc;
        std::vector<std::string_view> lines;
        std::optional<std::size_t> token;
    };

    static Place place(Server& s, const json& params) {
        Document& doc = document(s, params);
        Place at{&doc, editorLines(doc.text), std::nullopt};
        const auto line = params.at("position").at("line").get<std::size_t>();
        const auto character = params.at("position").at("character").get<std::size_t>();
        // The client's UTF-16 character is turned into a byte column before the search. A line
        // past the text gives no token.
        if (line < at.lines.size()) at.token = tokenAt(doc.analysis->tokens, line, byteColumn(at.lines[line], character));
        return at;
    }

    static const Token* nameAt(const Place& at) {
        if (!at.token) return nullptr;
        const Token& token = at.doc->analysis->tokens[*at.token];
        // The location counter "." is a Name token but takes no part in definition, references or
        // rename.
        return token.kind == TokenKind::Name && token.text != "." ? &token : nullptr;
    }

    static json locations(const Place& at, const std::string& uri, const std::vector<const Token*>& tokens) {
        json result = json::array();
        std::transform(tokens.begin(), tokens.end(), std::back_inserter(result), [&](const Token* token) {
            return json{{"uri", uri}, {"range", tokenRange(at.lines, *token)}};
        });
        return result;
    }

    // The settings as the client gives them, on their own or under "as85":
    // dialect, and cpu (8085 or 8080, a string or a number). A value the
    // server does not know leaves its setting as it was.
    static void applySettings(Server& s, const json& settings) {
        const json* holder = &settings;
        // settings is const, and reading "as85" through operator[] is only done after contains has
        // confirmed the key.
        if (settings.is_object() && settings.contains("as85")) holder = &settings["as85"];
        if (!holder->is_object()) return;
        Dialect dialect = s.dialect_;
        if (holder->contains("dialect") && (*holder)["dialect"].is_string()) {
            // An unknown dialect name keeps the current dialect rather than failing.
            dialect = dialectNamed((*holder)["dialect"].get<std::string>()).value_or(dialect);
        }
        sim::Model model = s.model_;
        if (holder->contains("cpu")) {
            const json& cpu = (*holder)["cpu"];
            // A number is read through its JSON text, so 8080 and "8080" both select the 8080.
            // Signed or fractional numbers match nothing.
            const std::string named = cpu.is_string() ? cpu.get<std::string>() : cpu.is_number_unsigned() ? cpu.dump() : "";
            if (named == "8085") model = sim::Model::I8085;
            if (named == "8080") model = sim::Model::I8080;
        }
        // Unchanged settings leave every document's analysis alone.
        if (dialect == s.dialect_ && model == s.model_) return;
        s.dialect_ = dialect;
        s.model_ = model;
        // Every document is re-analysed at the next request for it or after the debounce wait,
        // under the new dialect or model.
        for (auto& [uri, doc] : s.documents_) doc.stale = true;
    }

    static json initializeResult() {
        return {{"capabilities",
                 {{"textDocumentSync", {{"openClose", true}, {"change", IncrementalSync}}},
                  {"hoverProvider", true},
                  {"definitionProvider", true},
                  {"referencesProvider", true},
                  {"renameProvider", {{"prepareProvider", true}}},
                  {"documentSymbolProvider", true},
                  {"completionProvider", {{"triggerCharacters", {"."}}}},
                  {"semanticTokensProvider", {{"legend", {{"tokenTypes", TokenTypes}, {"tokenModifiers", {"declaration"}}}},
                                              {"full", true}}},
                  {"foldingRangeProvider", true},
                  {"codeActionProvider", {{"codeActionKinds", {"refactor.rewrite"}}}}}},
                {"serverInfo", {{"name", "as85lsp"}, {"version", AS85LSP_VERSION}}}};
    }

    static json hover(Server& s, const json& params) {
        Place at = place(s, params);
        // A JSON null result means no hover; the same holds when hoverText has nothing to say.
        if (!at.token) return nullptr;
        const Token& token = at.doc->analysis->tokens[*at.token];
        std::string text = hoverText(*at.doc->analysis, at.lines, token, s.model_);
        if (text.empty()) return nullptr;
        return {{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", tokenRange(at.lines, token)}};
    }

    static json definition(Server& s, const json& params) {
        Place at = place(s, params);
        const Token* name = nameAt(at);
        if (name == nullptr) return nullptr;
        // The URI has already been checked by place through document, so plain indexing finds it.
        return locations(at, params["textDocument"]["uri"], definitionsOf(*at.doc->analysis, nameKey(name->text)));
    }

    static json references(Server& s, const json& params) {
        Place at = place(s, params);
        const Token* name = nameAt(at);
        if (name == nullptr) return nullptr;
        std::vector<const Token*> found = occurrencesOf(*at.doc->analysis, nameKey(name->text));
        // Without includeDeclaration, or with it false, labels and assignments are left out and
        // only uses remain.
        bool withDeclaration = params.contains("context") && params["context"].value("includeDeclaration", false);
        if (!withDeclaration) {
            found.erase(std::remove_if(found.begin(), found.end(), [](const Token* t) { return t->role != NameRole::Use; }),
                        found.end());
        }
        return locations(at, params["textDocument"]["uri"], found);
    }

    static json prepareRename(Server& s, const json& params) {
        Place at = place(s, params);
        const Token* name = nameAt(at);
        if (name == nullptr) return nullptr;
        // The range and current spelling of the name under the cursor; null elsewhere lets the
        // client refuse the rename itself.
        return {{"range", tokenRange(at.lines, *name)}, {"placeholder", name->text}};
    }

    static json rename(Server& s, const json& params) {
        Place at = place(s, params);
        const Token* name = nameAt(at);
        // Thrown, not returned, so handle answers with RequestFailed and the message.
        if (name == nullptr) throw Failure{RequestFailed, "there is no name here to rename"};
        const std::string newName = params.at("newName").get<std::string>();
        const std::string key = nameKey(name->text);
        std::string refusal = renameRefusal(*at.doc->analysis, key, newName);
        if (!refusal.empty()) throw Failure{RequestFailed, refusal};
        json edits = json::array();
        // Definitions and uses alike are rewritten, each to newName exactly as the user typed it.
        const std::vector<const Token*> occurrences = occurrencesOf(*at.doc->analysis, key);
        std::transform(occurrences.begin(), occurrences.end(), std::back_inserter(edits), [&](const Token* token) {
            return json{{"range", tokenRange(at.lines, *token)}, {"newText", newName}};
        });
        return {{"changes", {{params["textDocument"]["uri"].get<std::string>(), edits}}}};
    }

    static json documentSymbols(Server& s, const json& params) {
        const Document& doc = document(s, params);
        std::vector<std::string_view> lines = editorLines(doc.text);
        json result = json::array();
        for (const Token& token : doc.analysis->tokens) {
            // Each defining token is a symbol of its own, so a name defined twice appears twice.
            if (token.kind != TokenKind::Name || token.role == NameRole::Use || token.text == ".") continue;
            json symbol = {{"name", token.text},
                           {"kind", token.role == NameRole::Label ? 12 : 14},  // Function, Constant
                           {"range", wholeLine(lines, token.line)},
                           {"selectionRange", tokenRange(lines, token)}};
            auto value = doc.analysis->names.find(nameKey(token.text));
            // The detail shows the assembler's value in listing form, and only when the symbol
            // table gave the name a value.
            if (value != doc.analysis->names.end() && value->second.value) symbol["detail"] = hexWord(*value->second.value);
            result.push_back(symbol);
        }
        return result;
    }

    static json completion(Server& s, const json& params) {
        const Document& doc = document(s, params);
        json items = json::array();
        std::size_t count = 0;
        // count is set by the call and reused below for the directives.
        const sim::MnemonicDescription* mnemonics = sim::mnemonicDescriptions(count);
        for (std::size_t i = 0; i < count; ++i) {
            json item = {{"label", mnemonics[i].mnemonic},
                         {"kind", 14},
                         {"detail", mnemonics[i].summary},
                         {"documentation", {{"kind", "markdown"}, {"value", sim::describeWord(mnemonics[i].mnemonic, s.model_)}}}};
            // Shown struck through: the chosen processor has no such instruction.
            if (s.model_ == sim::Model::I8080 && !sim::missingOn8080(mnemonics[i].mnemonic).empty()) item["tags"] = {DeprecatedTag};
            items.push_back(item);
        }
        const sim::DirectiveDescription* directives = sim::directiveDescriptions(count);
        for (std::size_t i = 0; i < count; ++i) {
            items.push_back({{"label", directives[i].name}, {"kind", 14}, {"detail", directives[i].summary}});
        }
        std::set<std::string> seen;
        for (const Token& token : doc.analysis->tokens) {
            if (token.kind != TokenKind::Name || token.role == NameRole::Use || token.text == ".") continue;
            // One item per nameKey, spelled as in its first defining token.
            if (!seen.insert(nameKey(token.text)).second) continue;
            // Completion kinds 3 (Function) for labels and 6 (Variable) for other definitions.
            items.push_back({{"label", token.text}, {"kind", token.role == NameRole::Label ? 3 : 6}});
        }
        return {{"isIncomplete", false}, {"items", items}};
    }

    static json semanticTokens(Server& s, const json& params) {
        Document& doc = document(s, params);
        std::vector<std::string_view> lines = editorLines(doc.text);
        json data = json::array();
        std::size_t lastLine = 0;
        std::size_t lastStart = 0;
        for (const Token& token : doc.analysis->tokens) {
            int type = -1;
            unsigned modifiers = 0;
            switch (token.kind) {
            case TokenKind::Mnemonic: type = Keyword; break;
            case TokenKind::Directive: type = Macro; break;
            case TokenKind::Register: type = Parameter; break;
            case TokenKind::Number:
            case TokenKind::Character: type = Number; break;
            case TokenKind::Text: type = String; break;
            case TokenKind::Comment: type = CommentType; break;
            case TokenKind::Name: {
                auto value = doc.analysis->names.find(nameKey(token.text));
                // A use also shows as a label when the table gives the name a value that was not
                // assigned.
                bool label = token.role == NameRole::Label ||
                             (value != doc.analysis->names.end() && value->second.value && !value->second.assigned);
                type = label ? Function : Variable;
                if (token.role != NameRole::Use) modifiers = DeclarationModifier;
                break;
            }
            // Punctuation keeps type -1 and is skipped.
            case TokenKind::Punctuation: break;
            }
            if (type < 0) continue;
            std::string_view line = lines[token.line];
            std::size_t start = utf16Column(line, token.begin);
            std::size_t length = utf16Column(line, token.end) - start;
            data.push_back(token.line - lastLine);
            data.push_back(token.line == lastLine ? start - lastStart : start);
            data.push_back(length);
            data.push_back(type);
            data.push_back(modifiers);
            lastLine = token.line;
            lastStart = start;
        }
        return {{"data", data}};
    }

    static json foldingRanges(Server& s, const json& params) {
        Document& doc = document(s, params);
        json result = json::array();
        for (auto [first, last] : commentBlocks(editorLines(doc.text))) {
            // Only runs of whole-line comments fold; code has no folding ranges.
            result.push_back({{"startLine", first}, {"endLine", last}, {"kind", "comment"}});
        }
        return result;
    }

    // "Convert to as85" for a source in the Intel style, when the converter
    // converts all of it: the whole text replaced, on the user's click.
    static json codeActions(Server& s, const json& params) {
        Document& doc = document(s, params);
        json result = json::array();
        const Dialect dialect = dialectOfLanguage(doc.languageId, s.dialect_);
        // Offered only in a converted dialect, or in as85 when the assembler marked the source
        // Intel-style.
        if (!dialect.converted && !doc.analysis->intelStyle) return result;
        // For an as85 document marked Intel-style, the Intel converter is tried.
        as85conv::Conversion conversion = as85conv::convert(doc.text, dialect.converted.value_or(as85conv::Dialect::Intel));
        // Nothing is offered when the converter refuses any line; the conversion is all or
        // nothing.
        if (!conversion.refused.empty()) return result;
        std::vector<std::string_view> lines = editorLines(doc.text);
        json whole = {{"start", {{"line", 0}, {"character", 0}}},
                      {"end", {{"line", lines.size() - 1}, {"character", utf16Column(lines.back(), lines.back().size())}}}};
        const std::string uri = params["textDocument"]["uri"];
        result.push_back({{"title", "Convert to as85"},
                          {"kind", "refactor.rewrite"},
                          {"edit", {{"changes", {{uri, {{{"range", whole}, {"newText", conversion.text}}}}}}}}});
        return result;
    }

    static void didOpen(Server& s, const json& params) {
        const json& item = params.at("textDocument");
        const std::string uri = item.at("uri").get<std::string>();
        // Read whole before anything is kept: a field of the wrong type
        // leaves no document half opened.
        Document opened;
        opened.text = item.at("text").get<std::string>();
        // A missing version reads as 0.
        opened.version = item.value("version", 0LL);
        opened.fileName = lastPathPart(uri);
        opened.languageId = item.value("languageId", std::string());
        // Opening a URI that is already open replaces its document outright.
        s.documents_[uri] = std::move(opened);
    }

    static Position position(const json& at) {
        const json& line = at.at("line");
        const json& character = at.at("character");
        if (!line.is_number_unsigned() || !character.is_number_unsigned()) {
            // Negative or fractional numbers are refused here, before replaceRange sees them.
            throw Failure{InvalidParams, "a position's line and character are counts from 0"};
        }
        return {line.get<std::size_t>(), character.get<std::size_t>()};
    }

    // Each change applies to the text the one before it left: a range
    // replaced, or, without a range, the whole text. A change that cannot be
    // read leaves the document as it was, every change of the message
    // undone, and the user is told: the client's text and ours now differ.
    static void didChange(Server& s, const json& params) {
        const std::string uri = params.at("textDocument").at("uri").get<std::string>();
        auto found = s.documents_.find(uri);
        if (found == s.documents_.end()) return;
        Document& doc = found->second;
        try {
            const json& item = params.at("textDocument");
            const bool versioned = item.contains("version") && item["version"].is_number_integer();
            // A missing or non-integer version keeps the document's old version.
            const long long newVersion = versioned ? item["version"].get<long long>() : doc.version;
            // Edits apply to a copy, so a failure partway through leaves doc.text and its version
            // untouched.
            std::string text = doc.text;
            for (const json& change : params.at("contentChanges")) {
                const std::string& newText = change.at("text").get_ref<const std::string&>();
                if (!change.contains("range")) {
                    text = newText;
                    continue;
                }
                const json& range = change.at("range");
                replaceRange(text, position(range.at("start")), position(range.at("end")), newText);
            }
            doc.text = std::move(text);
            doc.version = newVersion;
            // Only marked stale: analysis waits for the debounce or for the next request on this
            // document.
            doc.stale = true;
        } catch (const Failure& failure) {
            // The document stays unchanged and not stale, and the user is told through
            // showMessage; nothing is replied because this is a notification.
            refusedChange(s, doc, failure.message);
        } catch (const json::exception& wrong) {
            refusedChange(s, doc, wrong.what());
        }
    }

    static void refusedChange(Server& s, const Document& doc, const std::string& why) {
        notify(s, "window/showMessage",
               {{"type", 1},
                {"message", "as85lsp could not apply a change to " + doc.fileName + " (" + why +
                                "): its errors are shown for the text before it until the file is closed and opened again"}});
    }

    static void didClose(Server& s, const json& params) {
        const std::string uri = params.at("textDocument").at("uri").get<std::string>();
        // Diagnostics are cleared only when a document was actually open at that URI.
        if (s.documents_.erase(uri) != 0) notify(s, "textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
    }

    using Handler = json (*)(Server&, const json&);

    static Handler requestHandler(const std::string& method) {
        // Built once on first use; methods absent from it get MethodNotFound.
        static const std::map<std::string, Handler> handlers = {
            {"textDocument/hover", hover},
            {"textDocument/definition", definition},
            {"textDocument/references", references},
            {"textDocument/prepareRename", prepareRename},
            {"textDocument/rename", rename},
            {"textDocument/documentSymbol", documentSymbols},
            {"textDocument/completion", completion},
            {"textDocument/semanticTokens/full", semanticTokens},
            {"textDocument/foldingRange", foldingRanges},
            {"textDocument/codeAction", codeActions},
        };
        auto found = handlers.find(method);
        return found == handlers.end() ? nullptr : found->second;
    }

    static void request(Server& s, const json& id, const std::string& method, const json& params) {
        if (method == "initialize") {
            // initialize is answered, and its initializationOptions applied, each time it comes.
            if (params.is_object() && params.contains("initializationOptions")) applySettings(s, params["initializationOptions"]);
            s.initialized_ = true;
            reply(s, id, initializeResult());
            return;
        }
        if (!s.initialized_) return replyError(s, id, ServerNotInitialized, "initialize comes first");
        // After shutdown every request, a second shutdown included, gets InvalidRequest.
        if (s.shutdown_) return replyError(s, id, InvalidRequest, "the server is shutting down");
        if (method == "shutdown") {
            s.shutdown_ = true;
            reply(s, id, nullptr);
            return;
        }
        Handler handler = requestHandler(method);
        if (handler == nullptr) return replyError(s, id, MethodNotFound, "unknown method " + method);
        // The handler's result, null included, is the reply's result.
        reply(s, id, handler(s, params));
    }

    static void notification(Server& s, const std::string& method, const json& params) {
        if (method == "exit") {
            // exit is taken before the initialization check, so it ends the server at any time.
            s.exit_ = true;
            return;
        }
        if (!s.initialized_) return;  // dropped, as the protocol asks
        if (method == "textDocument/didOpen") didOpen(s, params);
        else if (method == "textDocument/didChange") didChange(s, params);
        else if (method == "textDocument/didClose") didClose(s, params);
        else if (method == "workspace/didChangeConfiguration" && params.is_object() && params.contains("settings")) applySettings(s, params["settings"]);
        // Any other notification, $/cancelRequest among them, needs nothing.
    }
};

Server::Server(std::function<bool(const std::string&)> send, Dialect dialect)
    : send_(std::move(send)), dialect_(dialect) {}

void Server::send(const std::string& body) {
    // After the first failed write, gone_ stays set and later bodies are dropped; clientGone then
    // ends the main loop.
    if (!gone_ && !send_(body)) gone_ = true;
}

void Server::handleUnreadable(const std::string& why) {
    // A frame that could not be read gets a parse error with a null id, since its id is unknown.
    Impl::replyError(*this, nullptr, ParseError, why);
}

void Server::handle(const std::string& body) {
    // Parsing without exceptions lets bad JSON get an error reply instead of an exception.
    json message = json::parse(body, nullptr, false);
    if (message.is_discarded()) return Impl::replyError(*this, nullptr, ParseError, "the message is not JSON");
    if (!message.is_object()) return Impl::replyError(*this, nullptr, InvalidRequest, "a message is a JSON object");
    // Only an integer or string id makes a request. An id of another type is refused below, once
    // the method is known to be present.
    const bool hasId = message.contains("id") && (message["id"].is_number_integer() || message["id"].is_string());
    if (!message.contains("method") || !message["method"].is_string()) {
        // A response to a request of ours (we send none) needs no answer.
        if (!message.contains("result") && !message.contains("error")) {
            Impl::replyError(*this, hasId ? message["id"] : json(nullptr), InvalidRequest, "a request names its method");
        }
        return;
    }
    const std::string method = message["method"].get<std::string>();
    // Missing params are read as an empty object, so handlers' at() calls fail with a JSON
    // exception.
    const json params = message.contains("params") ? message["params"] : json::object();
    if (message.contains("id") && !hasId) return Impl::replyError(*this, nullptr, InvalidRequest, "an id is a number or a string");
    try {
        if (hasId) Impl::request(*this, message["id"], method, params);
        else Impl::notification(*this, method, params);
    } catch (const Failure& failure) {
        if (hasId) Impl::replyError(*this, message["id"], failure.code, failure.message);
    } catch (const json::exception& wrong) {
        // Missing or mistyped fields reach here as JSON exceptions. A request answers them with
        // InvalidParams, while a notification drops them, except didChange, which catches its own.
        if (hasId) Impl::replyError(*this, message["id"], InvalidParams, wrong.what());
    }
}

bool Server::hasPending() const {
    // True while any open document has an edit not yet analysed; it makes the main loop wait with
    // a timeout.
    return std::any_of(documents_.begin(), documents_.end(), [](const auto& entry) { return entry.second.stale; });
}

void Server::publishPending() {
    for (auto& [uri, doc] : documents_) Impl::refresh(*this, uri, doc);
}

namespace {

// Messages read by the reader thread, for the thread that handles them.
struct Inbox {
    // The reader thread pushes under this mutex, and the main loop pops under it.
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<protocol::ReadResult> messages;
    // Set once the reader sees end of stream. Messages queued before it are still handled first.
    bool ended = false;
};

}  // namespace

int runServer(std::istream& in, std::ostream& out, Dialect dialect, std::chrono::milliseconds debounce) {
    // Standard input comes tied to standard output: every read would flush
    // the output from the reader's thread, racing the replies written here.
    in.tie(nullptr);
    auto inbox = std::make_shared<Inbox>();
    // The inbox is shared by pointer, so a detached reader still holds it after runServer returns;
    // in is captured by reference.
    std::thread reader([inbox, &in] {
        for (;;) {
            protocol::ReadResult read = protocol::readMessage(in);
            // The lock is taken only after the read returns, so a blocking read never holds up the
            // main loop.
            std::lock_guard<std::mutex> lock(inbox->mutex);
            if (read.status == protocol::ReadStatus::EndOfStream) {
                inbox->ended = true;
                inbox->arrived.notify_one();
                return;
            }
            inbox->messages.push_back(std::move(read));
            inbox->arrived.notify_one();
        }
    });

    // writeMessage's result decides whether the client is still there.
    Server server([&out](const std::string& body) { return protocol::writeMessage(out, body); }, dialect);
    bool ended = false;
    while (!server.exitRequested() && !server.clientGone()) {
        std::optional<protocol::ReadResult> next;
        {
            std::unique_lock<std::mutex> lock(inbox->mutex);
            auto ready = [&inbox] { return !inbox->messages.empty() || inbox->ended; };
            // A burst of changes is assembled once, after the last of it.
            if (server.hasPending()) {
                // With edits pending, the wait lasts at most debounce. Each message that arrives
                // restarts it, so a burst is analysed once, after it ends.
                inbox->arrived.wait_for(lock, debounce, ready);
            } else {
                inbox->arrived.wait(lock, ready);
            }
            // Queued messages are taken before the end of input is acted on, so nothing read is
            // lost.
            if (!inbox->messages.empty()) {
                next = std::move(inbox->messages.front());
                inbox->messages.pop_front();
            } else if (inbox->ended) {
                ended = true;
            }
        }
        if (next) {
            if (next->status == protocol::ReadStatus::Message) server.handle(next->body);
            else server.handleUnreadable(next->error);
        } else if (ended) {
            break;
        } else {
            // Reached only when the debounce ran out with no message: every stale document is
            // analysed and published.
            server.publishPending();
        }
    }
    // The reader may be waiting on a client that keeps its end open; it
    // holds nothing of ours but the inbox it shares.
    if (ended) reader.join();
    else reader.detach();
    return server.exitStatus();
}

}  // namespace as85lsp
