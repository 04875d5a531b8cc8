// The language server: JSON-RPC requests and notifications over the base
// protocol's framing, each document's analysis kept and published.
//
// How to drive it: runServer reads messages on a thread of its own and
// handles them on the caller's; a change marks its document, and the
// document is assembled once no message has come for the debounce time (or
// at once when a request needs it). A test may drive a Server directly:
// handle() each body, publishPending() for the diagnostics.
#pragma once

#include <chrono>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "as85lsp/analysis.h"

namespace as85lsp {

inline constexpr std::chrono::milliseconds DefaultDebounce{20};

struct Document {
    std::string text;
    std::string fileName;  // the last part of the URI, for messages
    std::string languageId;  // as the client named it on opening
    long long version = 0;
    bool stale = true;     // changed since it was last assembled
    std::shared_ptr<const Analysis> analysis;
};

class Server {
public:
    // send writes one message body to the client; false when it could not.
    // dialect is the one until the client names another.
    explicit Server(std::function<bool(const std::string&)> send, Dialect dialect = {});

    void handle(const std::string& body);
    // A message that could not be framed: answered as a parse error.
    void handleUnreadable(const std::string& why);
    // Assembles every changed document and publishes its diagnostics.
    void publishPending();
    bool hasPending() const;

    bool exitRequested() const { return exit_; }
    // After exit, or when the input ended: 0 when shutdown came first.
    int exitStatus() const { return shutdown_ ? 0 : 1; }
    bool clientGone() const { return gone_; }

private:
    struct Impl;
    void send(const std::string& body);
    std::function<bool(const std::string&)> send_;
    std::map<std::string, Document> documents_;
    Dialect dialect_;
    sim::Model model_ = sim::Model::I8085;  // the processor the client names
    bool initialized_ = false;
    bool shutdown_ = false;
    bool exit_ = false;
    bool gone_ = false;
};

// Serves in on out until exit or the end of in; returns the exit status.
// A thread of its own reads in; if the client asks to exit before in ends,
// that thread is left blocked on in, which must outlive the call (the
// program's standard input does).
int runServer(std::istream& in, std::ostream& out, Dialect dialect = {},
              std::chrono::milliseconds debounce = DefaultDebounce);

}  // namespace as85lsp
