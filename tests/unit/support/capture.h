// Reading back what code under test writes: the text of a stream, what a
// printer writes on a stream handed to it, and what goes to the message
// output stream msg_out while a piece of code runs.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

#include "util/msg.h"

// The whole contents of a file from its start (the file stays open, its
// position at the end). Rewinding writes out what is still buffered.
inline std::string slurp_file(std::FILE *f) {
    std::string s;
    std::rewind(f);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

// The lines of a text, without their newlines; a last line without one
// counts too.
inline std::vector<std::string> lines_of(const std::string &s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t nl = s.find('\n', start);
        if (nl == std::string::npos) nl = s.size();
        out.push_back(s.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

// What `print(FILE *)` writes on the stream it is handed.
template <typename Print>
std::string printed_text(Print print) {
    char *buffer = nullptr;
    std::size_t size = 0;
    std::FILE *out = open_memstream(&buffer, &size);
    print(out);
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// What `body` writes on msg_out; msg_err is left as it is. msg_out is a
// temporary file meanwhile and is put back afterwards.
inline std::string msg_output_of(const std::function<void()> &body) {
    std::FILE *out = std::tmpfile();
    std::FILE *saved_out = msg_out, *saved_err = msg_err;
    msg_set_streams(out, saved_err);
    body();
    msg_set_streams(saved_out, saved_err);
    std::string text = slurp_file(out);
    std::fclose(out);
    return text;
}

// For test fixtures: while it lives, msg_out is a temporary file (msg_err
// stays what it was); the streams of before are put back when it ends.
class MsgCapture {
public:
    MsgCapture() : file_(std::tmpfile()), saved_out_(msg_out), saved_err_(msg_err) {
        msg_set_streams(file_, saved_err_);
    }
    ~MsgCapture() {
        msg_set_streams(saved_out_, saved_err_);
        std::fclose(file_);
    }
    MsgCapture(const MsgCapture &) = delete;
    MsgCapture &operator=(const MsgCapture &) = delete;

    // What was written since the capture began or since the last take; the
    // file is emptied, so the next take starts afresh.
    std::string take() {
        std::string text = slurp_file(file_);
        std::rewind(file_);
        if (ftruncate(fileno(file_), 0) != 0) std::perror("ftruncate");
        return text;
    }
    std::FILE *file() const { return file_; }

private:
    std::FILE *file_;
    std::FILE *saved_out_;
    std::FILE *saved_err_;
};
