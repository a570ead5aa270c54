// Row data blocks of the resource list, with the count of those in use.
#include "lbrsc/rsc_row_blocks.h"

#include <cstdlib>

#include "lbrsc/resource_record.h"

namespace {

std::int64_t blocksInUse = 0;

}  // namespace

void* NewRscRowBlock() {
    void* block = std::calloc(1, resource_record::kSize);
    if (block != nullptr) {
        ++blocksInUse;
    }
    return block;
}

void FreeRscRowBlock(void* block) {
    if (block != nullptr) {
        --blocksInUse;
        std::free(block);
    }
}

std::int64_t RscRowBlocksInUse() {
    return blocksInUse;
}
