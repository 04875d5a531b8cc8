// The guide is README.md and its chapters doc/*.md. Every link in them must
// lead somewhere, also once installed (README.md with the chapters in doc/
// beside it), and every chapter must be reachable from the README and lead
// back to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/assemble.h"

namespace {

namespace fs = std::filesystem;

const fs::path Root = AS85_SOURCE_DIR;

struct Link {
    std::string target;  // the file part, relative to the linking file's folder; empty for "#anchor"
    std::string anchor;  // without '#'; empty when the link names a whole file
};

// The anchor a heading gets where the guide is read (GitHub's rule): lower
// case, blanks to '-', every other character but letters, digits, '-' and
// '_' dropped; a repeated heading gets "-1", "-2" and so on.
std::string anchorOf(const std::string& heading) {
    std::string anchor;
    for (char c : heading) {
        auto u = static_cast<unsigned char>(c);
        if (c == ' ') {
            anchor += '-';
        } else if (std::isalnum(u) || c == '-' || c == '_' || u >= 0x80) {
            anchor += static_cast<char>(std::tolower(u));
        }
    }
    return anchor;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The anchors of a Markdown file's headings, code blocks left out.
std::set<std::string> anchorsOf(const fs::path& file) {
    std::set<std::string> anchors;
    std::map<std::string, int> seen;
    bool inFence = false;
    for (const std::string& line : linesOf(as85test::readFile(file.string()))) {
        if (line.rfind("```", 0) == 0) inFence = !inFence;
        if (inFence || line.empty() || line[0] != '#') continue;
        std::size_t text = line.find_first_not_of('#');
        if (text == std::string::npos || line[text] != ' ') continue;
        std::string anchor = anchorOf(line.substr(text + 1));
        int repeats = seen[anchor]++;
        anchors.insert(repeats == 0 ? anchor : anchor + "-" + std::to_string(repeats));
    }
    return anchors;
}

// Every `](target)` outside code, web addresses left out.
std::vector<Link> linksOf(const fs::path& file) {
    std::vector<Link> links;
    bool inFence = false;
    for (const std::string& line : linesOf(as85test::readFile(file.string()))) {
        if (line.rfind("```", 0) == 0) inFence = !inFence;
        if (inFence || line.rfind("    ", 0) == 0) continue;
        for (std::size_t at = line.find("]("); at != std::string::npos; at = line.find("](", at + 2)) {
            std::size_t close = line.find(')', at);
            if (close == std::string::npos) break;
            std::string target = line.substr(at + 2, close - at - 2);
            if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
            std::size_t hash = target.find('#');
            if (hash == std::string::npos) {
                links.push_back({target, ""});
            } else {
                links.push_back({target.substr(0, hash), target.substr(hash + 1)});
            }
        }
    }
    return links;
}

std::vector<fs::path> guideFiles() {
    std::vector<fs::path> files{Root / "README.md"};
    for (const auto& entry : fs::directory_iterator(Root / "doc")) {
        if (entry.path().extension() == ".md") files.push_back(entry.path());
    }
    std::sort(files.begin() + 1, files.end());
    return files;
}

// What the install puts beside README.md: the chapters and their pictures.
bool installedWithTheGuide(const fs::path& file) {
    fs::path relative = fs::relative(file, Root);
    if (relative == "README.md") return true;
    std::string extension = relative.extension().string();
    return relative.parent_path() == "doc" && (extension == ".md" || extension == ".png");
}

TEST(Guide, EveryLinkLeadsToAFileAndHeadingThatAreInstalledWithTheGuide) {
    for (const fs::path& file : guideFiles()) {
        for (const Link& link : linksOf(file)) {
            SCOPED_TRACE(fs::relative(file, Root).string() + ": (" + link.target + "#" + link.anchor + ")");
            fs::path target = link.target.empty() ? file : fs::weakly_canonical(file.parent_path() / link.target);
            ASSERT_TRUE(fs::is_regular_file(target)) << "no such file";
            EXPECT_TRUE(installedWithTheGuide(target)) << "not installed with the guide, so dead once installed";
            if (!link.anchor.empty()) {
                EXPECT_TRUE(anchorsOf(target).count(link.anchor)) << "no heading with this anchor";
            }
        }
    }
}

TEST(Guide, EveryChapterIsLinkedFromTheReadmeAndLinksBack) {
    std::set<std::string> fromReadme;
    for (const Link& link : linksOf(Root / "README.md")) fromReadme.insert(link.target);
    for (const fs::path& file : guideFiles()) {
        if (file.filename() == "README.md") continue;
        std::string chapter = "doc/" + file.filename().string();
        EXPECT_TRUE(fromReadme.count(chapter)) << "README.md does not link to " << chapter;
        std::vector<Link> links = linksOf(file);
        EXPECT_TRUE(std::any_of(links.begin(), links.end(), [](const Link& l) { return l.target == "../README.md"; }))
            << chapter << " does not link back to README.md";
    }
}

TEST(Guide, AnchorsAreMadeAsWhereTheGuideIsRead) {
    const struct {
        const char* heading;
        const char* anchor;
    } cases[] = {
        {"CP/M programs", "cpm-programs"},
        {"Write programs to be loaded in `.ABS`", "write-programs-to-be-loaded-in-abs"},
        {"diag: editor diagnostics", "diag-editor-diagnostics"},
        {"8085 and 8080", "8085-and-8080"},
        {"The location counter `.`", "the-location-counter-"},
    };
    for (const auto& c : cases) EXPECT_EQ(anchorOf(c.heading), c.anchor) << c.heading;
}

}  // namespace
