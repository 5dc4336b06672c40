/*
 * Allocates a block's header and its capacity bytes as one piece of memory, building the header in
 * place; destroy reverses both steps.
 */
#include "editor/TextBlock.h"

#include <limits>
#include <new>
#include <stdexcept>

TextBlock *TextBlock::create(qsizetype capacity)
{
    if (capacity < 0 || quint64(capacity) > std::numeric_limits<quint32>::max())
        throw std::length_error("text block too large");
    void *memory = ::operator new(sizeof(TextBlock) + size_t(capacity));
    return new (memory) TextBlock(quint32(capacity));
}

void TextBlock::destroy()
{
    this->~TextBlock();
    ::operator delete(static_cast<void *>(this));
}
