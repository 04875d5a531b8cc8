// libFuzzer entry for the language server: the input is what a client
// writes on as85lsp's standard input, read by the one framing reader and
// handled a message at a time, with the changed documents assembled and
// their diagnostics published after each, as after a pause in typing.
// Rules: no crash; every message the server sends is JSON-RPC 2.0, a
// notification with its method and no id, or a response with an id and
// exactly one of result and error (an error with a numeric code and a
// message); a request with a usable id is answered exactly once, with that
// id, and a notification never; every range starts before it ends; after
// exit nothing more is read.
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "as85lsp/server.h"
#include "invariants.h"
#include "protocol/framing.h"

namespace {

using nlohmann::json;

constexpr const char* Target = "lsp";

[[noreturn]] void broken(const std::string& what, const json& message) {
    as85fuzz::fail(Target, what + " in " + message.dump(-1, ' ', false, json::error_handler_t::replace).substr(0, 400));
}

bool isPosition(const json& at) {
    return at.is_object() && at.contains("line") && at.contains("character") && at["line"].is_number_unsigned() &&
           at["character"].is_number_unsigned();
}

// Every range anywhere in the message: start and end are positions, the
// start not after the end.
void checkRanges(const json& value, const json& message) {
    if (value.is_object() && value.contains("start") && value.contains("end") && isPosition(value["start"])) {
        const json& start = value["start"];
        const json& end = value["end"];
        if (!isPosition(end)) broken("a range whose end is no position", message);
        const auto startAt = std::pair(start["line"].get<std::uint64_t>(), start["character"].get<std::uint64_t>());
        const auto endAt = std::pair(end["line"].get<std::uint64_t>(), end["character"].get<std::uint64_t>());
        if (endAt < startAt) broken("a range that ends before it starts", message);
    }
    if (value.is_structured()) {
        for (const json& item : value) checkRanges(item, message);
    }
}

// One message from the server; true for a response.
bool checkSent(const json& message) {
    if (!message.is_object() || message.value("jsonrpc", "") != "2.0") broken("no JSON-RPC 2.0 object", message);
    checkRanges(message, message);
    if (message.contains("method")) {
        if (!message["method"].is_string() || message.contains("id")) broken("a notification with an id or no method name", message);
        return false;
    }
    if (!message.contains("id")) broken("neither a notification nor a response", message);
    const json& id = message["id"];
    if (!id.is_null() && !id.is_number_integer() && !id.is_string()) broken("a response's id of another type", message);
    if (message.contains("result") == message.contains("error")) broken("a response without exactly one of result and error", message);
    if (message.contains("error")) {
        const json& error = message["error"];
        if (!error.is_object() || !error.contains("code") || !error["code"].is_number_integer() || !error.contains("message") ||
            !error["message"].is_string()) {
            broken("an error without a numeric code and a message", message);
        }
    }
    return true;
}

// What the client's message asks of the server: the id of a request to be
// answered once, no answer for a notification, at most one for the rest.
enum class Asks { Answer, Nothing, AtMostOne };

Asks asks(const std::string& body, json& id) {
    const json message = json::parse(body, nullptr, false);
    if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) return Asks::AtMostOne;
    if (!message.contains("id")) return Asks::Nothing;
    id = message["id"];
    return id.is_number_integer() || id.is_string() ? Asks::Answer : Asks::AtMostOne;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t MaxInput = 16384;
    constexpr int MaxMessages = 64;
    if (size > MaxInput) return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<json> sent;
    as85lsp::Server server([&sent](const std::string& body) {
        json message = json::parse(body, nullptr, false);
        if (message.is_discarded()) as85fuzz::fail(Target, "a message that is not JSON: " + body.substr(0, 400));
        sent.push_back(std::move(message));
        return true;
    });
    for (int n = 0; n < MaxMessages && !server.exitRequested(); ++n) {
        const protocol::ReadResult read = protocol::readMessage(in, MaxInput);
        if (read.status == protocol::ReadStatus::EndOfStream) break;
        std::size_t from = sent.size();
        json id;
        Asks asked = Asks::AtMostOne;
        if (read.status == protocol::ReadStatus::Message) {
            asked = asks(read.body, id);
            server.handle(read.body);
        } else {
            server.handleUnreadable(read.error);
        }
        std::vector<const json*> responses;
        for (std::size_t i = from; i < sent.size(); ++i) {
            if (checkSent(sent[i])) responses.push_back(&sent[i]);
        }
        if (asked == Asks::Answer && (responses.size() != 1 || (*responses.front())["id"] != id)) {
            broken(std::to_string(responses.size()) + " responses to the request " + id.dump(), sent.empty() ? json() : sent.back());
        }
        if (asked == Asks::Nothing && !responses.empty()) broken("a response to a notification", *responses.front());
        if (responses.size() > 1) broken("two responses to one message", *responses.back());

        if (server.exitRequested()) break;
        from = sent.size();
        server.publishPending();
        for (std::size_t i = from; i < sent.size(); ++i) {
            if (checkSent(sent[i])) broken("a response with no request", sent[i]);
        }
    }
    return 0;
}
