/* The ten property-object interfaces published by the utilities module.
 *
 * A property object lives in a container. No procedure hands a reference to
 * its caller: a new object comes back with none, a contained object while its
 * owner still holds it. A client that keeps a returned container takes its
 * own reference with the container interface's AddRef.
 *
 * Each procedure reports a failure through QEVReportError and then answers
 * its failure value: null, 0, 0.0 or "" (string Get), 1 (iterator IsDone). */
#ifndef QEV_POS_H_
#define QEV_POS_H_

#include "qev/types.h"

QEV_EXTERN_C_BEGIN

/* POSObjectInterface: found per container with GetMethod. */
typedef QEVContainer(QEV_CALL* POSObjectCloneProc)(QEVContainer object);
typedef int32_t(QEV_CALL* POSObjectIsEqualProc)(QEVContainer object,
                                                QEVContainer other);

#define POS_OBJECT_INTERFACE "POSObjectInterface"
#define POS_OBJECT_METHODS(X)                        \
  X(Clone, "POSObjectCloneProc", POSObjectCloneProc) \
  X(IsEqual, "POSObjectIsEqualProc", POSObjectIsEqualProc)

/* POSObjectStatics. CreateFromText sets *errorPosition (when given) to the
 * character at which a syntax error was found. */
typedef void(QEV_CALL* POSObjectDebugDumpProc)(QEVContainer object);
typedef void(QEV_CALL* POSObjectDebugDumpWithHeaderProc)(QEVContainer object,
                                                         const char* header);
typedef QEVContainer(QEV_CALL* POSObjectCreateFromTextProc)(
    const char* text, const char** errorPosition);

#define POS_OBJECT_STATICS "POSObjectStatics"
#define POS_OBJECT_STATICS_METHODS(X)                            \
  X(DebugDump, "POSObjectDebugDumpProc", POSObjectDebugDumpProc) \
  X(DebugDumpWithHeader, "POSObjectDebugDumpWithHeaderProc",     \
    POSObjectDebugDumpWithHeaderProc)                            \
  X(CreateFromText, "POSObjectCreateFromTextProc", POSObjectCreateFromTextProc)

/* POSNumberInterface */
typedef QEVContainer(QEV_CALL* POSNumberNewPOSNumberProc)(double value);
typedef int32_t(QEV_CALL* POSNumberIsPOSNumberProc)(QEVContainer object);
typedef double(QEV_CALL* POSNumberGetProc)(QEVContainer object);

#define POS_NUMBER_INTERFACE "POSNumberInterface"
#define POS_NUMBER_METHODS(X)                                             \
  X(NewPOSNumber, "POSNumberNewPOSNumberProc", POSNumberNewPOSNumberProc) \
  X(IsPOSNumber, "POSNumberIsPOSNumberProc", POSNumberIsPOSNumberProc)    \
  X(Get, "POSNumberGetProc", POSNumberGetProc)

/* POSStringInterface */
typedef QEVContainer(QEV_CALL* POSStringNewPOSStringProc)(const char* text);
typedef int32_t(QEV_CALL* POSStringIsPOSStringProc)(QEVContainer object);
typedef const char*(QEV_CALL* POSStringGetProc)(QEVContainer object);

#define POS_STRING_INTERFACE "POSStringInterface"
#define POS_STRING_METHODS(X)                                             \
  X(NewPOSString, "POSStringNewPOSStringProc", POSStringNewPOSStringProc) \
  X(IsPOSString, "POSStringIsPOSStringProc", POSStringIsPOSStringProc)    \
  X(Get, "POSStringGetProc", POSStringGetProc)

/* POSUnicodeStringInterface: zero-terminated 16-bit code units. */
typedef QEVContainer(QEV_CALL* POSUnicodeStringNewPOSUnicodeStringProc)(
    const uint16_t* units);
typedef int32_t(QEV_CALL* POSUnicodeStringIsPOSUnicodeStringProc)(
    QEVContainer object);
typedef const uint16_t*(QEV_CALL* POSUnicodeStringGetProc)(QEVContainer object);

#define POS_UNICODE_STRING_INTERFACE "POSUnicodeStringInterface"
#define POS_UNICODE_STRING_METHODS(X)                               \
  X(NewPOSUnicodeString, "POSUnicodeStringNewPOSUnicodeStringProc", \
    POSUnicodeStringNewPOSUnicodeStringProc)                        \
  X(IsPOSUnicodeString, "POSUnicodeStringIsPOSUnicodeStringProc",   \
    POSUnicodeStringIsPOSUnicodeStringProc)                         \
  X(Get, "POSUnicodeStringGetProc", POSUnicodeStringGetProc)

/* POSBinDataInterface: a byte block with a type name. */
typedef QEVContainer(QEV_CALL* POSBinDataNewPOSBinDataProc)(
    const char* typeName, const void* bytes, uint32_t size);
typedef int32_t(QEV_CALL* POSBinDataIsPOSBinDataProc)(QEVContainer object);
typedef const char*(QEV_CALL* POSBinDataGetTypeNameProc)(QEVContainer object);
typedef const void*(QEV_CALL* POSBinDataGetBinDataProc)(QEVContainer object);
typedef uint32_t(QEV_CALL* POSBinDataGetSizeProc)(QEVContainer object);

#define POS_BIN_DATA_INTERFACE "POSBinDataInterface"
#define POS_BIN_DATA_METHODS(X)                                                \
  X(NewPOSBinData, "POSBinDataNewPOSBinDataProc", POSBinDataNewPOSBinDataProc) \
  X(IsPOSBinData, "POSBinDataIsPOSBinDataProc", POSBinDataIsPOSBinDataProc)    \
  X(GetTypeName, "POSBinDataGetTypeNameProc", POSBinDataGetTypeNameProc)       \
  X(GetBinData, "POSBinDataGetBinDataProc", POSBinDataGetBinDataProc)          \
  X(GetSize, "POSBinDataGetSizeProc", POSBinDataGetSizeProc)

/* POSRawPointerInterface: an opaque pointer whose release procedure (may be
 * null) runs once when the object is destroyed. */
typedef QEVContainer(QEV_CALL* POSRawPointerNewPOSRawPointerProc)(
    void* pointer, QEVReleaseProc release);
typedef int32_t(QEV_CALL* POSRawPointerIsPOSRawPointerProc)(
    QEVContainer object);
typedef void*(QEV_CALL* POSRawPointerGetRawPointerProc)(QEVContainer object);
typedef QEVReleaseProc(QEV_CALL* POSRawPointerGetReleaseProcProc)(
    QEVContainer object);

#define POS_RAW_POINTER_INTERFACE "POSRawPointerInterface"
#define POS_RAW_POINTER_METHODS(X)                         \
  X(NewPOSRawPointer, "POSRawPointerNewPOSRawPointerProc", \
    POSRawPointerNewPOSRawPointerProc)                     \
  X(IsPOSRawPointer, "POSRawPointerIsPOSRawPointerProc",   \
    POSRawPointerIsPOSRawPointerProc)                      \
  X(GetRawPointer, "POSRawPointerGetRawPointerProc",       \
    POSRawPointerGetRawPointerProc)                        \
  X(GetReleaseProc, "POSRawPointerGetReleaseProcProc",     \
    POSRawPointerGetReleaseProcProc)

/* POSArrayInterface. GetAt answers null for an index out of range or an
 * empty slot. */
typedef QEVContainer(QEV_CALL* POSArrayNewPOSArrayProc)(void);
typedef int32_t(QEV_CALL* POSArrayIsPOSArrayProc)(QEVContainer object);
typedef QEVContainer(QEV_CALL* POSArrayGetAtProc)(QEVContainer array,
                                                  uint32_t index);
typedef uint32_t(QEV_CALL* POSArrayCountProc)(QEVContainer array);
typedef void(QEV_CALL* POSArraySetAtProc)(QEVContainer array, uint32_t index,
                                          QEVContainer value);
typedef void(QEV_CALL* POSArrayAppendProc)(QEVContainer array,
                                           QEVContainer value);
typedef void(QEV_CALL* POSArrayRemoveProc)(QEVContainer array, uint32_t index);

#define POS_ARRAY_INTERFACE "POSArrayInterface"
#define POS_ARRAY_METHODS(X)                                         \
  X(NewPOSArray, "POSArrayNewPOSArrayProc", POSArrayNewPOSArrayProc) \
  X(IsPOSArray, "POSArrayIsPOSArrayProc", POSArrayIsPOSArrayProc)    \
  X(GetAt, "POSArrayGetAtProc", POSArrayGetAtProc)                   \
  X(Count, "POSArrayCountProc", POSArrayCountProc)                   \
  X(SetAt, "POSArraySetAtProc", POSArraySetAtProc)                   \
  X(Append, "POSArrayAppendProc", POSArrayAppendProc)                \
  X(Remove, "POSArrayRemoveProc", POSArrayRemoveProc)

/* POSDictInterface: keys are string atoms, ordered by the bytes of their
 * texts. Get answers null for an absent key. */
typedef QEVContainer(QEV_CALL* POSDictNewPOSDictProc)(void);
typedef int32_t(QEV_CALL* POSDictIsPOSDictProc)(QEVContainer object);
typedef QEVContainer(QEV_CALL* POSDictGetProc)(QEVContainer dict, QEVAtom key);
typedef QEVContainer(QEV_CALL* POSDictDeepGetProc)(QEVContainer dict,
                                                   QEVAtom path);
typedef void(QEV_CALL* POSDictPutProc)(QEVContainer dict, QEVAtom key,
                                       QEVContainer value);
typedef void(QEV_CALL* POSDictRemoveProc)(QEVContainer dict, QEVAtom key);

#define POS_DICT_INTERFACE "POSDictInterface"
#define POS_DICT_METHODS(X)                                     \
  X(NewPOSDict, "POSDictNewPOSDictProc", POSDictNewPOSDictProc) \
  X(IsPOSDict, "POSDictIsPOSDictProc", POSDictIsPOSDictProc)    \
  X(Get, "POSDictGetProc", POSDictGetProc)                      \
  X(DeepGet, "POSDictDeepGetProc", POSDictDeepGetProc)          \
  X(Put, "POSDictPutProc", POSDictPutProc)                      \
  X(Remove, "POSDictRemoveProc", POSDictRemoveProc)

/* POSDictIteratorInterface. An iterator holds no reference to its
 * dictionary: it is valid while the dictionary lives and while the entry at
 * which it stands is not removed. */
typedef QEVContainer(QEV_CALL* POSDictIteratorNewPOSDictIteratorProc)(
    QEVContainer dict);
typedef void(QEV_CALL* POSDictIteratorBeginProc)(QEVContainer iterator);
typedef void(QEV_CALL* POSDictIteratorNextProc)(QEVContainer iterator);
typedef int32_t(QEV_CALL* POSDictIteratorIsDoneProc)(QEVContainer iterator);
typedef const char*(QEV_CALL* POSDictIteratorCurKeyProc)(QEVContainer iterator);

#define POS_DICT_ITERATOR_INTERFACE "POSDictIteratorInterface"
#define POS_DICT_ITERATOR_METHODS(X)                                \
  X(NewPOSDictIterator, "POSDictIteratorNewPOSDictIteratorProc",    \
    POSDictIteratorNewPOSDictIteratorProc)                          \
  X(Begin, "POSDictIteratorBeginProc", POSDictIteratorBeginProc)    \
  X(Next, "POSDictIteratorNextProc", POSDictIteratorNextProc)       \
  X(IsDone, "POSDictIteratorIsDoneProc", POSDictIteratorIsDoneProc) \
  X(CurKey, "POSDictIteratorCurKeyProc", POSDictIteratorCurKeyProc)

QEV_EXTERN_C_END

#endif /* QEV_POS_H_ */
