#pragma once
// Data files in text mode, as the system's files are kept: CR LF line ends
// on disk, a lone LF inside the program. Lines are read in pieces of a
// fixed length, as a buffered line read of a small buffer does.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

inline constexpr size_t TEXT_PIECE_LENGTH = 78;

class TextFile {
public:
    // mode "r" or "w" (created or truncated).
    static TextFile open(const std::string& path, const char* mode);
    explicit operator bool() const { return file_ != nullptr; }

    // Reads up to `limit` characters, stopping after a line feed, which is
    // kept. A CR right before an LF is dropped. False at the end of the file
    // when nothing was read.
    bool read_piece(std::string& piece, size_t limit = TEXT_PIECE_LENGTH);
    // The same with the line feed removed from the piece.
    bool read_line(std::string& line, size_t limit = TEXT_PIECE_LENGTH);
    // Writes text, every LF as CR LF.
    void write(std::string_view text);
    [[gnu::format(printf, 2, 3)]] void printf(const char* format, ...);

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
};
