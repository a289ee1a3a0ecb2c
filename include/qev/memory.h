/* The host's memory interface. Alloc and Realloc answer null when no block
 * can be had; Free accepts null. */
#ifndef QEV_MEMORY_H_
#define QEV_MEMORY_H_

#include "qev/types.h"

QEV_EXTERN_C_BEGIN

typedef void*(QEV_CALL* QEVMemAllocProc)(uint32_t size);
typedef void*(QEV_CALL* QEVMemReallocProc)(void* block, uint32_t size);
typedef void(QEV_CALL* QEVMemFreeProc)(void* block);
typedef uint32_t(QEV_CALL* QEVMemGetBlockSizeProc)(void* block);

#define QEV_MEMORY_INTERFACE "QEVMemoryInterface"

#define QEV_MEMORY_METHODS(X)                        \
  X(Alloc, "QEVMemAllocProc", QEVMemAllocProc)       \
  X(Realloc, "QEVMemReallocProc", QEVMemReallocProc) \
  X(Free, "QEVMemFreeProc", QEVMemFreeProc)          \
  X(GetBlockSize, "QEVMemGetBlockSizeProc", QEVMemGetBlockSizeProc)

QEV_EXTERN_C_END

#endif /* QEV_MEMORY_H_ */
