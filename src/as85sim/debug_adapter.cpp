#include "as85sim/debug_adapter.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iterator>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "as85sim/addresses.h"
#include "as85sim/board_run.h"
#include "as85sim/checks.h"
#include "as85sim/command_line.h"
#include "as85sim/debugged_program.h"
#include "as85sim/numbers.h"
#include "as85sim/session.h"
#include "boards/board.h"
#include "boards/board_file.h"
#include "boards/panel.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "protocol/framing.h"
#include "sim/opcodes.h"

namespace as85sim {

namespace {

using Json = nlohmann::json;

// T-states run between two looks at the client's requests: well under a
// millisecond of the host's time, so that pause answers at once.
constexpr std::uint64_t SliceStates = 200'000;
constexpr int ThreadId = 1;  // the processor is the one thread
// Words from SP up looked at for return addresses by the call stack.
constexpr std::uint32_t StackWordsLooked = 64;
constexpr std::size_t LongestInstruction = 3;

// The variables' scopes, by their reference.
// A board's chips are ChipScopes + their place in the board's list.
enum ScopeReference : int { RegistersScope = 1, FlagsScope = 2, MachineScope = 3, BoardScope = 4, ChipScopes = 100 };

// What the editor shows and may set: the registers and pairs as --set and
// --expect name them, the pairs with a memory view at the address they hold.
struct RegisterRow {
    const char* name;
    Quantity kind;
};
constexpr std::array<RegisterRow, 13> Registers = {{
    {"A", Quantity::Register}, {"F", Quantity::Register}, {"B", Quantity::Register}, {"C", Quantity::Register},
    {"D", Quantity::Register}, {"E", Quantity::Register}, {"H", Quantity::Register}, {"L", Quantity::Register},
    {"BC", Quantity::Pair},    {"DE", Quantity::Pair},    {"HL", Quantity::Pair},    {"SP", Quantity::Pair},
    {"PC", Quantity::Pair},
}};
constexpr std::array<const char*, 5> Flags = {"S", "Z", "AC", "P", "CY"};

// The program's ends that may stop as an exception before the session ends.
struct ExceptionFilter {
    const char* filter;
    const char* label;
    const char* description;
};
constexpr std::array<ExceptionFilter, 3> ExceptionFilters = {{
    {"halt", "HLT", "Stop at the HLT that ends the program, before the session ends"},
    {"cycleLimit", "Cycle limit", "Stop when the run reaches maxCycles T-states (a runaway)"},
    {"expectation", "Failed expectation", "Stop when the program ends and an expectation does not hold"},
}};

// A request the adapter refuses; what() is the message the client shows.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A board's console in the debug console: what the program sends is its
// output. Nothing is typed on it.
class BoardConsole : public boards::Console {
public:
    explicit BoardConsole(std::ostream& out) : out_(out) {}
    void put(boards::Byte character) override { out_.put(static_cast<char>(character)); }
    std::optional<boards::Byte> get() override { return std::nullopt; }

private:
    std::ostream& out_;
};

// The requests the reader thread has read, for the thread that serves them.
class Inbox {
public:
    void push(protocol::ReadResult message) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            messages_.push_back(std::move(message));
        }
        ready_.notify_one();
    }
    protocol::ReadResult pop() {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return !messages_.empty(); });
        return take();
    }
    std::optional<protocol::ReadResult> tryPop() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (messages_.empty()) return std::nullopt;
        return take();
    }

private:
    protocol::ReadResult take() {
        protocol::ReadResult message = std::move(messages_.front());
        messages_.pop_front();
        return message;
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<protocol::ReadResult> messages_;
};

std::string base64(const std::vector<std::uint8_t>& bytes) {
    constexpr const char* Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t left = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = static_cast<std::uint32_t>(bytes[at]) << 16;
        if (left > 1) group |= static_cast<std::uint32_t>(bytes[at + 1]) << 8;
        if (left > 2) group |= bytes[at + 2];
        for (std::size_t digit = 0; digit < 4; ++digit) {
            text += digit <= left ? Digits[(group >> (18 - 6 * digit)) & 0x3F] : '=';
        }
    }
    return text;
}

std::vector<std::uint8_t> fromBase64(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t group = 0;
    int bits = 0;
    for (const char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z') value = c - 'A';
        else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
        else if (c >= '0' && c <= '9') value = c - '0' + 52;
        else if (c == '+') value = 62;
        else if (c == '/') value = 63;
        else if (c == '=') break;
        else throw Refusal("data is not base64");
        group = group << 6 | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(group >> bits));
        }
    }
    return bytes;
}

// A memory reference as the adapter gives them: 0x and hex digits.
std::string memoryReference(std::uint16_t address) { return "0x" + hex4(address); }

std::int64_t addressOf(const std::string& reference) {
    std::size_t used = 0;
    std::int64_t value = -1;
    try {
        value = std::stoll(reference, &used, 0);
    } catch (const std::logic_error&) {
        used = 0;
    }
    if (used == 0 || used != reference.size() || value < 0 || value > 0xFFFF) {
        throw Refusal("'" + reference + "' is not a memory reference of this adapter (0x0000 to 0xFFFF)");
    }
    return value;
}

// The same file, however the client spells its path.
std::string samePathKey(const std::string& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

// What a launch's arguments make before any of it runs: a restart makes it
// again, so that a refusal leaves the session that runs as it was.
struct LaunchPlan {
    std::unique_ptr<DebuggedProgram> program;
    SessionSettings settings;
    std::optional<BoardPlan> board;
    std::optional<double> idle;
    std::vector<Check> expectations;
    bool stopOnEntry = false;
};

// A breakpoint as the client set it, placed again on each program loaded.
struct LineBreakpoint {
    int id;
    std::size_t line;
};
// Its address is read when it is set and again when a restart loads a
// program, not at every change of the others: `$` is the PC of that moment.
struct FunctionBreakpoint {
    int id;
    std::string name;
    std::optional<std::uint16_t> address;
};

class Adapter {
public:
    explicit Adapter(std::ostream& out) : out_(out) {}

    void handle(const protocol::ReadResult& message);
    bool running() const { return motion_ != Motion::None; }
    void runSlice();
    bool over() const { return over_; }
    int status() const { return ended_ ? status_ : ExitOk; }

private:
    enum class Motion { None, Continue, StepOver, StepOut };
    using Handler = Json (Adapter::*)(const Json& arguments);
    static const std::map<std::string, Handler> Handlers;

    // The protocol.
    void send(Json message);
    void event(const std::string& name, Json body = Json::object());
    void output(const std::string& category, const std::string& text);
    void flushOutput();
    Session& session();

    // Requests.
    Json initialize(const Json& arguments);
    Json launch(const Json& arguments);
    Json restart(const Json& arguments);
    Json configurationDone(const Json& arguments);
    Json setBreakpoints(const Json& arguments);
    Json setFunctionBreakpoints(const Json& arguments);
    Json setInstructionBreakpoints(const Json& arguments);
    Json setExceptionBreakpoints(const Json& arguments);
    Json threads(const Json& arguments);
    Json stackTrace(const Json& arguments);
    Json scopes(const Json& arguments);
    Json variables(const Json& arguments);
    Json setVariable(const Json& arguments);
    Json proceed(const Json& arguments);
    Json next(const Json& arguments);
    Json stepIn(const Json& arguments);
    Json stepOut(const Json& arguments);
    Json pause(const Json& arguments);
    Json exceptionInfo(const Json& arguments);
    Json evaluate(const Json& arguments);
    Json readMemory(const Json& arguments);
    Json writeMemory(const Json& arguments);
    Json disassemble(const Json& arguments);
    Json terminate(const Json& arguments);
    Json disconnect(const Json& arguments);

    // The program.
    LaunchPlan planFor(const Json& arguments);
    std::function<void()> boardMaker(const LaunchPlan& plan);
    void dropProgram();

    // The run.
    void startRun();
    void startMotion(Motion motion);
    void stopped(const std::string& reason, const std::string& text = "");
    void afterRun(sim::Ending ending);
    void programEnded(sim::Ending ending);
    void finish();
    void applyBreakpoints();
    std::optional<SourceMap::Placed> placedLine(const std::string& pathKey, std::size_t line) const;
    std::optional<std::uint16_t> functionAddress(const std::string& name) const;
    Json lineAnswer(const std::string& pathKey, const LineBreakpoint& wanted) const;
    Json functionAnswer(const FunctionBreakpoint& wanted) const;
    void startBoard(const BoardPlan& plan, std::optional<double> idle);
    Json boardVariables();
    std::optional<Json> onPanel(const std::string& expression);
    Json chipVariables(std::size_t chip);
    Json source() const;
    Json frame(int id, std::uint16_t address) const;
    std::string routineOf(std::uint16_t address) const;
    std::uint16_t previousStart(std::uint16_t address) const;
    std::uint16_t valueFor(const Json& arguments, std::uint32_t max) const;

    std::ostream& out_;
    int seq_ = 1;
    bool over_ = false;
    std::vector<Json> afterResponse_;  // events that follow the response being made

    Json launchArguments_;  // the last launch's, which a restart without any takes again
    std::unique_ptr<DebuggedProgram> program_;
    std::string programPathKey_;
    std::ostringstream log_;      // OUT and SOD lines, as the command line prints them
    std::ostringstream console_;  // what the program printed through BDOS
    std::ostringstream errors_;   // the session's warnings
    std::unique_ptr<Session> session_;
    BoardConsole boardConsole_{console_};
    std::unique_ptr<boards::Board> board_;  // destroyed before the session it is wired into
    std::vector<PanelCheck> panelExpectations_;
    bool stopOnEntry_ = false;
    std::vector<Check> expectations_;

    std::map<std::string, std::vector<LineBreakpoint>> lineBreakpoints_;  // by the file's path key
    std::vector<FunctionBreakpoint> functionBreakpoints_;
    std::vector<std::uint16_t> instructionBreakpoints_;
    std::set<std::string> exceptionFilters_ = {"halt", "cycleLimit", "expectation"};
    int nextBreakpointId_ = 1;

    Motion motion_ = Motion::None;
    bool firstSlice_ = false;  // the motion's first slice is a step over or run to return; later ones go on
    bool ended_ = false;       // the program ended: HLT, the cycle limit, CP/M's exit
    int status_ = ExitOk;
    std::string failure_;              // a failed expectation, or the cycle limit, for exceptionInfo
    std::string exceptionId_;
    bool finished_ = false;  // terminated was sent
};

const std::map<std::string, Adapter::Handler> Adapter::Handlers = {
    {"initialize", &Adapter::initialize},
    {"launch", &Adapter::launch},
    {"restart", &Adapter::restart},
    {"configurationDone", &Adapter::configurationDone},
    {"setBreakpoints", &Adapter::setBreakpoints},
    {"setFunctionBreakpoints", &Adapter::setFunctionBreakpoints},
    {"setInstructionBreakpoints", &Adapter::setInstructionBreakpoints},
    {"setExceptionBreakpoints", &Adapter::setExceptionBreakpoints},
    {"threads", &Adapter::threads},
    {"stackTrace", &Adapter::stackTrace},
    {"scopes", &Adapter::scopes},
    {"variables", &Adapter::variables},
    {"setVariable", &Adapter::setVariable},
    {"continue", &Adapter::proceed},
    {"next", &Adapter::next},
    {"stepIn", &Adapter::stepIn},
    {"stepOut", &Adapter::stepOut},
    {"pause", &Adapter::pause},
    {"exceptionInfo", &Adapter::exceptionInfo},
    {"evaluate", &Adapter::evaluate},
    {"readMemory", &Adapter::readMemory},
    {"writeMemory", &Adapter::writeMemory},
    {"disassemble", &Adapter::disassemble},
    {"terminate", &Adapter::terminate},
    {"disconnect", &Adapter::disconnect},
};

void Adapter::send(Json message) {
    message["seq"] = seq_++;
    if (!protocol::writeMessage(out_, message.dump(-1, ' ', false, Json::error_handler_t::replace))) {
        over_ = true;  // the client has gone
    }
}

void Adapter::event(const std::string& name, Json body) {
    send({{"type", "event"}, {"event", name}, {"body", std::move(body)}});
}

void Adapter::output(const std::string& category, const std::string& text) {
    if (!text.empty()) event("output", {{"category", category}, {"output", text}});
}

void Adapter::flushOutput() {
    if (session_) session_->flushLog();
    for (auto [stream, category] : {std::pair{&console_, "stdout"}, {&log_, "stdout"}, {&errors_, "stderr"}}) {
        output(category, stream->str());
        stream->str("");
    }
}

// A request is answered, then the events it brought are sent; a message that
// is no request, or a request that cannot be served, gets an error response.
void Adapter::handle(const protocol::ReadResult& message) {
    Json response = {{"type", "response"}, {"request_seq", 0}, {"command", ""}, {"success", false}};
    afterResponse_.clear();
    try {
        if (message.status != protocol::ReadStatus::Message) throw Refusal(message.error);
        const Json request = Json::parse(message.body);
        if (!request.is_object() || request.value("type", "") != "request") throw Refusal("not a request");
        // The client matches a response by its number: one of another type is
        // no request it could match.
        if (!request.at("seq").is_number_integer()) throw Refusal("a request's seq is a number");
        response["request_seq"] = request.at("seq");
        response["command"] = request.at("command");
        auto handler = Handlers.find(request.at("command").get<std::string>());
        if (handler == Handlers.end()) {
            throw Refusal("as85sim does not serve the request '" + request.at("command").get<std::string>() + "'");
        }
        const Json arguments = request.contains("arguments") ? request.at("arguments") : Json::object();
        response["body"] = (this->*handler->second)(arguments);
        response["success"] = true;
    } catch (const Refusal& error) {
        response["message"] = error.what();
    } catch (const CheckError& error) {
        response["message"] = error.what();
    } catch (const LoadError& error) {
        response["message"] = error.what();
        output("stderr", std::string(error.what()) + "\n");
    } catch (const platform::FileException& error) {
        // A board file or ROM image the launch names that cannot be read: the
        // launch is refused as one whose program cannot be.
        response["message"] = error.what();
        output("stderr", std::string(error.what()) + "\n");
    } catch (const platform::UsageError& error) {
        response["message"] = error.what();
    } catch (const boards::BoardError& error) {
        response["message"] = error.what();
    } catch (const Json::exception& error) {
        response["message"] = std::string("malformed request: ") + error.what();
    }
    send(std::move(response));
    for (Json& pending : afterResponse_) send(std::move(pending));
    afterResponse_.clear();
}

Session& Adapter::session() {
    if (!session_) throw Refusal("no program is launched");
    return *session_;
}

Json Adapter::initialize(const Json&) {
    Json filters = Json::array();
    std::transform(ExceptionFilters.begin(), ExceptionFilters.end(), std::back_inserter(filters),
                   [](const ExceptionFilter& filter) {
                       return Json{{"filter", filter.filter}, {"label", filter.label},
                                   {"description", filter.description}, {"default", true}};
                   });
    return {
        {"supportsConfigurationDoneRequest", true},
        {"supportsFunctionBreakpoints", true},
        {"supportsInstructionBreakpoints", true},
        {"supportsSetVariable", true},
        {"supportsReadMemoryRequest", true},
        {"supportsWriteMemoryRequest", true},
        {"supportsDisassembleRequest", true},
        {"supportsExceptionInfoRequest", true},
        {"supportsTerminateRequest", true},
        {"supportsRestartRequest", true},
        {"supportsEvaluateForHovers", true},
        {"exceptionBreakpointFilters", filters},
    };
}

// A name relative to cwd, when that is given.
std::string inFolder(const Json& arguments, const std::string& name) {
    if (!arguments.contains("cwd") || !std::filesystem::path(name).is_relative()) return name;
    return (std::filesystem::path(arguments.at("cwd").get<std::string>()) / name).string();
}

std::vector<std::string> texts(const Json& arguments, const char* name) {
    std::vector<std::string> list;
    const Json given = arguments.value(name, Json::array());
    if (given.is_string()) list.push_back(given.get<std::string>());
    else std::transform(given.begin(), given.end(), std::back_inserter(list), [](const Json& text) { return text.get<std::string>(); });
    return list;
}

LaunchPlan Adapter::planFor(const Json& arguments) {
    LaunchPlan plan;
    SessionSettings& settings = plan.settings;
    const bool onBoard = arguments.contains("board");
    if (onBoard && arguments.contains("cpu")) throw Refusal("cpu: the board names its processor");
    const std::string cpu = arguments.contains("cpu") && arguments.at("cpu").is_number()
                                ? std::to_string(arguments.at("cpu").get<int>())
                                : arguments.value("cpu", std::string("8085"));
    if (cpu != "8085" && cpu != "8080") throw Refusal("cpu is 8085 or 8080, not '" + cpu + "'");
    settings.model = cpu == "8080" ? sim::Model::I8080 : sim::Model::I8085;
    settings.maxCycles = DefaultCycleLimit;
    if (arguments.contains("maxCycles")) {
        const Json& limit = arguments.at("maxCycles");
        if (limit == "none") settings.maxCycles = NoCycleLimit;
        else if (limit.is_number_unsigned() && limit.get<std::uint64_t>() > 0) settings.maxCycles = limit.get<std::uint64_t>();
        else throw Refusal("maxCycles is a count above 0, or \"none\"");
    }
    plan.stopOnEntry = arguments.value("stopOnEntry", false);

    const std::string dialectName = arguments.value("dialect", std::string("auto"));
    const std::optional<SourceDialect> dialect = sourceDialectNamed(dialectName);
    if (!dialect) throw Refusal("dialect is auto, as85, intel, cpm, m80 or as, not '" + dialectName + "'");

    plan.program = std::make_unique<DebuggedProgram>();
    if (arguments.contains("program")) {
        const std::string path = inFolder(arguments, arguments.at("program").get<std::string>());
        plan.program = std::make_unique<DebuggedProgram>(loadDebuggedProgram(path, *dialect));
        if (plan.program->convertedFrom) {
            const std::string style = dialect->converted ? dialectName : "intel";
            output("console", path + ": converted from the " + style + " dialect in memory; its lines are the ones shown\n");
        }
        for (const std::string& note : plan.program->notes) output("console", note + "\n");
    } else if (!onBoard) {
        throw Refusal("the launch names no program (a source or a listing)");
    }
    std::vector<std::string> settingTexts = texts(arguments, "set");
    std::vector<std::string> expectationTexts = texts(arguments, "expect");
    plan.idle = arguments.contains("idle") || arguments.contains("keys") ? std::optional(arguments.value("idle", 1.0)) : std::nullopt;
    if (plan.idle && !(*plan.idle > 0 && *plan.idle <= 1e6)) throw Refusal("idle is seconds above 0 (0.5, 2)");
    if (onBoard) {
        // The board and its panel's checks as the command line reads them.
        const std::string board = arguments.at("board").get<std::string>();
        const std::optional<std::string> keys =
            arguments.contains("keys") ? std::optional(arguments.at("keys").get<std::string>()) : std::nullopt;
        const std::string boardFile = boards::builtinBoardText(board).empty() ? inFolder(arguments, board) : board;
        plan.board = boardPlanFor(boardFile, expectationTexts, settingTexts, keys);
        settings.model = plan.board->spec.model;
        std::vector<RomImage> roms;
        for (const std::string& rom : texts(arguments, "rom")) {
            RomImage image = romNamed(rom);
            image.file = inFolder(arguments, image.file);
            roms.push_back(image);
        }
        const std::optional<ProgramImage> loaded =
            arguments.contains("program") ? std::optional(plan.program->image) : std::nullopt;
        plan.program->image = boardMemory(plan.board->spec, boardFile, roms, loaded);
    }
    const ProgramImage& image = plan.program->image;
    if (!image.startUnreadable.empty()) throw LoadError(image.startUnreadable);
    settings.start = image.start.value_or(image.lowest.value_or(0));
    std::transform(settingTexts.begin(), settingTexts.end(), std::back_inserter(settings.presets),
                   [&image](const std::string& text) { return parseSetting(text, image.symbols); });
    std::transform(expectationTexts.begin(), expectationTexts.end(), std::back_inserter(plan.expectations),
                   [&image](const std::string& text) { return parseExpectation(text, image.symbols); });
    return plan;
}

// What the session does to the board at its start and at a restart: a new
// board as at power-on, or none.
std::function<void()> Adapter::boardMaker(const LaunchPlan& plan) {
    if (!plan.board) return {};
    return [this, board = *plan.board, idle = plan.idle] { startBoard(board, idle); };
}

void Adapter::dropProgram() {
    board_.reset();
    session_.reset();
    program_.reset();
}

// program, cpu (8085 or 8080), stopOnEntry, maxCycles (a count or "none"),
// dialect, and set and expect, lists as --set and --expect take them; cwd,
// when given, is where a relative program, board file or ROM is found.
// On a board (board, with rom, keys and idle as the command line's
// --board, --rom, --keys and --idle), program may be left out: the board
// starts at reset.
Json Adapter::launch(const Json& arguments) {
    if (session_) throw Refusal("a program is launched already");
    LaunchPlan plan = planFor(arguments);
    launchArguments_ = arguments;
    expectations_ = std::move(plan.expectations);
    stopOnEntry_ = plan.stopOnEntry;
    program_ = std::move(plan.program);
    programPathKey_ = samePathKey(program_->shownPath);
    session_ = std::make_unique<Session>(program_->image, plan.settings, log_, console_, errors_);
    session_->restartBoard = boardMaker(plan);
    if (session_->restartBoard) {
        try {
            session_->restartBoard();
        } catch (...) {
            dropProgram();
            throw;
        }
    }
    applyBreakpoints();
    afterResponse_.push_back({{"type", "event"}, {"event", "initialized"}, {"body", Json::object()}});
    return Json::object();
}

// The program loaded again from its file, so that an edit takes effect,
// with the launch's arguments or those the client gives in their place;
// the board, if any, as at power-on, and time from 0, as the command line
// debugger's restart. The breakpoints stay as the client set them, placed
// again on the program's lines, each told to the client. Once the session
// has ended (terminated was sent) the client launches anew.
Json Adapter::restart(const Json& arguments) {
    session();
    if (finished_) throw Refusal("the session has ended: launch the program again");
    const Json launchArguments = arguments.contains("arguments") ? arguments.at("arguments") : launchArguments_;
    LaunchPlan plan = planFor(launchArguments);
    flushOutput();
    launchArguments_ = launchArguments;
    expectations_ = std::move(plan.expectations);
    stopOnEntry_ = plan.stopOnEntry;
    motion_ = Motion::None;
    ended_ = false;
    status_ = ExitOk;
    failure_.clear();
    exceptionId_.clear();
    board_.reset();
    panelExpectations_.clear();
    session_->restartBoard = boardMaker(plan);
    try {
        session_->restart(plan.program->image, plan.settings);
    } catch (...) {
        dropProgram();
        throw;
    }
    program_ = std::move(plan.program);
    programPathKey_ = samePathKey(program_->shownPath);
    for (FunctionBreakpoint& breakpoint : functionBreakpoints_) breakpoint.address = functionAddress(breakpoint.name);
    applyBreakpoints();
    const auto changed = [this](Json breakpoint) {
        afterResponse_.push_back({{"type", "event"}, {"event", "breakpoint"},
                                  {"body", {{"reason", "changed"}, {"breakpoint", std::move(breakpoint)}}}});
    };
    for (const auto& [pathKey, wanted] : lineBreakpoints_) {
        for (const LineBreakpoint& breakpoint : wanted) changed(lineAnswer(pathKey, breakpoint));
    }
    for (const FunctionBreakpoint& breakpoint : functionBreakpoints_) changed(functionAnswer(breakpoint));
    startRun();
    if (running()) {
        afterResponse_.push_back({{"type", "event"}, {"event", "continued"},
                                  {"body", {{"threadId", ThreadId}, {"allThreadsContinued", true}}}});
    }
    return Json::object();
}

// The board around the session, its panel set up; with scripted keys, or
// idle given, the run ends as the command line's does once the keys are
// in and the board has been quiet for idle seconds (default 1). Without,
// it goes on until paused or the cycle limit, for keys pressed from the
// debug console.
void Adapter::startBoard(const BoardPlan& plan, std::optional<double> idle) {
    board_.reset();  // the one before is off the bus before the new one is on
    try {
        board_ = std::make_unique<boards::Board>(plan.spec, session_->simulator);
    } catch (const boards::BoardError& error) {
        throw LoadError(plan.spec.name + ": " + error.what());
    }
    board_->setConsole(&boardConsole_);
    setUpPanel(*board_, plan);
    panelExpectations_ = plan.expectations;
    if (idle) board_->endWhenIdle(board_->tStates(*idle));
}

// The run starts once the client has set its breakpoints.
Json Adapter::configurationDone(const Json&) {
    session();
    startRun();
    return Json::object();
}

// From the program's start: stopped there with stopOnEntry, or at a
// breakpoint there, as a run never stops where it starts; else running.
void Adapter::startRun() {
    if (stopOnEntry_) stopped("entry");
    else if (session_->breakpoints.has(session_->machine.cpu.pc)) stopped("breakpoint");
    else startMotion(Motion::Continue);
}

void Adapter::applyBreakpoints() {
    if (!session_) return;
    sim::Breakpoints& breakpoints = session_->breakpoints;
    breakpoints.clearAll();
    for (const auto& [pathKey, wanted] : lineBreakpoints_) {
        for (const LineBreakpoint& breakpoint : wanted) {
            if (std::optional<SourceMap::Placed> placed = placedLine(pathKey, breakpoint.line)) breakpoints.set(placed->address);
        }
    }
    for (const FunctionBreakpoint& breakpoint : functionBreakpoints_) {
        if (breakpoint.address) breakpoints.set(*breakpoint.address);
    }
    for (std::uint16_t address : instructionBreakpoints_) breakpoints.set(address);
}

// Where a breakpoint on a line of a file stops: nowhere in a file that is
// not the program's.
std::optional<SourceMap::Placed> Adapter::placedLine(const std::string& pathKey, std::size_t line) const {
    if (pathKey.empty() || pathKey != programPathKey_) return std::nullopt;
    return program_->map.breakpointFor(line);
}

// A label, or any address as the debugger takes one: LOOP, TABLE+3, 2010H.
std::optional<std::uint16_t> Adapter::functionAddress(const std::string& name) const {
    return readAddress(name, program_->image.symbols, session_->machine.cpu.pc);
}

Json Adapter::lineAnswer(const std::string& pathKey, const LineBreakpoint& wanted) const {
    Json answer = {{"id", wanted.id}, {"verified", false}, {"line", wanted.line}};
    if (std::optional<SourceMap::Placed> placed = placedLine(pathKey, wanted.line)) {
        answer["verified"] = true;
        answer["source"] = source();
        answer["line"] = placed->line;
        answer["instructionReference"] = memoryReference(placed->address);
    } else {
        const bool ours = !pathKey.empty() && pathKey == programPathKey_;
        answer["message"] = ours ? "no instruction on this line or after it" : "this file is not the program's";
    }
    return answer;
}

Json Adapter::functionAnswer(const FunctionBreakpoint& wanted) const {
    Json answer = {{"id", wanted.id}, {"verified", false}};
    if (const std::optional<std::uint16_t> address = wanted.address) {
        answer["verified"] = true;
        answer["instructionReference"] = memoryReference(*address);
        if (std::optional<std::size_t> line = program_->map.lineAt(*address)) {
            answer["source"] = source();
            answer["line"] = *line;
        }
    } else {
        answer["message"] = "'" + wanted.name + "' is no label or address of the program";
    }
    return answer;
}

Json Adapter::setBreakpoints(const Json& arguments) {
    session();
    const std::string path = arguments.at("source").value("path", "");
    const std::string pathKey = path.empty() ? path : samePathKey(path);
    std::vector<LineBreakpoint>& wanted = lineBreakpoints_[pathKey];
    wanted.clear();
    Json answers = Json::array();
    for (const Json& breakpoint : arguments.value("breakpoints", Json::array())) {
        wanted.push_back({nextBreakpointId_++, breakpoint.at("line").get<std::size_t>()});
        answers.push_back(lineAnswer(pathKey, wanted.back()));
    }
    applyBreakpoints();
    return {{"breakpoints", answers}};
}

Json Adapter::setFunctionBreakpoints(const Json& arguments) {
    session();
    functionBreakpoints_.clear();
    Json answers = Json::array();
    for (const Json& breakpoint : arguments.at("breakpoints")) {
        const std::string name = breakpoint.at("name").get<std::string>();
        functionBreakpoints_.push_back({nextBreakpointId_++, name, functionAddress(name)});
        answers.push_back(functionAnswer(functionBreakpoints_.back()));
    }
    applyBreakpoints();
    return {{"breakpoints", answers}};
}

Json Adapter::setInstructionBreakpoints(const Json& arguments) {
    session();
    instructionBreakpoints_.clear();
    Json answers = Json::array();
    for (const Json& wanted : arguments.at("breakpoints")) {
        const std::int64_t at = addressOf(wanted.at("instructionReference").get<std::string>()) + wanted.value("offset", 0);
        Json answer = {{"id", nextBreakpointId_++}, {"verified", at >= 0 && at <= 0xFFFF}};
        if (at >= 0 && at <= 0xFFFF) instructionBreakpoints_.push_back(static_cast<std::uint16_t>(at));
        answers.push_back(answer);
    }
    applyBreakpoints();
    return {{"breakpoints", answers}};
}

Json Adapter::setExceptionBreakpoints(const Json& arguments) {
    exceptionFilters_.clear();
    for (const Json& filter : arguments.at("filters")) exceptionFilters_.insert(filter.get<std::string>());
    return Json::object();
}

Json Adapter::threads(const Json&) {
    const bool i8080 = session_ && session_->machine.cpu.model == sim::Model::I8080;
    return {{"threads", Json::array({{{"id", ThreadId}, {"name", i8080 ? "8080" : "8085"}}})}};
}

Json Adapter::source() const {
    return {{"name", std::filesystem::path(program_->shownPath).filename().string()}, {"path", program_->shownPath}};
}

// The label at or below an address: the routine, or the loop, it is in.
std::string Adapter::routineOf(std::uint16_t address) const {
    const std::map<std::uint16_t, std::string>& labels = program_->image.labels;
    auto above = labels.upper_bound(address);
    if (above == labels.begin()) return hex4(address) + "H";
    --above;
    return above->first == address ? above->second : above->second + "+" + hex2(static_cast<std::uint8_t>(std::min(address - above->first, 0xFF))) + "H";
}

Json Adapter::frame(int id, std::uint16_t address) const {
    Json frame = {{"id", id}, {"name", routineOf(address)}, {"line", 0}, {"column", 0},
                  {"instructionPointerReference", memoryReference(address)}};
    if (std::optional<std::size_t> line = program_->map.lineAt(address)) {
        frame["source"] = source();
        frame["line"] = *line;
        frame["column"] = 1;
    }
    return frame;
}

// The instruction the processor is at, then each word on the stack that is
// the return address of a call, as the debugger's stack command finds them:
// the call is the frame of the routine that made it.
Json Adapter::stackTrace(const Json& arguments) {
    Session& debugged = session();
    std::vector<std::uint16_t> addresses = {debugged.simulator.shownPc()};
    const sim::Machine& machine = debugged.machine;
    for (std::uint32_t at = machine.cpu.sp, looked = 0; at < 0xFFFF && looked < StackWordsLooked; at += 2, ++looked) {
        const auto word = static_cast<std::uint16_t>(machine.peek(static_cast<std::uint16_t>(at)) |
                                                     machine.peek(static_cast<std::uint16_t>(at + 1)) << 8);
        if (std::optional<std::uint16_t> call = debugged.simulator.callEndingAt(word)) addresses.push_back(*call);
    }
    const std::size_t first = std::min<std::size_t>(arguments.value("startFrame", std::size_t{0}), addresses.size());
    const std::size_t levels = arguments.value("levels", std::size_t{0});
    const std::size_t last = levels == 0 ? addresses.size() : std::min(addresses.size(), first + levels);
    Json frames = Json::array();
    for (std::size_t id = first; id < last; ++id) frames.push_back(frame(static_cast<int>(id), addresses[id]));
    return {{"stackFrames", frames}, {"totalFrames", addresses.size()}};
}

Json Adapter::scopes(const Json&) {
    session();
    Json scopes = Json::array({
        {{"name", "Registers"}, {"variablesReference", RegistersScope}, {"expensive", false}},
        {{"name", "Flags"}, {"variablesReference", FlagsScope}, {"expensive", false}},
        {{"name", "Machine"}, {"variablesReference", MachineScope}, {"expensive", false}},
    });
    if (board_) scopes.push_back({{"name", "Board"}, {"variablesReference", BoardScope}, {"expensive", false}});
    return {{"scopes", scopes}};
}

// The panel as the summary shows it (switches to set), the time at the
// board's clock, and a variable for each chip with its registers.
Json Adapter::boardVariables() {
    const boards::BoardSpec& spec = board_->spec();
    Json shown = Json::array();
    const auto add = [&shown](const std::string& name, const std::string& value, int reference = 0) {
        shown.push_back({{"name", name}, {"value", value}, {"variablesReference", reference}});
    };
    add("board", spec.name);
    add("time", clockText(session_->machine.tStates, spec.clockHz));
    if (board_->hasDisplay()) add("display", board_->display());
    if (board_->hasLeds()) add("leds", board_->leds());
    if (board_->hasSwitches()) add("switches", board_->switches());
    for (std::size_t i = 0; i < spec.chips.size(); ++i) {
        const boards::ChipSpec& chip = spec.chips[i];
        std::string where = chip.part;
        if (chip.ports) where += " at ports " + hex2(chip.ports->first) + "H-" + hex2(chip.ports->second) + "H";
        if (chip.memory) where += " at " + hex4(chip.memory->first) + "H-" + hex4(chip.memory->second) + "H";
        add(chip.name, where, ChipScopes + static_cast<int>(i));
    }
    return shown;
}

// A chip caught up to now, so that its counters are the program's.
Json Adapter::chipVariables(std::size_t chip) {
    const std::vector<boards::ChipSpec>& chips = board_->spec().chips;
    if (chip >= chips.size()) throw Refusal("no such variables");
    devices::Device* device = board_->device(chips[chip].name);
    device->advanceTo(session_->machine.tStates);
    const std::vector<devices::Shown> rows = device->view();
    Json shown = Json::array();
    std::transform(rows.begin(), rows.end(), std::back_inserter(shown), [](const devices::Shown& row) {
        return Json{{"name", row.name}, {"value", row.value}, {"variablesReference", 0}};
    });
    return shown;
}

// Values as the summary shows them: two or four hex digits, flags 0 or 1.
Json Adapter::variables(const Json& arguments) {
    Session& debugged = session();
    const CheckedState state = checkedState(debugged);
    Json shown = Json::array();
    const auto add = [&shown](const std::string& name, const std::string& value) {
        shown.push_back({{"name", name}, {"value", value}, {"variablesReference", 0}});
    };
    const int reference = arguments.at("variablesReference").get<int>();
    if (board_ && reference == BoardScope) return {{"variables", boardVariables()}};
    if (board_ && reference >= ChipScopes) return {{"variables", chipVariables(static_cast<std::size_t>(reference - ChipScopes))}};
    switch (reference) {
        case RegistersScope:
            for (const RegisterRow& row : Registers) {
                const auto value = static_cast<std::uint16_t>(state.read(Target{row.kind, row.name, 0, 1}, 0));
                if (row.kind == Quantity::Register) {
                    add(row.name, hex2(static_cast<std::uint8_t>(value)));
                } else {
                    add(row.name, hex4(value));
                    shown.back()["memoryReference"] = memoryReference(value);
                }
            }
            break;
        case FlagsScope:
            for (const char* flag : Flags) add(flag, std::to_string(state.read(Target{Quantity::Flag, flag, 0, 1}, 0)));
            break;
        case MachineScope: {
            const sim::Machine& machine = debugged.machine;
            add("T-states", std::to_string(machine.tStates));
            add("instructions", std::to_string(machine.instructions));
            add("interrupts", machine.cpu.ie ? "enabled" : "disabled");
            add("halted", machine.cpu.halted ? "yes" : "no");
            break;
        }
        default: throw Refusal("no such variables");
    }
    return {{"variables", shown}};
}

std::uint16_t Adapter::valueFor(const Json& arguments, std::uint32_t max) const {
    const std::string text = arguments.at("value").get<std::string>();
    std::optional<std::uint32_t> value = readValue(text, max, program_->image.symbols);
    if (!value) {
        throw Refusal("'" + text + "' is not a value up to " + (max == 1 ? "1" : max == 0xFF ? "0FFH" : "0FFFFH") +
                      " (hexadecimal, starting with a digit: 0FFH; 10. is ten) or a name of the program");
    }
    return static_cast<std::uint16_t>(*value);
}

// A register, pair or flag as the session sets it: F, and a flag through
// F, keep the model's fixed bits. The answer is the value read back.
Json Adapter::setVariable(const Json& arguments) {
    Session& debugged = session();
    const std::string name = arguments.at("name").get<std::string>();
    const int scope = arguments.at("variablesReference").get<int>();
    const CheckedState state = checkedState(debugged);
    if (scope == RegistersScope) {
        auto row = std::find_if(Registers.begin(), Registers.end(), [&name](const RegisterRow& r) { return name == r.name; });
        if (row == Registers.end()) throw Refusal("no register " + name);
        const bool pair = row->kind == Quantity::Pair;
        debugged.simulator.setRegister(row->name, valueFor(arguments, pair ? 0xFFFF : 0xFF));
        const auto value = static_cast<std::uint16_t>(state.read(Target{row->kind, row->name, 0, 1}, 0));
        if (!pair) return {{"value", hex2(static_cast<std::uint8_t>(value))}};
        return {{"value", hex4(value)}, {"memoryReference", memoryReference(value)}};
    }
    if (scope == FlagsScope && std::find(Flags.begin(), Flags.end(), name) != Flags.end()) {
        const Target flag{Quantity::Flag, name, 0, 1};
        state.write(flag, 0, valueFor(arguments, 1));
        return {{"value", std::to_string(state.read(flag, 0))}};
    }
    if (scope == BoardScope && name == "switches" && board_->hasSwitches()) {
        const std::string value = arguments.at("value").get<std::string>();
        const std::optional<PanelCheck> setting = panelCheck("switches=" + value);
        if (!setting || !applyPanelSetting(*setting, *board_)) {
            throw Refusal("switches take eight binary digits, bit 7 first, not '" + value + "'");
        }
        return {{"value", board_->switches()}};
    }
    throw Refusal(name + " cannot be set");
}

void Adapter::startMotion(Motion motion) {
    motion_ = motion;
    firstSlice_ = true;
}

Json Adapter::proceed(const Json&) {
    session();
    if (ended_) finish();
    else startMotion(Motion::Continue);
    return {{"allThreadsContinued", true}};
}

Json Adapter::next(const Json&) {
    session();
    if (ended_) finish();
    else startMotion(Motion::StepOver);
    return Json::object();
}

Json Adapter::stepOut(const Json&) {
    session();
    if (ended_) finish();
    else startMotion(Motion::StepOut);
    return Json::object();
}

// One instruction: never long, so it runs at once.
Json Adapter::stepIn(const Json&) {
    Session& debugged = session();
    if (ended_) {
        finish();
        return Json::object();
    }
    const sim::Ending ending = debugged.step(1);
    afterRun(ending);
    return Json::object();
}

Json Adapter::pause(const Json&) {
    session();
    if (running()) {
        motion_ = Motion::None;
        stopped("pause");
    }
    return Json::object();
}

Json Adapter::exceptionInfo(const Json&) {
    if (exceptionId_.empty()) throw Refusal("the program is not stopped at an exception");
    return {{"exceptionId", exceptionId_}, {"description", failure_}, {"breakMode", "always"}};
}

// A register, pair or flag gives its value; anything else is an address as
// the debugger takes one (a label, TABLE+3, $ for PC), shown with its
// memory.
Json Adapter::evaluate(const Json& arguments) {
    Session& debugged = session();
    std::string expression = arguments.at("expression").get<std::string>();
    const CheckedState state = checkedState(debugged);
    std::string upper = expression;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto row = std::find_if(Registers.begin(), Registers.end(), [&upper](const RegisterRow& r) { return upper == r.name; });
    if (row != Registers.end()) {
        const auto value = static_cast<std::uint16_t>(state.read(Target{row->kind, row->name, 0, 1}, 0));
        if (row->kind == Quantity::Register) return {{"result", hex2(static_cast<std::uint8_t>(value))}, {"variablesReference", 0}};
        return {{"result", hex4(value)}, {"variablesReference", 0}, {"memoryReference", memoryReference(value)}};
    }
    if (std::find(Flags.begin(), Flags.end(), upper) != Flags.end()) {
        return {{"result", std::to_string(state.read(Target{Quantity::Flag, upper, 0, 1}, 0))}, {"variablesReference", 0}};
    }
    if (board_) {
        if (std::optional<Json> answer = onPanel(expression)) return *answer;
    }
    std::optional<std::uint16_t> address = readAddress(expression, program_->image.symbols, debugged.machine.cpu.pc);
    if (!address) throw Refusal("'" + expression + "' is no register, flag, label or address");
    return {{"result", hex4(*address) + "H"}, {"variablesReference", 0}, {"memoryReference", memoryReference(*address)}};
}

// "press KEY ...": the panel's keys pressed from now, with the timing of
// the command line's --keys (the first 100 ms on, each held 20 ms, 60 ms
// apart); "display", "leds", "switches": the panel as the summary shows it.
std::optional<Json> Adapter::onPanel(const std::string& expression) {
    const std::vector<std::string> words = boards::keyNames(expression);
    if (words.size() == 1 && (expression == "display" || expression == "leds" || expression == "switches")) {
        const std::string value = expression == "display" ? board_->display() : expression == "leds" ? board_->leds() : board_->switches();
        return Json{{"result", "\"" + value + "\""}, {"variablesReference", 0}};
    }
    if (words.empty() || words.front() != "PRESS") return std::nullopt;
    const std::vector<std::string> keys(words.begin() + 1, words.end());
    if (keys.empty()) throw Refusal("press takes the names of the panel's keys: press 1 2 EXEC");
    if (std::optional<std::string> unknown = boards::Board::unknownKey(board_->spec(), keys)) {
        throw Refusal("board " + board_->spec().name + " has no key " + *unknown);
    }
    board_->pressKeys(keys, session_->machine.tStates);
    std::string pressed;
    for (const std::string& key : keys) pressed += (pressed.empty() ? "" : " ") + key;
    return Json{{"result", "pressed " + pressed + ": each is down once the program runs on"}, {"variablesReference", 0}};
}

// Memory beyond 0FFFFH, or below 0, cannot be read.
Json Adapter::readMemory(const Json& arguments) {
    const sim::Machine& machine = session().machine;
    const std::int64_t first = addressOf(arguments.at("memoryReference").get<std::string>()) + arguments.value("offset", 0);
    const std::int64_t count = std::max<std::int64_t>(0, arguments.at("count").get<std::int64_t>());
    const std::int64_t from = std::clamp<std::int64_t>(first, 0, 0x10000);
    const std::int64_t to = std::clamp<std::int64_t>(first + count, 0, 0x10000);
    std::vector<std::uint8_t> bytes;
    for (std::int64_t at = from; at < to; ++at) bytes.push_back(machine.peek(static_cast<std::uint16_t>(at)));
    return {{"address", "0x" + hex4(static_cast<std::uint16_t>(std::min<std::int64_t>(from, 0xFFFF)))},
            {"data", base64(bytes)},
            {"unreadableBytes", count - static_cast<std::int64_t>(bytes.size())}};
}

// As the debugger's poke: read-only ranges do not refuse it.
Json Adapter::writeMemory(const Json& arguments) {
    sim::Machine& machine = session().machine;
    const std::int64_t first = addressOf(arguments.at("memoryReference").get<std::string>()) + arguments.value("offset", 0);
    const std::vector<std::uint8_t> bytes = fromBase64(arguments.at("data").get<std::string>());
    if (first < 0 || first + static_cast<std::int64_t>(bytes.size()) > 0x10000) {
        if (!arguments.value("allowPartial", false)) throw Refusal("the bytes do not fit between 0000H and 0FFFFH");
    }
    std::int64_t written = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::int64_t at = first + static_cast<std::int64_t>(i);
        if (at < 0 || at > 0xFFFF) continue;
        machine.poke(static_cast<std::uint16_t>(at), bytes[i]);
        ++written;
    }
    return {{"bytesWritten", written}};
}

// Where the instruction that ends at address begins: the listing's statement
// when one ends there; else the longest instruction whose bytes end there,
// or the byte before as one of its own.
std::uint16_t Adapter::previousStart(std::uint16_t address) const {
    const sim::Machine& machine = session_->machine;
    const sim::Model model = machine.cpu.model;
    const std::set<std::uint16_t>& statements = program_->image.statements;
    auto before = statements.lower_bound(address);
    if (before != statements.begin()) {
        --before;
        if (*before + sim::instructionLength(model, machine.peek(*before)) == address) return *before;
    }
    for (std::size_t back = LongestInstruction; back > 1; --back) {
        const auto at = static_cast<std::uint16_t>(address - back);
        if (address >= back && sim::instructionLength(model, machine.peek(at)) == back) return at;
    }
    return static_cast<std::uint16_t>(address - 1);
}

// instructionCount instructions from instructionOffset instructions away
// from the address; those outside memory are shown as invalid.
Json Adapter::disassemble(const Json& arguments) {
    Session& debugged = session();
    const sim::Machine& machine = debugged.machine;
    std::int64_t at = addressOf(arguments.at("memoryReference").get<std::string>()) + arguments.value("offset", 0);
    std::int64_t offset = arguments.value("instructionOffset", 0);
    const std::int64_t count = arguments.at("instructionCount").get<std::int64_t>();
    for (; offset < 0; ++offset) {
        if (at <= 0 || at > 0xFFFF) --at;
        else at = previousStart(static_cast<std::uint16_t>(at));
    }
    const auto length = [&machine](std::int64_t address) -> std::int64_t {
        if (address < 0 || address > 0xFFFF) return 1;
        return sim::instructionLength(machine.cpu.model, machine.peek(static_cast<std::uint16_t>(address)));
    };
    for (; offset > 0; --offset) at += length(at);
    Json instructions = Json::array();
    for (std::int64_t shown = 0; shown < count; ++shown, at += length(at)) {
        if (at < 0 || at > 0xFFFF) {
            instructions.push_back({{"address", at < 0 ? "-0x" + std::to_string(-at) : "0x" + std::to_string(at)},
                                    {"instruction", ""}, {"presentationHint", "invalid"}});
            continue;
        }
        const auto address = static_cast<std::uint16_t>(at);
        const std::string& label = debugged.labelAt(address);
        std::string text = debugged.instructionText(address);
        if (!label.empty()) text.erase(0, label.size() + 2);  // the label is the symbol
        Json instruction = {{"address", memoryReference(address)}, {"instructionBytes", debugged.bytesText(address)},
                            {"instruction", text}};
        if (!label.empty()) instruction["symbol"] = label;
        if (std::optional<std::size_t> line = program_->map.lineAt(address)) {
            instruction["location"] = source();
            instruction["line"] = *line;
        }
        instructions.push_back(instruction);
    }
    return {{"instructions", instructions}};
}

Json Adapter::terminate(const Json&) {
    if (!finished_) {
        motion_ = Motion::None;
        afterResponse_.push_back({{"type", "event"}, {"event", "terminated"}, {"body", Json::object()}});
        finished_ = true;
    }
    return Json::object();
}

Json Adapter::disconnect(const Json&) {
    over_ = true;
    return Json::object();
}

void Adapter::stopped(const std::string& reason, const std::string& text) {
    flushOutput();
    Json body = {{"reason", reason}, {"threadId", ThreadId}, {"allThreadsStopped", true}};
    if (!text.empty()) {
        body["text"] = text;
        body["description"] = text;
    }
    Json message = {{"type", "event"}, {"event", "stopped"}, {"body", body}};
    afterResponse_.push_back(std::move(message));
}

void Adapter::runSlice() {
    Session& debugged = *session_;
    const std::uint64_t limit = debugged.settings().maxCycles;
    const std::uint64_t tStates = debugged.machine.tStates;
    const std::uint64_t slice = std::min(SliceStates, tStates < limit ? limit - tStates : 0);
    sim::Ending ending = sim::Ending::Budget;
    if (slice > 0) {
        sim::Session& simulator = debugged.simulator;
        if (motion_ == Motion::Continue) ending = simulator.run(slice);
        else if (!firstSlice_) ending = simulator.goOn(slice);
        else if (motion_ == Motion::StepOver) ending = simulator.stepOver(slice);
        else ending = simulator.runToReturn(slice);
    }
    firstSlice_ = false;
    if (ending == sim::Ending::Budget && debugged.machine.tStates < limit) {
        flushOutput();
        return;
    }
    motion_ = Motion::None;
    afterRun(ending);
    for (Json& pending : afterResponse_) send(std::move(pending));
    afterResponse_.clear();
}

void Adapter::afterRun(sim::Ending ending) {
    switch (ending) {
        case sim::Ending::Breakpoint: stopped("breakpoint"); return;
        case sim::Ending::Stepped:
        case sim::Ending::Returned: stopped("step"); return;
        case sim::Ending::Budget:
        case sim::Ending::Halted:
        case sim::Ending::CpmExit:
        case sim::Ending::Idle: programEnded(ending); return;
    }
}

// The status is the command line's: a runaway first, then a failed
// expectation. Each may stop the program as an exception, and HLT too,
// before the session ends.
void Adapter::programEnded(sim::Ending ending) {
    ended_ = true;
    std::string failures;
    const CheckedState state = checkedState(*session_);
    for (const Check& expectation : expectations_) {
        const std::string failure = failedExpectation(expectation, state);
        if (!failure.empty()) failures += (failures.empty() ? "" : "; ") + failure;
    }
    for (const PanelCheck& expectation : panelExpectations_) {
        const std::string failure = failedPanelCheck(expectation, *board_);
        if (!failure.empty()) failures += (failures.empty() ? "" : "; ") + failure;
    }
    status_ = ending == sim::Ending::Budget ? ExitCycleLimit : failures.empty() ? ExitOk : ExitExpectation;
    if (ending == sim::Ending::Budget) {
        exceptionId_ = "cycleLimit";
        failure_ = "no end after " + std::to_string(session_->settings().maxCycles) +
                   " T-states: the program may loop forever (maxCycles sets the limit)";
    } else if (!failures.empty()) {
        exceptionId_ = "expectation";
        failure_ = failures;
    } else if (ending == sim::Ending::Halted) {
        exceptionId_ = "halt";
        failure_ = session_->machine.cpu.ie ? "HLT, and no interrupt is still to come" : "HLT with interrupts disabled";
    }
    if (!exceptionId_.empty() && exceptionFilters_.count(exceptionId_) != 0) {
        stopped("exception", failure_);
        return;
    }
    finish();
}

// The summary as the command line ends with it, then the status.
void Adapter::finish() {
    if (finished_) return;
    motion_ = Motion::None;
    const sim::Machine& machine = session_->machine;
    flushOutput();
    std::string summary = "PC=" + hex4(machine.cpu.pc) + ' ' + session_->registers() + '\n' +
                          std::to_string(machine.instructions) + " instructions, " + std::to_string(machine.tStates) +
                          " T-states";
    if (board_) summary += ", " + clockText(machine.tStates, board_->spec().clockHz);
    summary += '\n';
    if (board_ && board_->hasDisplay()) summary += "display: " + board_->display() + '\n';
    if (board_ && board_->hasLeds()) summary += "leds: " + board_->leds() + '\n';
    output("console", summary);
    if (status_ != ExitOk) output("stderr", "as85sim: " + failure_ + '\n');
    afterResponse_.push_back({{"type", "event"}, {"event", "exited"}, {"body", {{"exitCode", status_}}}});
    afterResponse_.push_back({{"type", "event"}, {"event", "terminated"}, {"body", Json::object()}});
    finished_ = true;
}

}  // namespace

int serveDebugAdapter(std::istream& in, std::ostream& out) {
    // Standard input comes tied to standard output: every read would flush
    // the output from the reader's thread, racing the replies written here.
    in.tie(nullptr);
    auto inbox = std::make_shared<Inbox>();
    std::thread reader([inbox, &in] {
        for (bool end = false; !end;) {
            protocol::ReadResult message = protocol::readMessage(in);
            end = message.status == protocol::ReadStatus::EndOfStream;
            inbox->push(std::move(message));
        }
    });
    Adapter adapter(out);
    bool inputEnded = false;
    while (!adapter.over() && !inputEnded) {
        std::optional<protocol::ReadResult> message = adapter.running() ? inbox->tryPop() : inbox->pop();
        if (!message) adapter.runSlice();
        else if (message->status == protocol::ReadStatus::EndOfStream) inputEnded = true;
        else adapter.handle(*message);
    }
    // Past the end of in, the reader only returns; before it, it may be
    // blocked on in for as long as the client keeps it open.
    if (inputEnded) reader.join();
    else reader.detach();
    return adapter.status();
}

int serveDebugAdapter(const std::vector<protocol::ReadResult>& messages, std::ostream& out, int slicesBetween) {
    Adapter adapter(out);
    for (const protocol::ReadResult& message : messages) {
        if (adapter.over() || message.status == protocol::ReadStatus::EndOfStream) break;
        adapter.handle(message);
        for (int slice = 0; slice < slicesBetween && adapter.running() && !adapter.over(); ++slice) adapter.runSlice();
    }
    return adapter.status();
}

}  // namespace as85sim
