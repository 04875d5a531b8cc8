// libFuzzer entry for the debug adapter: the input is what a client writes
// on as85sim --dap's standard input, read by the one framing reader and
// served on the fuzzer's own thread, with two slices of a run between two
// messages. A launch runs one of two fixtures, the small program's listing
// or its source (named @SOURCE@; @LISTING@ names the listing, in a launch
// and anywhere else), whatever path it gives: an input must not make the
// adapter read the machine's files or devices.
// Rules: no crash; every message sent is JSON with seq counting from 1 and
// a type, response or event; each message read gets exactly one response,
// in order, with request_seq a number, the request's seq and command or 0
// for a request refused as unreadable, and a failed response says why; the responses stop early only after a
// disconnect; exited and terminated come at most once each, exited first;
// the status is one the command line gives.
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "as85sim/command_line.h"
#include "as85sim/debug_adapter.h"
#include "invariants.h"
#include "protocol/framing.h"

namespace {

using nlohmann::json;

constexpr const char* Target = "dap";

[[noreturn]] void broken(const std::string& what, const json& message) {
    as85fuzz::fail(Target, what + " in " + message.dump(-1, ' ', false, json::error_handler_t::replace).substr(0, 400));
}

const std::string& listingFixture() { return as85fuzz::smallProgramListing(); }

// The source the listing was made from, beside it.
const std::string& sourceFixture() {
    static const std::string path = (std::filesystem::path(listingFixture()).parent_path() / "F.ASM").string();
    return path;
}

// A member of an object, or null.
json field(const json& object, const char* key) {
    return object.is_object() && object.contains(key) ? object[key] : json();
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// The body as the adapter gets it: the fixtures' names put in, and the
// program and cwd of a launch, or of the launch a restart gives, made to
// name a fixture.
std::string withFixtures(std::string body) {
    replaceAll(body, "@LISTING@", listingFixture());
    replaceAll(body, "@SOURCE@", sourceFixture());
    json message = json::parse(body, nullptr, false);
    const json command = field(message, "command");
    if ((command != "launch" && command != "restart") || !field(message, "arguments").is_object()) return body;
    json& given = message["arguments"];
    if (command == "restart" && !field(given, "arguments").is_object()) return body;
    json& arguments = command == "launch" ? given : given["arguments"];
    arguments.erase("cwd");
    if (field(arguments, "program") != sourceFixture()) arguments["program"] = listingFixture();
    return message.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t MaxInput = 16384;
    constexpr int MaxMessages = 64;
    constexpr int SlicesBetween = 2;
    if (size > MaxInput) return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<protocol::ReadResult> messages;
    std::vector<json> requests;  // each message as the adapter reads it, or null
    while (messages.size() < MaxMessages) {
        protocol::ReadResult read = protocol::readMessage(in, MaxInput);
        if (read.status == protocol::ReadStatus::EndOfStream) break;
        if (read.status == protocol::ReadStatus::Message) read.body = withFixtures(read.body);
        const json request = read.status == protocol::ReadStatus::Message ? json::parse(read.body, nullptr, false) : json();
        requests.push_back(request.is_object() ? request : json());
        messages.push_back(std::move(read));
    }

    std::ostringstream out;
    const int status = as85sim::serveDebugAdapter(messages, out, SlicesBetween);
    if (status < as85sim::ExitOk || status > as85sim::ExitCycleLimit) broken("exit status " + std::to_string(status), json());

    std::istringstream written(out.str());
    std::size_t responses = 0;
    int exited = 0;
    int terminated = 0;
    json last;
    for (std::int64_t seq = 1;; ++seq) {
        const protocol::ReadResult read = protocol::readMessage(written);
        if (read.status == protocol::ReadStatus::EndOfStream) break;
        if (read.status != protocol::ReadStatus::Message) as85fuzz::fail(Target, "a message badly framed: " + read.error);
        const json message = json::parse(read.body, nullptr, false);
        if (!message.is_object()) as85fuzz::fail(Target, "a message that is no JSON object: " + read.body.substr(0, 400));
        if (field(message, "seq") != seq) broken("seq " + std::to_string(seq) + " expected", message);
        const json type = field(message, "type");
        if (type == "event") {
            if (!message.contains("event") || !message["event"].is_string()) broken("an event without its name", message);
            if (message["event"] == "exited" && (++exited > 1 || terminated > 0)) broken("exited again, or after terminated", message);
            if (message["event"] == "terminated" && ++terminated > 1) broken("terminated twice", message);
            continue;
        }
        if (type != "response") broken("neither a response nor an event", message);
        if (responses >= requests.size()) broken("a response to no message", message);
        const json& request = requests[responses++];
        const json requestSeq = field(message, "request_seq");
        if (!requestSeq.is_number_integer()) broken("a request_seq that is no number", message);
        // A request refused as unreadable is answered with request_seq 0.
        if (requestSeq != 0 && requestSeq != field(request, "seq")) broken("another request's seq", message);
        if (requestSeq != 0 && field(request, "command").is_string() && field(message, "command") != field(request, "command")) {
            broken("another request's command", message);
        }
        if (field(message, "success") == false && !field(message, "message").is_string()) {
            broken("a failed response that does not say why", message);
        }
        last = message;
    }
    const bool disconnected = field(last, "command") == "disconnect" && field(last, "success") == true;
    if (responses < requests.size() && !disconnected) {
        broken(std::to_string(requests.size() - responses) + " messages left without a response", last);
    }
    return 0;
}
