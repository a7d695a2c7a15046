#pragma once
// Decodes a PCX file's rows one after the other, from the top, by the rules
// the viewer draws them with: a row takes packets until it holds
// bytes_per_line bytes, a run that reaches past its end is decoded whole (the
// next row starts with the packet after it), and once the data has ended
// every pixel left, of that row and of every later one, is colour 0. Only
// the file's bytes are read, never past its end; memory is one read buffer
// and one scan line, whatever the image's size.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "encoded_reader.h"
#include "image_file.h"

struct RowStream {
    ImageStream stream;
    PcxHeader header;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytes_per_line = 0;     // the bytes of a row: every plane of it
    int32_t next_row = 0;           // the row the next call decodes
    std::vector<uint8_t> buffer;    // READ_BUFFER_SIZE bytes
    std::vector<uint8_t> line;      // bytes_per_line bytes: the last row decoded
    EncodedReader reader;
    bool data_left = true;
};

// Opens the file for decoding. 0, or the code the viewer refuses it with:
// -1 when it cannot be opened, -5 when its header is short, not a PCX
// header, or describes rows that cannot be decoded.
int16_t open_row_stream(const std::string& path, RowStream& rows);

// The same decoding over the rows of other kinds of PCX file, read by other
// programs (several planes, fewer bits a pixel): `height` rows of
// `line_length` bytes each, from offset 128 of `stream` up to `data_end`.
// The header is left to the caller.
void start_row_stream(RowStream& rows, ImageStream stream, int32_t height, int32_t line_length, int32_t data_end);

// Back to the first row.
void restart_row_stream(RowStream& rows);

// Decodes the next row into rows.line (its first `width` bytes are the
// pixels) and returns it; past the last row it returns nullptr.
const uint8_t* next_row(RowStream& rows);
