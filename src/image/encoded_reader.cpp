/*
 * Hands out a file's encoded bytes block by block from a buffer the reader does not own. seek and
 * move_to only change which offset comes next; refill does the reading, once next has used up the
 * block. It steps block_start on by the old length, so length must not be cleared before that.
 */
#include "encoded_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

int32_t encoded_data_end(std::FILE* stream)
{
    if (std::fseek(stream, 0, SEEK_END) != 0)
        return 0;
    const long size = std::ftell(stream);
    return size < 0 || size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

void EncodedReader::seek(int32_t offset)
{
    block_start = std::min(offset, data_end);
    position = 0;
    length = 0;
}

void EncodedReader::move_to(int32_t offset)
{
    // The block's very end counts as inside: position then equals length and next refills from
    // there.
    if (offset >= block_start && offset - block_start <= static_cast<int64_t>(length)) {
        position = static_cast<size_t>(offset - block_start);
        return;
    }
    seek(offset);
}

bool EncodedReader::refill()
{
    block_start += static_cast<int32_t>(length);
    position = 0;
    length = 0;
    if (!stream || block_start >= data_end)
        return false;
    int32_t until = data_end;
    // A limit not ahead of block_start is passed over. At block_start 1000 with limits 900 and
    // 1800, the refill stops at 1800.
    if (read_limit > block_start)
        until = std::min(until, read_limit);
    else if (further_limit > block_start)
        until = std::min(until, further_limit);
    const size_t wanted = std::min(buffer->size(), static_cast<size_t>(until - block_start));
    if (buffer->size() >= DIRECT_READ_SIZE) {
        // At the block's own offset: one system call where a seek and a read
        // would be two.
        const int file = fileno(stream);
        while (length < wanted) {
            const ssize_t got = ::pread(file, buffer->data() + length, wanted - length,
                                        static_cast<off_t>(block_start) + static_cast<off_t>(length));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            length += static_cast<size_t>(got);
        }
        return length > 0;
    }
    // A small buffer reads through the stream's own buffer, which saves a
    // system call for each of its refills.
    if (stream_position != block_start && std::fseek(stream, block_start, SEEK_SET) != 0) {
        // -1 matches no offset, so the next refill seeks again.
        stream_position = -1;
        return false;
    }
    length = std::fread(buffer->data(), 1, wanted, stream);
    stream_position = block_start + static_cast<int64_t>(length);
    return length > 0;
}
