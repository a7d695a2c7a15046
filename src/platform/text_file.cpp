/*
 * Converts line ends by itself over a stream opened in binary mode, so the C library does not
 * translate them a second time. After a failed open the stream is null: reads return false and
 * writes do nothing.
 */
#include "text_file.h"

#include <cstdarg>

#include "text_format.h"

TextFile TextFile::open(const std::string& path, const char* mode)
{
    TextFile text;
    const std::string binary_mode = std::string(mode) + "b";
    text.file_.reset(std::fopen(path.c_str(), binary_mode.c_str()));
    return text;
}

bool TextFile::read_piece(std::string& piece, size_t limit)
{
    piece.clear();
    std::FILE* f = file_.get();
    if (!f)
        return false;
    while (piece.size() < limit) {
        int c = std::getc(f);
        if (c == EOF)
            break;
        // Only the next byte tells whether a CR belongs to a line end. Any other byte is pushed
        // back for the next read, and the CR stays in the text. A CR LF pair counts as one
        // character towards `limit`.
        if (c == '\r') {
            const int next = std::getc(f);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, f);
        }
        piece.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    return !piece.empty();
}

bool TextFile::read_line(std::string& line, size_t limit)
{
    if (!read_piece(line, limit))
        return false;
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return true;
}

void TextFile::write(std::string_view text)
{
    std::FILE* f = file_.get();
    if (!f)
        return;
    for (const char c : text) {
        if (c == '\n')
            std::fputc('\r', f);
        std::fputc(c, f);
    }
}

void TextFile::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write(format_text_v(format, args));
    va_end(args);
}
