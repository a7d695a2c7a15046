#include "encoded_reader.h"

#include <algorithm>

void EncodedReader::seek(int32_t offset)
{
    block_start = std::min(offset, data_end);
    position = 0;
    length = 0;
    std::fseek(stream, block_start, SEEK_SET);
}

void EncodedReader::move_to(int32_t offset)
{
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
    const size_t wanted = std::min(buffer->size(), static_cast<size_t>(data_end - block_start));
    length = std::fread(buffer->data(), 1, wanted, stream);
    return length > 0;
}
