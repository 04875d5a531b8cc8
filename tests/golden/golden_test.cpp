// Runs the built program on every case folder under cases/ (see README.md)
// in a fresh temporary folder and compares its console output, exit status
// and files byte for byte with the case's expectations.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Both values come from compile definitions: the folder of case folders and the program under
// test.
const fs::path CasesFolder = AS85_GOLDEN_CASES;
const char* const Binary = AS85_BINARY;

// A file that cannot be read adds a failure but still yields an empty string, so the comparison
// goes on and reports the mismatch too.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Expected files are kept with LF line ends; the program ends every line
// with CR LF, and no line it writes can hold a lone LF.
std::string withCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Puts a CR before each LF, so "A\nB\n" becomes "A\r\nB\r\n". An expected file that
        // already had CR LF would get a doubled CR.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Makes a CR LF file readable in a failure message: one line per line.
std::string shown(const std::string& text) {
    std::string out;
    for (char c : text) {
        // LF is kept, so each line prints on its own, while CR, tab and form feed show as \r, \t
        // and \f. For example, "AB\r\n" is shown as "AB\r" and a line end, so a wrong line end
        // stands out in the diff.
        if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c == '\f') out += "\\f";
        else out += c;
    }
    return out;
}

struct Case {
    fs::path folder;
    std::vector<std::string> inputs;    // file names at the case's top
    std::vector<std::string> outputs;   // files under expected/ but console and status
    std::vector<std::string> arguments; // command-line parameters
};

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(CasesFolder))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    // The iteration order of directory_iterator is unspecified, and sorting gives a fixed list of
    // tests.
    std::sort(names.begin(), names.end());
    return names;
}

Case loadCase(const std::string& name) {
    Case c;
    c.folder = CasesFolder / name;
    for (const auto& entry : fs::directory_iterator(c.folder)) {
        const std::string file = entry.path().filename().string();
        // Every regular top-level file except args and NOTE.md is an input copied into the work
        // folder; the expected folder is skipped as a directory.
        if (entry.is_regular_file() && file != "args" && file != "NOTE.md") c.inputs.push_back(file);
    }
    for (const auto& entry : fs::directory_iterator(c.folder / "expected")) {
        const std::string file = entry.path().filename().string();
        // console and status are compared on their own; every other entry under expected names a
        // file the program must write.
        if (file != "console" && file != "status") c.outputs.push_back(file);
    }
    std::sort(c.inputs.begin(), c.inputs.end());
    std::sort(c.outputs.begin(), c.outputs.end());
    EXPECT_TRUE(fs::exists(c.folder / "NOTE.md")) << "a case says in NOTE.md how its expected files were worked out";

    if (fs::exists(c.folder / "args")) {
        std::istringstream lines(readFile(c.folder / "args"));
        // Each line of args is one whole parameter, blanks included, and a last line without LF
        // still counts.
        for (std::string line; std::getline(lines, line);) c.arguments.push_back(line);
    } else {
        EXPECT_EQ(c.inputs.size(), 1u) << "a case without an args file needs exactly one source";
        // With no args file, the one source file's name is the only parameter.
        if (!c.inputs.empty()) c.arguments.push_back(c.inputs.front());
    }
    return c;
}

struct ProgramRun {
    // Stays -1 when pipe or fork fails or the child does not exit normally.
    int status = -1;
    std::string console;
};

// Runs the binary in folder with these parameters, capturing standard output.
ProgramRun runIn(const fs::path& folder, const std::vector<std::string>& arguments) {
    ProgramRun run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return run;
    }
    std::vector<char*> argv;
    std::string program = "as85";
    argv.push_back(program.data());
    // execv takes non-const char*, so the arguments are copied; argv points into copies, which
    // lives until the function returns.
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec. The alarm
        // survives exec and ends a program that never stops.
        alarm(20);
        // 127 is the exit status the parent sees when chdir or exec fails, and it will not match
        // an expected status.
        if (chdir(folder.c_str()) != 0) _exit(127);
        // Only standard output is captured. Both pipe ends are closed in the child, so stdout
        // stays the only write end it holds.
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execv(Binary, argv.data());
        _exit(127);
    }
    // The parent must drop its write end first, or read would never see end of file.
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        ADD_FAILURE() << "fork failed";
        return run;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got > 0) run.console.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR) break;
    }
    close(pipeEnds[0]);
    int waitStatus = 0;
    // The child is reaped only after the pipe is drained, so a program with much output never
    // blocks on a full pipe while the parent waits.
    while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    // A signal death, such as one from the 20-second alarm, is reported with its raw wait status.
    if (WIFEXITED(waitStatus)) run.status = WEXITSTATUS(waitStatus);
    else ADD_FAILURE() << "the program did not exit normally (wait status " << waitStatus << ")";
    return run;
}

class Golden : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so pattern then names the new folder;
        // ASSERT ends the test if none could be made.
        std::string pattern = (fs::temp_directory_path() / "as85-golden-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        work = pattern;
    }
    void TearDown() override {
        // Cleanup errors are ignored, so a leftover folder does not fail the test.
        std::error_code ignored;
        fs::remove_all(work, ignored);
    }
    fs::path work;
};

TEST_P(Golden, OutputsMatch) {
    const Case c = loadCase(GetParam());
    for (const auto& input : c.inputs) fs::copy_file(c.folder / input, work / input);

    const ProgramRun run = runIn(work, c.arguments);

    const fs::path expected = c.folder / "expected";
    EXPECT_EQ(shown(run.console), shown(withCrLf(readFile(expected / "console"))));
    const std::string status = readFile(expected / "status");
    // The file must be digits followed by exactly one LF, like "2\n"; a lone "\n" or "2\r\n" is
    // rejected.
    ASSERT_TRUE(status.size() > 1 && status.back() == '\n' &&
                status.find_first_not_of("0123456789") == status.size() - 1)
        << "expected/status must hold one decimal number and a line end";
    EXPECT_EQ(run.status, std::stoi(status));

    // Only inputs and expected outputs may be in the work folder afterward, and any other file
    // fails below.
    std::set<std::string> allowed(c.inputs.begin(), c.inputs.end());
    for (const auto& output : c.outputs) {
        allowed.insert(output);
        if (!fs::exists(work / output)) {
            ADD_FAILURE() << output << " was not written";
            continue;
        }
        EXPECT_EQ(shown(readFile(work / output)), shown(withCrLf(readFile(expected / output))))
            << "in " << output;
    }
    for (const auto& input : c.inputs) {
        // An input that is also an output is judged as an output; every other input must stay byte
        // for byte as copied.
        if (std::find(c.outputs.begin(), c.outputs.end(), input) == c.outputs.end()) {
            EXPECT_EQ(readFile(work / input), readFile(c.folder / input)) << input << " was changed";
        }
    }
    for (const auto& entry : fs::directory_iterator(work)) {
        const std::string file = entry.path().filename().string();
        EXPECT_TRUE(allowed.count(file)) << "unexpected file " << file;
    }
}

// Test names may hold only letters, digits and '_', so "bad-label.1" becomes "bad_label_1".
std::string testName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// Instantiates one OutputsMatch test for each case folder, named by testName.
INSTANTIATE_TEST_SUITE_P(Cases, Golden, testing::ValuesIn(caseNames()), testName);

}  // namespace
