// An output buffer that notes which threads wrote to it or flushed it, for
// servers that read their input on a thread of their own: a standard input
// tied to the output (as std::cin is to std::cout) flushes the output on
// every read, and a flush from the reader racing the writer can send the
// same bytes twice.
#pragma once

#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace as85test {

class WriterThreads : public std::stringbuf {
public:
    std::set<std::thread::id> threads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }

protected:
    int sync() override {
        note();
        return std::stringbuf::sync();
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        note();
        return std::stringbuf::xsputn(text, count);
    }
    int_type overflow(int_type c) override {
        note();
        return std::stringbuf::overflow(c);
    }

private:
    void note() {
        std::lock_guard<std::mutex> lock(mutex_);
        threads_.insert(std::this_thread::get_id());
    }
    std::mutex mutex_;
    std::set<std::thread::id> threads_;
};

}  // namespace as85test
