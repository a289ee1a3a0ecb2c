/*
 * Exposes the validator classes as C-callable procedures. Each procedure runs its body inside a
 * ReportingBoundary, which turns a raised exception into the failure value given to it. A struct
 * validator is created from a schema and handed to a library container; later calls get that
 * container and find the implementation in it again. The two registration functions publish the
 * procedures as row tables built from the public header's method lists.
 */
#include "validator/validator_interfaces.h"

#include <iterator>

#include "qev/validator.h"
#include "runtime/boundary.h"
#include "runtime/errors.h"
#include "runtime/library_container.h"
#include "runtime/name_atoms.h"
#include "runtime/proc_table.h"
#include "runtime/vtab.h"
#include "validator/schema_check.h"
#include "validator/struct_validator.h"
#include "validator/validator_messages.h"

namespace NPOSValidatorImpl {

namespace {

using QEV_T_MT::CQEVStringAtom;
using QEV_T_MT::ReportingBoundary;

// The validator held in a validator container.
BaseValidator* FindValidator(QEVContainer validator) {
  // The cast must name the pointer type that was handed to the container, which is BaseValidator
  // and not the derived class.
  return static_cast<BaseValidator*>(QEV_T_MT::FindImplementation(
      validator, QEV_T_MT::NameAtoms().pos_validator_impl));
}

// A reference of the call's own to a type name, which must not be null.
CQEVStringAtom ShareTypeName(QEVAtom typeName) {
  if (typeName == nullptr) {
    throw QEV_T_MT::ZORException(texts::kNullTypeName);
  }
  return CQEVStringAtom::Share(typeName);
}

// The published procedures, named as their methods.
namespace procs {

int32_t QEV_CALL Validate(QEVContainer validator, QEVContainer value,
                          QEVAtom typeName, POSValidatorErrorProc errorProc) {
  // A client gets 0 both for an invalid value and for a validation that failed to run.
  return ReportingBoundary<int32_t>(0, [&] {
    CQEVStringAtom name = ShareTypeName(typeName);
    CPOSObject object(value);
    bool valid = FindValidator(validator)->Validate(object, name, errorProc);
    return valid ? 1 : 0;
  });
}

QEVContainer QEV_CALL NewPOSStructValidator(QEVContainer schema) {
  return ReportingBoundary<QEVContainer>(nullptr, [&] {
    const QEV_T_MT::QEVNameAtoms& names = QEV_T_MT::NameAtoms();
    CPOSObject schemaObject(schema);
    // Nothing raises between here and the hand-over to the container.
    BaseValidator* instance = new StructValidator(schemaObject);
    // The container deletes the instance through BaseValidator, so that class needs a virtual
    // destructor for the registry, schema and words to be released.
    return QEV_T_MT::NewLibraryContainer(
        instance, QEV_T_MT::DeleteInstance<BaseValidator>,
        names.pos_validator_impl, names.pos_validator_interface);
  });
}

void QEV_CALL RegisterCallbackProc(QEVContainer validator, QEVAtom typeName,
                                   POSValidatorCallbackProc callback,
                                   void* clientData) {
  ReportingBoundary([&] {
    // Only StructValidator has a callback registry, so a validator of another class is refused
    // here, before the type name is looked at.
    auto* instance = dynamic_cast<StructValidator*>(FindValidator(validator));
    if (instance == nullptr) {
      throw QEV_T_MT::POSException(texts::kNotStructValidator);
    }
    instance->RegisterCallback(ShareTypeName(typeName), callback, clientData);
  });
}

int32_t QEV_CALL ValidateSchema(QEVContainer schema,
                                POSValidatorErrorProc errorProc) {
  return ReportingBoundary<int32_t>(0, [&] {
    // The qualification is needed: inside procs the plain name finds the procedure itself, which
    // hides the namespace's function.
    bool valid =
        NPOSValidatorImpl::ValidateSchema(CPOSObject(schema), errorProc);
    return valid ? 1 : 0;
  });
}

// Registration rows from the method lists of the public header.
const QEV_T_MT::QEVProcEntry kValidatorRows[] = {
    POS_VALIDATOR_METHODS(QEV_PROC_ENTRY_ROW)};

const QEV_T_MT::QEVProcEntry kStructValidatorRows[] = {
    POS_STRUCT_VALIDATOR_METHODS(QEV_PROC_ENTRY_ROW)};

}  // namespace procs

}  // namespace

bool RegisterValidatorInterface() {
  // The row count is taken from the array, so it follows the header's method list.
  return QEV_T_MT::QEVRegisterProcs(procs::kValidatorRows,
                                    std::size(procs::kValidatorRows),
                                    POS_VALIDATOR_INTERFACE);
}

bool RegisterStructValidatorInterface() {
  return QEV_T_MT::QEVRegisterProcs(procs::kStructValidatorRows,
                                    std::size(procs::kStructValidatorRows),
                                    POS_STRUCT_VALIDATOR_INTERFACE);
}

}  // namespace NPOSValidatorImpl
