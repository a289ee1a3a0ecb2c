#include "validator/schema_check.h"

#include <exception>

#include "handles/cpos_handles.h"
#include "runtime/boundary.h"
#include "runtime/errors.h"
#include "runtime/shared_buffer_ref.h"
#include "validator/bounded_format.h"
#include "validator/schema_of_schemas.h"
#include "validator/struct_validator.h"
#include "validator/validator_messages.h"

namespace NPOSValidatorImpl {

namespace {

// The names a schema may use without defining them, in the order they enter
// the known-names dictionary.
constexpr const char* kBuiltinTypeNames[] = {
    "any",           "bool",    "int",    "real",      "string",
    "unicodestring", "bindata", "rawptr", "qevobjref", "vxbaseobjref"};

CPOSDict MakeKnownNames(const CPOSObject& schema) {
  CPOSDict known;
  for (const char* name : kBuiltinTypeNames) known.Put(name, CPOSNumber(1.0));
  // A schema that is not a dictionary adds no names; checking it reports
  // that it is not one.
  CPOSDict schemaDict(schema, kQuiet);
  if (!schemaDict.IsEmpty()) {
    for (CPOSDictIterator it(schemaDict); !it.IsDone(); it.Next()) {
      known.Put(it.CurKey(), CPOSNumber(1.0));
    }
  }
  return known;
}

// Writes "Cannot locate definition of type " and `name` into `buffer`;
// raises when they do not fit with the terminating zero.
void WriteUnknownName(QEVSharedBuff buffer, const char* name) {
  QEV_T_MT::CQEVSharedBufferRef ref =
      QEV_T_MT::CQEVSharedBufferRef::Share(buffer);
  char* bytes = ref.Bytes();
  uint32_t size = ref.Size();
  if (!FormatBounded(bytes, size, "%s%s", {texts::kUnknownTypeName, name})) {
    throw QEV_T_MT::ZORException(texts::kBufferTooSmall);
  }
}

// Leaves the text of a failure caught by the known-name check in `buffer`,
// or an empty text when it does not fit.
void WriteCaughtFailure(QEVSharedBuff buffer, const std::exception* caught) {
  try {
    QEV_T_MT::CQEVSharedBufferRef ref =
        QEV_T_MT::CQEVSharedBufferRef::Share(buffer);
    uint32_t size = ref.Size();
    if (size == 0) return;
    char* bytes = ref.Bytes();
    bool fits =
        caught != nullptr
            ? FormatBounded(
                  bytes, size, "%s%s",
                  {texts::kCaughtException, QEV_T_MT::FailureText(*caught)})
            : FormatBounded(bytes, size, texts::kCaughtUnknownException, {});
    if (!fits) bytes[0] = '\0';
  } catch (...) {
    // Without the shared-buffer interface nothing can be written.
  }
}

}  // namespace

int32_t QEV_CALL KnownNameCheck(QEVContainer value, QEVAtom /*typeName*/,
                                QEVSharedBuff errorBuffer, void* clientData) {
  try {
    const CPOSDict& known = *static_cast<const CPOSDict*>(clientData);
    CPOSString name(CPOSObject{value});
    if (!known.Get(name.Get(), kQuiet).IsEmpty()) return 1;
    if (errorBuffer != nullptr) WriteUnknownName(errorBuffer, name.Get());
  } catch (const std::exception& caught) {
    if (errorBuffer != nullptr) WriteCaughtFailure(errorBuffer, &caught);
  } catch (...) {
    if (errorBuffer != nullptr) WriteCaughtFailure(errorBuffer, nullptr);
  }
  return 0;
}

bool ValidateSchema(const CPOSObject& schema, POSValidatorErrorProc errorProc) {
  CPOSDict schemaOfSchemas(CPOSObject::CreateFromText(kSchemaOfSchemas));
  CPOSDict known = MakeKnownNames(schema);
  StructValidator validator(schemaOfSchemas);
  validator.RegisterCallback(QEV_T_MT::CQEVStringAtom(kTypeNameTypeName),
                             KnownNameCheck, &known);
  return validator.Validate(
      schema, QEV_T_MT::CQEVStringAtom(kStructSchemaTypeName), errorProc);
}

}  // namespace NPOSValidatorImpl
