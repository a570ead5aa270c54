// The heap blocks that the resource list's rows carry as item data: one 667-byte record
// copy per row, counted so that a leak on any way out of a dialog shows at once.
#pragma once

#include <cstdint>

// A new block of the record size, zero-filled; nullptr when no memory could be had. The
// caller owns it until FreeRscRowBlock.
void* NewRscRowBlock();
// Frees a block of NewRscRowBlock; nullptr is ignored.
void FreeRscRowBlock(void* block);
// The blocks made and not yet freed in this process.
std::int64_t RscRowBlocksInUse();
